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

}  // namespace
