// The panel's text search over plain buffers: the positions it finds against a comparison at
// every position in turn.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "FindText.h"
#include "TestFiles.h"

namespace {

TEST(HexViewSearch, FindsThePositionsOfAComparisonAtEveryPosition) {
    // A plain comparison at each position in turn, as the search must answer.
    const auto plain = [](const std::string& data, UINT from, const std::string& text) -> UINT {
        const UINT size = static_cast<UINT>(data.size());
        const UINT n = static_cast<UINT>(text.size());
        if (n == 0 || size < n) return size;
        for (UINT i = from; i + n <= size; ++i) {
            UINT j = 0;
            while (j < n && std::tolower(static_cast<unsigned char>(data[i + j])) ==
                                std::tolower(static_cast<unsigned char>(text[j]))) {
                ++j;
            }
            if (j == n) return i;
        }
        return size;
    };
    struct Case {
        std::string data, text;
    };
    std::vector<Case> cases = {
        {"abcabc", "ABC"}, {"aaaa", "aa"}, {"xxabc", "abc"}, {"ab", "abc"},
        {"abababa", "aba"}, {"ABxabxAbX", "abx"}, {std::string("\0\xff\0\xff", 4), std::string("\xff\0", 2)},
        {"the end", "d"}, {"no match here", "zz"},
    };
    // Random data over a small alphabet, where matches and near matches are many.
    const testsupport::Bytes noise = testsupport::PatternBytes(4000, 7);
    std::string letters;
    for (unsigned char b : noise) letters += "aAbB"[b % 4];
    cases.push_back({letters, "abBa"});
    cases.push_back({letters, "AbAbA"});
    for (const Case& c : cases) {
        const auto* data = reinterpret_cast<const BYTE*>(c.data.data());
        const auto* text = reinterpret_cast<const BYTE*>(c.text.data());
        const UINT size = static_cast<UINT>(c.data.size());
        for (UINT from = 0; from <= size; ++from) {
            EXPECT_EQ(FindTextNoCase(data, size, from, text, static_cast<UINT>(c.text.size())),
                      plain(c.data, from, c.text))
                << c.text << " from " << from;
        }
    }
}

}  // namespace
