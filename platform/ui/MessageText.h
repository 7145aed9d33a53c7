// Where a message box breaks its text: every message box of the program (Sinks.cpp) shows its
// text wrapped here, so that no box runs across the screen. The text itself stays as the
// program wrote it; only line breaks are added.
#pragma once

#include <functional>
#include <string>

namespace layer {

// How wide a message box's lines run: about 60 average characters of its font, never more than
// 600 logical pixels.
constexpr int kMessageTextCharacters = 60;
constexpr int kMessageTextMaxWidth = 600;
int MessageTextWidth(int averageCharWidth);

// The text with line breaks where a line would run wider than `width`, as `measure` measures a
// line. Each line takes as many words as fit; a break takes the place of the space before the
// next word. A word wider than `width` by itself (a path) breaks after a '/', as many of its
// parts on a line as fit; one without a '/' stays whole on a line of its own. The text's own line
// breaks stay where they are. Removing the added breaks (putting back the spaces that they
// took the place of) gives the text as it was.
std::string WrapMessageText(const std::string& text, int width,
                            const std::function<int(const std::string&)>& measure);

}  // namespace layer
