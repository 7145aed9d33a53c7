// The panel's text search over plain buffers: the positions it finds against a comparison at
// every position in turn, under the locale's mapping and under other lower-case tables; and the
// same search over a byte source read in chunks, with its progress, Cancel and failed reads.
#include <gtest/gtest.h>

#include <errno.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "FindText.h"
#include "HexFileSource.h"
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

// A source over a string that can claim a larger size than its bytes (a file that shrank since
// its size was taken) or fail from one byte on, and that records its reads.
class ScriptedSource : public hexview::HexByteSource {
public:
    explicit ScriptedSource(std::string data) : m_data(std::move(data)), m_size(m_data.size()) {}

    hexview::HexPos Size() const override { return m_size; }
    hexview::ReadResult Read(hexview::HexPos pos, BYTE* buffer, std::size_t count) override {
        reads.emplace_back(pos, count);
        hexview::ReadResult result;
        if (pos >= m_size) return result;
        count = static_cast<std::size_t>(std::min<hexview::HexPos>(count, m_size - pos));
        const hexview::HexPos end = std::min<hexview::HexPos>(failFrom, m_data.size());
        result.count = pos < end ? static_cast<std::size_t>(std::min<hexview::HexPos>(count, end - pos)) : 0;
        std::memcpy(buffer, m_data.data() + pos, result.count);
        if (result.count < count) {
            result.status = end == failFrom ? hexview::ReadStatus::Failed : hexview::ReadStatus::Shrank;
            result.error = end == failFrom ? EIO : 0;
        }
        return result;
    }

    // The size the source gives; its bytes end where its string does.
    void ClaimSize(hexview::HexPos size) { m_size = size; }

    hexview::HexPos failFrom = ~hexview::HexPos{0};
    std::vector<std::pair<hexview::HexPos, std::size_t>> reads;

private:
    std::string m_data;
    hexview::HexPos m_size;
};

FindPattern Parsed(const char* text) {
    FindPattern pattern;
    EXPECT_TRUE(ParseFindText(text, pattern)) << text;
    return pattern;
}

// The position the search finds, or the data's size when it finds none.
hexview::HexPos FoundOrSize(const FindResult& result, hexview::HexPos size) {
    EXPECT_TRUE(result.outcome == FindOutcome::Found || result.outcome == FindOutcome::NotFound);
    return result.outcome == FindOutcome::Found ? result.position : size;
}

TEST(FindInChunks, FindsWhatAComparisonAtEveryPositionFindsForEveryChunkSizeAndStart) {
    const std::string alphabet("aA\x1f\x8b\x08\xe4\xc4", 7);
    const std::vector<std::string> datas = {Noise(61, 5, alphabet), Noise(40, 8, "aAb")};
    // Lengths 1 to 4, typed and escaped, with matches that overlap each other.
    const char* texts[] = {"a", "\\x41", "aA", "\\x1fa", "a\\x8b\\x08", "A\\x8b\\x08a", "aaa",
                           "aba", "\\xe4\\xc4", "Ab", "abAB"};
    const Table lower = LocaleTable();
    for (const std::string& data : datas) {
        const UINT size = static_cast<UINT>(data.size());
        for (const char* text : texts) {
            const FindPattern pattern = Parsed(text);
            for (std::size_t chunk : {1, 2, 3, 4, 5, 7, 16, 64}) {
                for (UINT from = 0; from <= size + 1; ++from) {
                    ScriptedSource source(data);
                    const FindResult result = FindPatternInSource(source, from, pattern, {}, chunk);
                    ASSERT_EQ(FoundOrSize(result, size), PlainPattern(lower, data, std::min(from, size), pattern))
                        << text << " in " << size << " bytes from " << from << ", chunks of " << chunk;
                    // Chunks of the size asked for (at least the pattern's length), each after the
                    // one before, keeping the pattern's length less one bytes.
                    const std::size_t expected = std::max(chunk, pattern.bytes.size());
                    hexview::HexPos next = from;
                    for (const auto& read : source.reads) {
                        ASSERT_LE(read.second, expected) << text << " from " << from << ", chunks of " << chunk;
                        ASSERT_EQ(read.first, next) << text << " from " << from << ", chunks of " << chunk;
                        next += read.second;
                    }
                }
            }
        }
    }
}

