// What the recogniser holds while it scans does not grow with the pieces: it gives each piece,
// in the listed order, soon after the scan has passed its start; it lists nesting to a depth of
// 16; it learns the members of a long run as it goes instead of holding them all; and the record
// of the bytes walked keeps a bounded number of steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Files.h"
#include "PieceFormats.h"
#include "PieceScanner.h"
#include "TestFiles.h"
#include "WalkLedger.h"

namespace {

using namespace testsupport;

void Append(Bytes& to, const Bytes& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

void PutLe(Bytes& to, std::size_t at, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) to[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
}

// RIFF around `body` (its chunks), of form type LIST.
Bytes Riff(const Bytes& body) {
    Bytes riff = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'L', 'I', 'S', 'T'};
    PutLe(riff, 4, 4 + body.size(), 4);
    Append(riff, body);
    return riff;
}

const Bytes kChunk = {'d', 'a', 't', 'a', 4, 0, 0, 0, 'a', 'b', 'c', 'd'};

// An ISO 9660 image of `blocks` blocks of 2048 bytes whose only content is its primary volume
// descriptor at 32 KiB: the first 32 KiB are left to others (the system area).
Bytes Iso(std::uint32_t blocks) {
    Bytes iso(static_cast<std::size_t>(blocks) * 2048, 0);
    const std::size_t d = 32768;
    iso[d] = 1;
    std::memcpy(&iso[d + 1], "CD001", 5);
    iso[d + 6] = 1;
    std::memset(&iso[d + 40], ' ', 32);
    PutLe(iso, d + 80, blocks, 4);
    for (int i = 0; i < 4; ++i) iso[d + 84 + static_cast<std::size_t>(i)] = static_cast<unsigned char>(blocks >> (24 - 8 * i));
    PutLe(iso, d + 128, 2048, 2);
    iso[d + 130] = 2048 >> 8;
    iso[d + 131] = 2048 & 0xff;
    iso[d + 881] = 1;
    return iso;
}

// A newc cpio member.
Bytes CpioMember(unsigned number, const std::string& name, const Bytes& data) {
    char header[111];
    const unsigned fields[13] = {number, 0100644, 0, 0, 1, 0, static_cast<unsigned>(data.size()), 0, 0, 0, 0,
                                 static_cast<unsigned>(name.size() + 1), 0};
    std::memcpy(header, "070701", 6);
    for (int i = 0; i < 13; ++i) std::snprintf(header + 6 + 8 * i, 9, "%08X", fields[i]);
    Bytes member(header, header + 110);
    member.insert(member.end(), name.begin(), name.end());
    member.push_back(0);
    member.resize((member.size() + 3) / 4 * 4, 0);
    Append(member, data);
    member.resize((member.size() + 3) / 4 * 4, 0);
    return member;
}

// A cpio of `inner` (when not empty) and then `members` empty files.
Bytes Cpio(const Bytes& inner, unsigned members, const std::string& tag) {
    Bytes cpio;
    unsigned number = 1;
    if (!inner.empty()) Append(cpio, CpioMember(number++, tag + "-inner.cpio", inner));
    for (unsigned i = 0; i < members; ++i) Append(cpio, CpioMember(number++, tag + std::to_string(i), {}));
    Append(cpio, CpioMember(number, "TRAILER!!!", {}));
    return cpio;
}

HANDLE Open(const std::string& path) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, INVALID_HANDLE_VALUE);
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << path;
    return file;
}

ScanOutcome Scan(const std::string& path) {
    const HANDLE file = Open(path);
    ScanOutcome outcome = ScanFile(file);
    CloseHandle(file);
    EXPECT_EQ(outcome.error, 0);
    EXPECT_FALSE(outcome.stopped);
    return outcome;
}

bool InListedOrder(const Piece& a, const Piece& b) {
    return a.start != b.start ? a.start < b.start : a.length > b.length;
}

// The pieces that hold `piece` among `pieces` (in the listed order): those before it that end
// at or after its end.
int Holders(const std::vector<Piece>& pieces, std::size_t index) {
    int holders = 0;
    const LONGLONG end = pieces[index].start + pieces[index].length;
    for (std::size_t i = 0; i < index; ++i) holders += pieces[i].start + pieces[i].length >= end;
    return holders;
}

