// The entropy of known blocks, and a file counted block by block on several threads against the
// same blocks counted here one by one.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "BlockEntropy.h"
#include "Gaps.h"
#include "TestFiles.h"

namespace {

using namespace testsupport;

// What a block of `bytes` at `start` must be, counted here byte by byte.
BlockEntropy Expected(const Bytes& bytes, std::size_t start, std::size_t length) {
    std::array<double, 256> counts{};
    for (std::size_t i = start; i < start + length; ++i) ++counts[bytes[i]];
    BlockEntropy block;
    block.start = static_cast<LONGLONG>(start);
    block.length = static_cast<LONGLONG>(length);
    int values = 0;
    for (int value = 0; value < 256; ++value) {
        if (counts[value] == 0) continue;
        ++values;
        block.constant = value;
        const double share = counts[value] / static_cast<double>(length);
        block.entropy -= share * std::log2(share);
    }
    if (values != 1) block.constant = -1;
    return block;
}

BlockEntropy Describe(const Bytes& bytes) {
    std::uint64_t counts[256] = {};
    CountValues(bytes.data(), bytes.size(), counts);
    return DescribeBlock(100, counts);
}

}  // namespace

TEST(BlockEntropy, KnownBlocks) {
    Bytes evenly(256 * 64);
    for (std::size_t i = 0; i < evenly.size(); ++i) evenly[i] = static_cast<unsigned char>(i);
    Bytes twoValues(4096), oneInFour(4096);
    for (std::size_t i = 0; i < twoValues.size(); ++i) {
        twoValues[i] = i % 2 ? 0x55 : 0xaa;
        oneInFour[i] = i % 4 == 0 ? 1 : 0;
    }
    const struct {
        const char* name;
        Bytes bytes;
        double lowest, highest;
        int constant;
    } cases[] = {
        {"zeros", Bytes(1 << 20, 0), 0, 0, 0x00},
        {"0xff padding", Bytes(3000, 0xff), 0, 0, 0xff},
        {"one byte", Bytes(1, 0x42), 0, 0, 0x42},
        {"two values evenly", twoValues, 1, 1, -1},
        {"one in four", oneInFour, 0.8112781, 0.8112782, -1},  // -(1/4 log2 1/4 + 3/4 log2 3/4)
        {"256 values evenly", evenly, 8, 8, -1},
        {"random bytes", RandomBytes(1 << 20, 5), 7.999, 8, -1},
        {"short run of text", Bytes{0x61, 0x62, 0x63, 0x61, 0x62, 0x63, 0x61, 0x62, 0x63}, 1.5849625, 1.5849626, -1},  // log2 3
    };
    for (const auto& known : cases) {
        SCOPED_TRACE(known.name);
        const BlockEntropy block = Describe(known.bytes);
        EXPECT_EQ(block.start, 100);
        EXPECT_EQ(block.length, static_cast<LONGLONG>(known.bytes.size()));
        EXPECT_GE(block.entropy, known.lowest - 1e-12);
        EXPECT_LE(block.entropy, known.highest + 1e-12);
        EXPECT_EQ(block.constant, known.constant);
    }
}