TEST(FindInChunks, FindsAMatchAcrossAChunkBorderOnceAtItsStartAtEveryOffset) {
    const std::size_t chunk = 16;
    const std::string needle = "Kq7Z";
    for (std::size_t n = 1; n <= needle.size(); ++n) {
        const FindPattern pattern = Parsed(std::string("kQ7z").substr(0, n).c_str());
        for (std::size_t at = 0; at + n <= 3 * chunk; ++at) {
            std::string data(3 * chunk, '.');
            data.replace(at, n, needle.substr(0, n));
            ScriptedSource source(data);
            const FindResult fromStart = FindPatternInSource(source, 0, pattern, {}, chunk);
            EXPECT_EQ(fromStart.outcome, FindOutcome::Found) << n << " bytes at " << at;
            EXPECT_EQ(fromStart.position, at) << n << " bytes at " << at;
            EXPECT_EQ(FindPatternInSource(source, at, pattern, {}, chunk).position, at) << n << " at " << at;
            EXPECT_EQ(FindPatternInSource(source, at + 1, pattern, {}, chunk).outcome, FindOutcome::NotFound)
                << n << " bytes at " << at;
        }
    }
}

TEST(FindInChunks, FindsNothingWhereThePatternHasNoRoomAndReadsNothingThen) {
    struct Case {
        const char* data;
        const char* text;
        hexview::HexPos from;
        FindOutcome outcome;
        hexview::HexPos position;
    };
    const Case cases[] = {
        {"....ab", "AB", 0, FindOutcome::Found, 4},     {"....ab", "ab", 4, FindOutcome::Found, 4},
        {"....ab", "ab", 5, FindOutcome::NotFound, 0},  {"....ab", "ab", 6, FindOutcome::NotFound, 0},
        {"....ab", "ab", 100, FindOutcome::NotFound, 0}, {"ab", "abc", 0, FindOutcome::NotFound, 0},
        {"", "a", 0, FindOutcome::NotFound, 0},          {"abc", "", 0, FindOutcome::NotFound, 0},
        {"....ab", "b", 5, FindOutcome::Found, 5},
    };
    for (const Case& c : cases) {
        ScriptedSource source(c.data);
        const FindResult result = FindPatternInSource(source, c.from, Parsed(c.text), {}, 3);
        EXPECT_EQ(result.outcome, c.outcome) << c.text << " in " << c.data << " from " << c.from;
        if (c.outcome == FindOutcome::Found) {
            EXPECT_EQ(result.position, c.position) << c.text;
        }
        if (c.outcome == FindOutcome::NotFound && c.from + std::strlen(c.text) > std::strlen(c.data)) {
            EXPECT_TRUE(source.reads.empty()) << c.text << " in " << c.data << " from " << c.from;
        }
    }
}

TEST(FindInChunks, TellsItsProgressBetweenChunksAndStopsWhenToldTo) {
    const std::string data = std::string(95, '.') + "xyz..";
    const hexview::HexPos from = 3;
    for (int stopAt : {0, 1, 3}) {  // 0: never stop
        ScriptedSource source(data);
        std::vector<std::pair<hexview::HexPos, hexview::HexPos>> told;
        const auto progress = [&](hexview::HexPos done, hexview::HexPos total) {
            told.emplace_back(done, total);
            return static_cast<int>(told.size()) != stopAt;
        };
        const FindResult result = FindPatternInSource(source, from, Parsed("XYZ"), progress, 10);
        if (stopAt == 0) {
            EXPECT_EQ(result.outcome, FindOutcome::Found);
            EXPECT_EQ(result.position, 95u);
        } else {
            EXPECT_EQ(result.outcome, FindOutcome::Cancelled);
            EXPECT_EQ(static_cast<int>(told.size()), stopAt);
            // Nothing is read once the search was told to stop.
            EXPECT_EQ(static_cast<int>(source.reads.size()), stopAt);
        }
        ASSERT_FALSE(told.empty());
        for (std::size_t i = 0; i < told.size(); ++i) {
            EXPECT_EQ(told[i].second, data.size() - from);
            EXPECT_LT(told[i].first, told[i].second);
            if (i > 0) {
                EXPECT_GT(told[i].first, told[i - 1].first);
            }
        }
    }
}