// Images whose first 32 KiB hold RIFFs (found before the image, whose signature lies 32 KiB
// in), between RIFFs that each hold others: the pieces come in the listed order, each given as
// soon as the scan has passed LongestAnchorDistance() beyond its start and at most one read
// window (128 KiB) later, with its depth.
TEST(RecogniserBounds, PiecesAreGivenInOrderSoonAfterTheScanHasPassedThem) {
    TempFolder folder;
    EXPECT_EQ(LongestAnchorDistance(), 0x10040);  // a btrfs superblock's signature, the farthest in
    Bytes file = RandomBytes(10, 1);
    for (int round = 0; round < 12; ++round) {
        Bytes iso = Iso(40);
        const Bytes inSystemArea = Riff(Riff(kChunk));
        for (const std::size_t at : {std::size_t{0} + 16, std::size_t{7000}, std::size_t{32000}}) {
            std::copy(inSystemArea.begin(), inSystemArea.end(), iso.begin() + static_cast<std::ptrdiff_t>(at));
        }
        Append(file, iso);
        Append(file, RandomBytes(1000 + 997 * static_cast<std::size_t>(round), 2 + static_cast<unsigned>(round)));
        for (int i = 0; i < 200; ++i) {
            Append(file, Riff(Riff(kChunk)));
            Append(file, RandomBytes(static_cast<std::size_t>(i % 7), 100));
        }
    }
    WriteBytes(folder / "scanned", file);
    const LONGLONG size = static_cast<LONGLONG>(file.size());

    struct Given {
        Piece piece;
        int depth;
        LONGLONG scanned;
    };
    std::vector<Given> given;
    LONGLONG scanned = 0;
    const HANDLE handle = Open(folder / "scanned");
    const ScanOutcome streamed = ScanFileStreaming(
        handle, [&](const Piece& piece, int depth) { given.push_back({piece, depth, scanned}); },
        [&](LONGLONG done, LONGLONG) {
            scanned = done;
            return true;
        });
    CloseHandle(handle);
    EXPECT_TRUE(streamed.pieces.empty());
    const ScanOutcome collected = Scan(folder / "scanned");
    ASSERT_EQ(given.size(), collected.pieces.size());
    EXPECT_EQ(given.size(), 12u * (3 * 2 + 1 + 200 * 2));
    for (std::size_t i = 0; i < given.size(); ++i) {
        const Piece& piece = given[i].piece;
        SCOPED_TRACE(piece.type + " at " + std::to_string(piece.start));
        EXPECT_EQ(piece.start, collected.pieces[i].start);
        EXPECT_EQ(piece.length, collected.pieces[i].length);
        if (i > 0) {
            EXPECT_FALSE(InListedOrder(piece, given[i - 1].piece));
        }
        EXPECT_EQ(given[i].depth, Holders(collected.pieces, i));
        if (given[i].scanned < size) {
            EXPECT_LT(piece.start, given[i].scanned - LongestAnchorDistance());
            EXPECT_LE(given[i].scanned, piece.start + LongestAnchorDistance() + 2 * (128 << 10));
        }
    }
}

// A piece inside 16 others is not listed, nor any inside it; the outcome counts them and says
// where the first lies.
TEST(RecogniserBounds, NestingIsListedToADepthOf16) {
    TempFolder folder;
    Bytes riff = Riff(kChunk);
    for (int level = 1; level < 30; ++level) riff = Riff(riff);
    Bytes file = RandomBytes(3, 1);
    Append(file, riff);
    Append(file, Riff(Riff(kChunk)));
    WriteBytes(folder / "scanned", file);
    const ScanOutcome outcome = Scan(folder / "scanned");
    ASSERT_EQ(outcome.pieces.size(), 16u + 2u);
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(outcome.pieces[i].start, static_cast<LONGLONG>(3 + 12 * i));
        EXPECT_EQ(Holders(outcome.pieces, i), static_cast<int>(i));
    }
    EXPECT_EQ(outcome.pieces[16].start, static_cast<LONGLONG>(3 + riff.size()));
    EXPECT_EQ(outcome.tooDeep, 14);
    EXPECT_EQ(outcome.firstTooDeep, 3 + 12 * 16);
}

