// The panel's text search over plain buffers: the positions it finds against a comparison at
// every position in turn, under the locale's mapping and under other lower-case tables.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "FindText.h"
#include "TestFiles.h"

namespace {

using Table = std::vector<BYTE>;

// A plain comparison at each position in turn, through the table, as the search must answer.
UINT Plain(const Table& lower, const std::string& data, UINT from, const std::string& text) {
    const UINT size = static_cast<UINT>(data.size());
    const UINT n = static_cast<UINT>(text.size());
    if (n == 0 || size < n) return size;
    for (UINT i = from; i + n <= size; ++i) {
        UINT j = 0;
        while (j < n && lower[static_cast<BYTE>(data[i + j])] == lower[static_cast<BYTE>(text[j])]) {
            ++j;
        }
        if (j == n) return i;
    }
    return size;
}

const BYTE* BytesOf(const std::string& s) { return reinterpret_cast<const BYTE*>(s.data()); }

Table LocaleTable() {
    Table lower(256);
    for (int c = 0; c < 256; ++c) lower[c] = static_cast<BYTE>(std::tolower(c));
    return lower;
}

// Data over a small alphabet, where matches and near matches are many.
std::string Noise(std::size_t size, unsigned variant, const std::string& alphabet) {
    const testsupport::Bytes noise = testsupport::PatternBytes(size, variant);
    std::string text;
    for (unsigned char b : noise) text += alphabet[b % alphabet.size()];
    return text;
}

struct Case {
    std::string data, text;
};

// Every case searched from every position, against the plain comparison. The data lies in a
// buffer of its exact size, so that the sanitizer build sees a read past its end.
void ExpectPlainPositions(const Table& lower, const std::vector<Case>& cases, const char* table) {
    for (const Case& c : cases) {
        const std::vector<BYTE> data(c.data.begin(), c.data.end());
        const UINT size = static_cast<UINT>(c.data.size());
        const UINT n = static_cast<UINT>(c.text.size());
        for (UINT from = 0; from <= size; ++from) {
            ASSERT_EQ(FindTextFolded(lower.data(), data.data(), size, from, BytesOf(c.text), n),
                      Plain(lower, c.data, from, c.text))
                << table << ": \"" << c.text << "\" in " << size << " bytes from " << from;
        }
    }
}

TEST(HexViewSearch, FindsThePositionsOfAComparisonAtEveryPosition) {
    std::vector<Case> cases = {
        {"abcabc", "ABC"}, {"aaaa", "aa"}, {"xxabc", "abc"}, {"ab", "abc"},
        {"abababa", "aba"}, {"ABxabxAbX", "abx"}, {std::string("\0\xff\0\xff", 4), std::string("\xff\0", 2)},
        {"the end", "d"}, {"no match here", "zz"}, {"abc", ""}, {"", "a"},
        {"x", "X"}, {"Whole", "wHOLE"},
    };
    const std::string letters = Noise(4000, 7, "aAbB");
    cases.push_back({letters, "abBa"});
    cases.push_back({letters, "AbAbA"});
    // Matches only at the very start and the very end, with sizes around whole blocks of
    // sixteen positions, so both the block loop and the positions after it find them.
    for (std::size_t size : {15, 16, 17, 31, 32, 33, 47, 48, 49, 100}) {
        std::string data(size, '.');
        data.replace(0, 3, "kQ7");
        data.replace(size - 3, 3, "Kq7");
        cases.push_back({data, "KQ7"});
        cases.push_back({data, "7"});
    }
    // A match across the edge between two blocks, and one whose last byte is the data's last.
    cases.push_back({std::string(14, '-') + "NeEdLe" + std::string(30, '-'), "needle"});
    cases.push_back({std::string(42, '-') + "neeDLE", "needle"});
    // Bytes from 0x80 on have no other case in the C locale and must match only themselves.
    cases.push_back({std::string("\xc4\xe4\xc4\x80\xa0", 5) + Noise(60, 3, "\xc4\xe4\x80\xa0"),
                     std::string("\xe4\xc4", 2)});

    const Table lower = LocaleTable();
    ExpectPlainPositions(lower, cases, "locale");
    // The public search is the table search with the locale's table.
    for (const Case& c : cases) {
        const UINT size = static_cast<UINT>(c.data.size());
        for (UINT from = 0; from <= size; ++from) {
            ASSERT_EQ(FindTextNoCase(BytesOf(c.data), size, from, BytesOf(c.text),
                                     static_cast<UINT>(c.text.size())),
                      Plain(lower, c.data, from, c.text))
                << c.text << " from " << from;
        }
    }
}

TEST(HexViewSearch, FollowsTheLowerCaseTableAlsoWhereBytesFromHighUpHaveCasesOrThreeBytesFold) {
    // A single-byte character set where 0xC0-0xDE (but 0xD7) are the capitals of 0xE0-0xFE.
    Table latin = LocaleTable();
    for (int c = 0xC0; c <= 0xDE; ++c) {
        if (c != 0xD7) latin[c] = static_cast<BYTE>(c + 0x20);
    }
    // A table where K, k and 0x8A all fold to k, so a text byte has three forms in the data.
    Table threefold = latin;
    threefold[0x8A] = 'k';
    // A table where I folds to 0xFD and 0xDD folds to i, as dotless and dotted i do.
    Table dotted = LocaleTable();
    dotted['I'] = 0xFD;
    dotted[0xDD] = 'i';

    const std::string alphabet("kK\x8a\xc4\xe4\xd7\xf7iI\xdd\xfd", 11);
    const std::string noise = Noise(3000, 11, alphabet);
    std::vector<Case> cases = {
        {noise, std::string("\xc4k", 2)},
        {noise, std::string("K\xe4k", 3)},
        {noise, std::string("\x8a\x8a", 2)},
        {noise, std::string("\xd7", 1)},
        {noise, std::string("iI", 2)},
        {noise, std::string("\xfd\xddk", 3)},
        {std::string("..\xc0\xc4\xd7", 5) + std::string(40, '.') + "\x8aK", std::string("\xe0\xe4\xd7", 3)},
        {std::string(40, '.') + "\x8a", "k"},
    };
    ExpectPlainPositions(latin, cases, "two cases from 0xC0 on");
    ExpectPlainPositions(threefold, cases, "three bytes fold to k");
    ExpectPlainPositions(dotted, cases, "dotless and dotted i");
}

// The Find text field's escapes: what each text means, as bytes and which of them match only
// themselves (1) or in either case (0).
TEST(FindTextEscapes, ReadsEachTextAsItsBytes) {
    struct Case {
        const char* text;
        bool valid;
        std::string bytes;
        std::string exact;
    };
    const Case cases[] = {
        {"abc", true, "abc", std::string(3, '\0')},
        {"\\x1f\\x8b\\x08", true, "\x1f\x8b\x08", "\1\1\1"},
        {"\\xFF\\xfF\\x00", true, std::string("\xff\xff\0", 3), "\1\1\1"},
        {"PK\\x03\\x04", true, "PK\x03\x04", std::string("\0\0\1\1", 4)},
        {"\\x41b", true, "Ab", std::string("\1\0", 2)},
        {"a\\\\b", true, "a\\b", std::string(3, '\0')},
        {"\\\\x41", true, "\\x41", std::string(4, '\0')},  // an escaped backslash, then text
        {"\\\\\\x41", true, "\\A", std::string("\0\1", 2)},
        {"C:\\data", true, "C:\\data", std::string(7, '\0')},
        {"end\\", true, "end\\", std::string(4, '\0')},
        {"\\", true, "\\", std::string(1, '\0')},
        {"\\X41", true, "\\X41", std::string(4, '\0')},
        {"\\n\\t", true, "\\n\\t", std::string(4, '\0')},
        {"\\x", false, "", ""},
        {"\\x4", false, "", ""},
        {"\\x4g", false, "", ""},
        {"ab\\xg1", false, "", ""},
        {"\\x 1f", false, "", ""},
        {"ok\\x41 then \\x", false, "", ""},
    };
    for (const Case& c : cases) {
        FindPattern pattern{"before", "before"};
        ASSERT_EQ(ParseFindText(c.text, pattern), c.valid) << c.text;
        if (!c.valid) {
            EXPECT_EQ(pattern.bytes, "before") << c.text << ": a refused text means nothing";
            continue;
        }
        EXPECT_EQ(pattern.bytes, c.bytes) << c.text;
        EXPECT_EQ(pattern.exact, c.exact) << c.text;
    }
}

// A plain comparison at each position: escaped bytes equal, typed ones equal after folding.
UINT PlainPattern(const Table& lower, const std::string& data, UINT from, const FindPattern& p) {
    const UINT size = static_cast<UINT>(data.size());
    const UINT n = static_cast<UINT>(p.bytes.size());
    if (n == 0 || size < n) return size;
    for (UINT i = from; i + n <= size; ++i) {
        UINT j = 0;
        for (; j < n; ++j) {
            const BYTE d = static_cast<BYTE>(data[i + j]);
            const BYTE b = static_cast<BYTE>(p.bytes[j]);
            if (p.exact[j] ? d != b : lower[d] != lower[b]) break;
        }
        if (j == n) return i;
    }
    return size;
}

TEST(FindTextEscapes, FindsBytesWherePlainComparisonDoesFromEveryStart) {
    // Data of letters of both cases and bytes from 0x80 on, long enough for several blocks of
    // sixteen positions and for matches anywhere in the view's rows.
    const std::string alphabet("aA\x1f\x8b\x08\xe4\xc4\xff\x80\\", 10);
    std::vector<std::string> datas = {Noise(700, 5, alphabet), Noise(97, 9, alphabet)};
    // A gzip header inside text, at the start, across a block edge and as the last bytes.
    datas.push_back(std::string("\x1f\x8b\x08", 3) + std::string(12, 'x') +
                    std::string("\x1F\x8B\x08", 3) + "ab" + std::string("\x1f\x8b\x08", 3));
    const char* texts[] = {"\\x1f\\x8b\\x08", "\\x8b", "A\\x1f", "\\x41", "\\x61a",
                           "\\xe4\\xc4", "\\xff\\x80", "\\\\\\x80", "a\\xff a", "\\x08ab"};
    const Table lower = LocaleTable();
    for (const std::string& data : datas) {
        const UINT size = static_cast<UINT>(data.size());
        for (const char* text : texts) {
            FindPattern pattern;
            ASSERT_TRUE(ParseFindText(text, pattern)) << text;
            for (UINT from = 0; from <= size; ++from) {
                ASSERT_EQ(FindPatternNoCase(BytesOf(data), size, from, pattern),
                          PlainPattern(lower, data, from, pattern))
                    << text << " in " << size << " bytes from " << from;
            }
        }
    }
    // The search that skips by the last byte, taken when three bytes fold together.
    Table threefold = lower;
    threefold[0x8A] = 'k';
    const std::string kays = Noise(500, 4, std::string("kK\x8a\x1f", 4));
    for (const char* text : {"k\\x8a", "\\x4bk", "\\x8ak\\x1f", "\\x1fK"}) {
        FindPattern pattern;
        ASSERT_TRUE(ParseFindText(text, pattern));
        const UINT n = static_cast<UINT>(pattern.bytes.size());
        for (UINT from = 0; from <= kays.size(); ++from) {
            ASSERT_EQ(FindTextFolded(threefold.data(), BytesOf(kays), static_cast<UINT>(kays.size()),
                                     from, BytesOf(pattern.bytes), BytesOf(pattern.exact), n),
                      PlainPattern(threefold, kays, from, pattern))
                << text << " from " << from;
        }
    }
    // An escaped letter matches only itself, a typed one either case.
    FindPattern upper;
    ASSERT_TRUE(ParseFindText("\\x41", upper));
    EXPECT_EQ(FindPatternNoCase(BytesOf("aaA"), 3, 0, upper), 2u);
    FindPattern typed;
    ASSERT_TRUE(ParseFindText("A", typed));
    EXPECT_EQ(FindPatternNoCase(BytesOf("aaA"), 3, 0, typed), 0u);
}

}  // namespace
