// Where a message box breaks its text (MessageText.h).
#include "MessageText.h"

#include <algorithm>
#include <vector>

namespace layer {
namespace {

using Measure = std::function<int(const std::string&)>;

// A word's parts, each ending after one of its '/' (the last one ends with the word).
std::vector<std::string> PartsAfterSlashes(const std::string& word) {
    std::vector<std::string> parts;
    std::size_t begin = 0;
    for (std::size_t slash = word.find('/'); slash != std::string::npos; slash = word.find('/', slash + 1)) {
        parts.push_back(word.substr(begin, slash + 1 - begin));
        begin = slash + 1;
    }
    if (begin < word.size()) parts.push_back(word.substr(begin));
    return parts;
}

// One line of the text as the program wrote it, wrapped.
std::string WrapLine(const std::string& text, int width, const Measure& measure) {
    std::string wrapped;
    std::string line;  // the output line being filled
    bool lineBegun = false;
    // Puts a piece on the line behind `joint` (a space, or nothing inside a word), or, when the
    // line would run too wide, on a new line: the break takes the joint's place.
    const auto place = [&](const std::string& piece, const std::string& joint) {
        if (!lineBegun) {
            line = piece;
            lineBegun = true;
            return;
        }
        std::string joined = line + joint + piece;
        if (measure(joined) <= width) {
            line = std::move(joined);
            return;
        }
        wrapped += line;
        wrapped += '\n';
        line = piece;
    };
    std::size_t begin = 0;
    for (;;) {
        const std::size_t space = text.find(' ', begin);
        const std::string word =
            text.substr(begin, space == std::string::npos ? std::string::npos : space - begin);
        const std::string joint = begin == 0 ? std::string() : std::string(" ");
        if (word.find('/') == std::string::npos || measure(word) <= width) {
            place(word, joint);
        } else {
            const std::vector<std::string> parts = PartsAfterSlashes(word);
            place(parts.front(), joint);
            for (std::size_t i = 1; i < parts.size(); ++i) place(parts[i], std::string());
        }
        if (space == std::string::npos) break;
        begin = space + 1;
    }
    wrapped += line;
    return wrapped;
}

}  // namespace

int MessageTextWidth(int averageCharWidth) {
    return std::min(kMessageTextCharacters * std::max(averageCharWidth, 1), kMessageTextMaxWidth);
}

std::string WrapMessageText(const std::string& text, int width, const Measure& measure) {
    std::string wrapped;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t end = text.find('\n', begin);
        wrapped += WrapLine(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin),
                            width, measure);
        if (end == std::string::npos) break;
        wrapped += '\n';
        begin = end + 1;
    }
    return wrapped;
}

}  // namespace layer