// A run of more members than a walk keeps (65,536) is one piece with all of them: the scan
// walks again from the first it did not keep. Archives nested three deep, each of 70,000
// members, hold more member starts ahead of the scan than it keeps at once (131,072): it learns
// the innermost ones a few at a time. Nothing is given up, and no member is listed as a piece.
TEST(RecogniserBounds, LongRunsOfMembersAreLearntAsTheScanGoes) {
    TempFolder folder;
    {
        const Bytes member = {0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        Bytes file = RandomBytes(5, 1);
        for (int i = 0; i < 200000; ++i) Append(file, member);
        Append(file, RandomBytes(5, 2));
        WriteBytes(folder / "run.gz", file);
        const ScanOutcome outcome = Scan(folder / "run.gz");
        ASSERT_EQ(outcome.pieces.size(), 1u);
        EXPECT_EQ(outcome.pieces[0].start, 5);
        EXPECT_EQ(outcome.pieces[0].length, 20 * 200000);
        EXPECT_EQ(outcome.pieces[0].description, "gzip, deflate, 200000 members");
        EXPECT_EQ(outcome.givenUp, 0);
    }
    {
        const Bytes c = Cpio({}, 70000, "c"), b = Cpio(c, 70000, "b"), a = Cpio(b, 70000, "a");
        Bytes file = RandomBytes(7, 3);
        Append(file, a);
        WriteBytes(folder / "nested.cpio", file);
        const ScanOutcome outcome = Scan(folder / "nested.cpio");
        ASSERT_EQ(outcome.pieces.size(), 3u);
        const LONGLONG firstData = 124;  // a header of 110 bytes, "a-inner.cpio" and its zero, padded
        EXPECT_EQ(outcome.pieces[0].start, 7);
        EXPECT_EQ(outcome.pieces[1].start, 7 + firstData);
        EXPECT_EQ(outcome.pieces[2].start, 7 + 2 * firstData);
        EXPECT_EQ(outcome.pieces[2].length, static_cast<LONGLONG>(c.size()));
        EXPECT_EQ(outcome.pieces[0].description, "cpio, newc, 70001 members");
        EXPECT_EQ(outcome.pieces[1].description, "cpio, newc, 70001 members");
        EXPECT_EQ(outcome.pieces[2].description, "cpio, newc, 70000 members");
        EXPECT_EQ(outcome.givenUp, 0);
        EXPECT_EQ(outcome.membersForgotten, 0);
    }
}

// The ledger of walked bytes keeps at most kMostSteps steps: walks of many scattered ranges join
// neighbours, each counted as the larger, so that no byte counts fewer walks than it had.
TEST(RecogniserBounds, TheLedgerOfWalkedBytesStaysBoundedAndNeverCountsLess) {
    WalkLedger ledger;
    std::vector<std::pair<LONGLONG, LONGLONG>> ranges;
    for (LONGLONG i = 0; i < 300000; ++i) ranges.emplace_back(1024 * i, 1024 * i + 512);
    for (int walk = 0; walk < 3; ++walk) {
        ledger.Add(ranges);
        EXPECT_LE(ledger.Steps(), WalkLedger::kMostSteps);
    }
    for (LONGLONG i = 0; i < 300000; i += 997) EXPECT_GE(ledger.WalksAt(1024 * i + 100), 3) << i;
    EXPECT_EQ(ledger.WalksAt(1024 * 300000 + 100), 0) << "nothing past the last range";
    for (int walk = 3; walk < WalkLedger::kMostWalks; ++walk) ledger.Add({{0, 2048}});
    EXPECT_EQ(ledger.Allowed(0, 100), 0);
    EXPECT_EQ(ledger.Allowed(1024 * 300000, 100), 100);
}

// A walk that reads many scattered ranges keeps at most kMostRanges of them, joined so that
// every byte it read lies in one.
TEST(RecogniserBounds, AWalkKeepsABoundedNumberOfRanges) {
    TempFolder folder;
    WriteBytes(folder / "file", RandomBytes(1 << 22, 5));
    const HANDLE handle = Open(folder / "file");
    PieceSource source(handle, 1 << 22);
    source.BeginWalk(nullptr, static_cast<LONGLONG>(LLONG_MAX / 4));
    std::vector<LONGLONG> read;
    for (LONGLONG at = 0; at < (1 << 22); at += 97) {
        unsigned char byte;
        ASSERT_EQ(source.Read(at, &byte, 1), 1u);
        read.push_back(at);
    }
    const PieceSource::Walk walk = source.EndWalk();
    CloseHandle(handle);
    EXPECT_LE(walk.ranges.size(), PieceSource::Walk::kMostRanges);
    std::vector<std::pair<LONGLONG, LONGLONG>> ranges = walk.ranges;
    std::sort(ranges.begin(), ranges.end());
    for (const LONGLONG at : read) {
        // The last range that begins at or before it holds it.
        auto range = std::upper_bound(ranges.begin(), ranges.end(), std::make_pair(at, static_cast<LONGLONG>(LLONG_MAX)));
        ASSERT_NE(range, ranges.begin()) << at;
        --range;
        EXPECT_LT(at, range->second) << at;
    }
}

}  // namespace