// A stopped search names the first position it has not searched; a search from there finds the
// next match, also one that runs across the border of the chunk it stopped after.
TEST(FindInChunks, AStoppedSearchNamesWhereASearchGoesOnWithoutMissingAMatch) {
    const std::size_t chunk = 10;
    for (const char* text : {"x", "xyz", "xyzw"}) {
        const std::size_t n = std::strlen(text);
        for (std::size_t at = 0; at + n <= 40; ++at) {
            std::string data(40, '.');
            data.replace(at, n, text);
            ScriptedSource source(data);
            int told = 0;
            const FindResult stopped = FindPatternInSource(
                source, 0, Parsed(text), [&](hexview::HexPos, hexview::HexPos) { return ++told < 2; }, chunk);
            const std::string what = std::string(text) + " at " + std::to_string(at);
            if (stopped.outcome == FindOutcome::Found) {
                EXPECT_EQ(stopped.position, at) << what;
                continue;
            }
            ASSERT_EQ(stopped.outcome, FindOutcome::Cancelled) << what;
            // Every position whose match lies in the bytes read was searched.
            const hexview::HexPos read = source.reads.back().first + source.reads.back().second;
            EXPECT_EQ(stopped.position, read - (n - 1)) << what;
            EXPECT_GE(at, stopped.position) << what;
            const FindResult resumed = FindPatternInSource(source, stopped.position, Parsed(text), {}, chunk);
            EXPECT_EQ(resumed.outcome, FindOutcome::Found) << what;
            EXPECT_EQ(resumed.position, at) << what;
        }
    }
}

TEST(FindInChunks, EndsAtAFailedReadOrAtTheEndOfADataThatShrank) {
    const std::string data = Noise(200, 6, "ab") + "needle" + Noise(100, 7, "ab");
    struct Case {
        const char* text;
        hexview::HexPos failFrom;  // or, with shrinks, where the bytes end
        bool shrinks;
        FindOutcome outcome;
        hexview::HexPos position;
    };
    const Case cases[] = {
        {"needle", 150, false, FindOutcome::ReadFailed, 150},
        {"needle", 206, false, FindOutcome::Found, 200},       // the match ends at the last byte read
        {"needle", 205, false, FindOutcome::ReadFailed, 205},  // it runs into the bytes not read
        {"needle", 0, false, FindOutcome::ReadFailed, 0},
        {"needle", 150, true, FindOutcome::NotFound, 0},
        {"needle", 206, true, FindOutcome::Found, 200},
        {"needle", 205, true, FindOutcome::NotFound, 0},
    };
    for (const Case& c : cases) {
        for (std::size_t chunk : {7, 64, 1024}) {
            ScriptedSource source(c.shrinks ? data.substr(0, c.failFrom) : data);
            source.ClaimSize(data.size());
            if (!c.shrinks) source.failFrom = c.failFrom;
            const FindResult result = FindPatternInSource(source, 0, Parsed(c.text), {}, chunk);
            const std::string what = std::string(c.shrinks ? "shrunk to " : "failing from ") +
                                     std::to_string(c.failFrom) + ", chunks of " + std::to_string(chunk);
            EXPECT_EQ(result.outcome, c.outcome) << what;
            if (c.outcome != FindOutcome::NotFound) {
                EXPECT_EQ(result.position, c.position) << what;
            }
            EXPECT_EQ(result.error, c.outcome == FindOutcome::ReadFailed ? EIO : 0) << what;
            EXPECT_EQ(result.shrank, c.shrinks && c.outcome == FindOutcome::NotFound) << what;
        }
    }
}

TEST(FindInChunks, FindsAcrossLargeChunksOfAFile) {
    testsupport::TempFolder folder;
    const std::string path = folder / "input.bin";
    // Three chunks large enough to be read past the file source's cache; the needle across the
    // second border, and nothing like it before.
    const std::size_t chunk = 4 * hexview::HexFileSource::kDirectRead;
    testsupport::Bytes bytes(3 * chunk, '.');
    const std::string needle = "\\x1f\\x8b\\x08 Needle";
    const std::size_t at = 2 * chunk - 5;
    std::memcpy(bytes.data() + at, "\x1f\x8b\x08 nEEDLE", 10);
    testsupport::WriteBytes(path, bytes);
    hexview::HexFileSource::Opening opening = hexview::HexFileSource::Open(path.c_str());
    ASSERT_NE(opening.source, nullptr) << opening.error;
    int chunksTold = 0;
    const FindResult result = FindPatternInSource(*opening.source, 1, Parsed(needle.c_str()),
                                                  [&](hexview::HexPos, hexview::HexPos) {
                                                      ++chunksTold;
                                                      return true;
                                                  },
                                                  chunk);
    EXPECT_EQ(result.outcome, FindOutcome::Found);
    EXPECT_EQ(result.position, at);
    EXPECT_EQ(chunksTold, 2);
    EXPECT_EQ(FindPatternInSource(*opening.source, at + 1, Parsed(needle.c_str()), {}, chunk).outcome,
              FindOutcome::NotFound);
}

}  // namespace