// Every block size (1 byte, odd sizes that straddle the reads, a unit's worth, more than a unit
// so that a block is counted in pieces, more than the file), on one thread and on several, gives
// the blocks in order, each as counted here.
TEST(BlockEntropy, AFileCountedOnThreadsGivesEachBlockInOrder) {
    TempFolder folder;
    // Random bytes, a run of zeros across a unit's end, text, 0xff, random again: 21 MiB and 3.
    Bytes file = RandomBytes(5 << 20, 1);
    file.insert(file.end(), (6 << 20) + 17, 0);
    for (int line = 0; file.size() < (16u << 20); ++line) {
        const std::string text = "line " + std::to_string(line) + " of the sample text\n";
        file.insert(file.end(), text.begin(), text.end());
    }
    file.insert(file.end(), 3 << 20, 0xff);
    const Bytes tail = RandomBytes((2 << 20) + 3, 2);
    file.insert(file.end(), tail.begin(), tail.end());
    WriteBytes(folder / "file", file);
    const int descriptor = open((folder / "file").c_str(), O_RDONLY);
    ASSERT_GE(descriptor, 0);
    const LONGLONG size = static_cast<LONGLONG>(file.size());

    const struct {
        LONGLONG block;
        unsigned threads;
    } cases[] = {
        {1 << 20, 0}, {1 << 20, 1}, {4096, 3}, {1000003, 4}, {8 << 20, 4}, {(9 << 20) + 5, 3}, {(9 << 20) + 5, 1},
        {size, 2}, {size + 1, 2}, {1LL << 40, 4},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE("block " + std::to_string(each.block) + ", threads " + std::to_string(each.threads));
        std::vector<BlockEntropy> given;
        const BlockEntropyOutcome outcome =
            CountBlockEntropy(descriptor, size, each.block, [&](const BlockEntropy& block) { given.push_back(block); },
                              nullptr, each.threads);
        EXPECT_FALSE(outcome.stopped);
        EXPECT_FALSE(outcome.shrank);
        EXPECT_EQ(outcome.error, 0);
        const LONGLONG count = (size + each.block - 1) / each.block;
        ASSERT_EQ(static_cast<LONGLONG>(given.size()), count);
        EXPECT_EQ(outcome.blocks, count);
        for (LONGLONG i = 0; i < count; ++i) {
            const std::size_t start = static_cast<std::size_t>(i * each.block);
            const BlockEntropy wanted =
                Expected(file, start, static_cast<std::size_t>(std::min(each.block, size - i * each.block)));
            const BlockEntropy& got = given[static_cast<std::size_t>(i)];
            ASSERT_EQ(got.start, wanted.start) << i;
            ASSERT_EQ(got.length, wanted.length) << i;
            ASSERT_NEAR(got.entropy, wanted.entropy, 1e-9) << i;
            ASSERT_EQ(got.constant, wanted.constant) << i;
        }
    }

    // Blocks of 1 byte: each its own constant.
    std::vector<BlockEntropy> bytes;
    CountBlockEntropy(descriptor, 4096, 1, [&](const BlockEntropy& block) { bytes.push_back(block); }, nullptr, 4);
    ASSERT_EQ(bytes.size(), 4096u);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        ASSERT_EQ(bytes[i].start, static_cast<LONGLONG>(i));
        ASSERT_EQ(bytes[i].constant, file[i]) << i;
        ASSERT_EQ(bytes[i].entropy, 0) << i;
    }
    close(descriptor);
}

// A stop asked for ends the count soon with the blocks before it given; a file shorter than the
// size asked for gives the blocks before its end and says it shrank; a failed read says why.
TEST(BlockEntropy, AStopAShorterFileAndAFailedRead) {
    TempFolder folder;
    const Bytes file = RandomBytes(40 << 20, 3);
    WriteBytes(folder / "file", file);
    const int descriptor = open((folder / "file").c_str(), O_RDONLY);
    ASSERT_GE(descriptor, 0);

    std::vector<BlockEntropy> given;
    const BlockEntropyOutcome stopped = CountBlockEntropy(
        descriptor, 40 << 20, 4096, [&](const BlockEntropy& block) { given.push_back(block); },
        [&](LONGLONG done) { return done < (4 << 20); }, 2);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_LT(given.size(), 10240u) << "the count went on to the end";
    for (std::size_t i = 0; i < given.size(); ++i) ASSERT_EQ(given[i].start, static_cast<LONGLONG>(i * 4096));

    given.clear();
    const BlockEntropyOutcome shrank = CountBlockEntropy(
        descriptor, (40 << 20) + 10000, 4096, [&](const BlockEntropy& block) { given.push_back(block); }, nullptr, 3);
    EXPECT_TRUE(shrank.shrank);
    EXPECT_FALSE(shrank.stopped);
    ASSERT_EQ(given.size(), 10240u) << "every whole block before the end";
    EXPECT_EQ(given.back().start + given.back().length, 40 << 20);
    close(descriptor);

    const int writeOnly = open((folder / "file").c_str(), O_WRONLY);
    ASSERT_GE(writeOnly, 0);
    given.clear();
    const BlockEntropyOutcome failed = CountBlockEntropy(
        writeOnly, 1 << 20, 4096, [&](const BlockEntropy& block) { given.push_back(block); }, nullptr, 2);
    EXPECT_EQ(failed.error, EBADF);
    EXPECT_TRUE(given.empty());
    close(writeOnly);

    EXPECT_EQ(CountBlockEntropy(writeOnly, 0, 4096, [](const BlockEntropy&) { ADD_FAILURE(); }).blocks, 0)
        << "an empty file has no block";
}
