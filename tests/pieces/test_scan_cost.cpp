// The recogniser's cost on crafted files whose candidates all run far: each family is made here
// at two sizes four times apart, and the bytes that each format's walks read and decode must stay
// a small multiple of the file and grow with it, not with the number of candidates times it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Files.h"
#include "PieceScanner.h"
#include "TestFiles.h"

namespace {

using namespace testsupport;

std::uint32_t Crc32(const unsigned char* bytes, std::size_t count) {
    std::uint32_t crc = 0xffffffffu;
    for (std::size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// `width` bytes of `value`, least significant first; bytes beyond its eight are zeros.
void PutLe(Bytes& to, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) to.push_back(i < 8 ? static_cast<unsigned char>(value >> (8 * i)) : 0);
}
void PutBe(Bytes& to, std::uint64_t value, int width) {
    for (int i = width - 1; i >= 0; --i) to.push_back(i < 8 ? static_cast<unsigned char>(value >> (8 * i)) : 0);
}
void Put(Bytes& to, std::initializer_list<unsigned> bytes) {
    for (const unsigned byte : bytes) to.push_back(static_cast<unsigned char>(byte));
}

// gzip headers every 15 bytes, each followed by a stored block of 10 bytes that holds the next
// header: from every header the same chain of stored blocks runs to the file's end.
Bytes ChainedGzip(std::size_t size) {
    Bytes file;
    while (file.size() + 30 < size) {
        Put(file, {0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 3});
        Put(file, {0x00, 10, 0, 0xf5, 0xff});
    }
    Put(file, {0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 3, 0x01, 0, 0, 0xff, 0xff});
    return file;
}

// gzip headers with a name and a comment and no zero byte anywhere: each asks for the longest
// name and comment.
Bytes UnendedGzipNames(std::size_t size) {
    Bytes file;
    while (file.size() < size) Put(file, {0x1f, 0x8b, 8, 0x18, 1, 1, 1, 1, 2, 3});
    return file;
}

// PNG signatures, each with an IHDR and then a chunk that claims 2 GiB: every walk runs to the end.
Bytes LongPngChunks(std::size_t size) {
    Bytes unit = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    PutBe(unit, 1, 4);
    PutBe(unit, 1, 4);
    Put(unit, {8, 2, 0, 0, 0});
    PutBe(unit, Crc32(unit.data() + 12, 17), 4);
    Put(unit, {0x7f, 0xff, 0xff, 0xff, 'I', 'D', 'A', 'T'});
    Bytes file;
    while (file.size() < size) file.insert(file.end(), unit.begin(), unit.end());
    return file;
}

// GIF headers every 16 bytes, each followed by a comment whose 15-byte sub-block steps over the
// next header to the next sub-block length: every chain runs to the end.
Bytes GifSubBlocksThroughHeaders(std::size_t size) {
    Bytes file;
    while (file.size() < size) Put(file, {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x21, 0xfe, 15});
    return file;
}

// zip local headers that keep their sizes in a data descriptor: each one searches for an end record.
Bytes ZipDataDescriptors(std::size_t size) {
    Bytes file;
    while (file.size() < size) {
        Put(file, {'P', 'K', 3, 4, 20, 0, 8, 0, 8, 0});
        PutLe(file, 0, 16);  // time, date, CRC, sizes
        Put(file, {1, 0, 0, 0, 'a'});
    }
    return file;
}

// 7z signature headers in the first quarter whose next header lies a quarter of the file on and
// takes half of it: each one checks the CRC of half the file.
Bytes FarSevenZipHeaders(std::size_t size) {
    Bytes start;
    PutLe(start, size / 4, 8);
    PutLe(start, size / 2 - 64, 8);
    PutLe(start, 0x12345678, 4);
    Bytes header = {'7', 'z', 0xbc, 0xaf, 0x27, 0x1c, 0, 4};
    PutLe(header, Crc32(start.data(), start.size()), 4);
    header.insert(header.end(), start.begin(), start.end());
    Bytes file;
    while (file.size() < size / 4) file.insert(file.end(), header.begin(), header.end());
    file.resize(size, 0x01);
    return file;
}

// zstd frames every 9 bytes, each a frame header and a raw block of 6 bytes that holds the next
// frame's header, so that the next block header is the next frame's: every frame is valid and
// runs to the same last block.
Bytes NestedZstdFrames(std::size_t size) {
    Bytes file;
    while (file.size() + 20 < size) Put(file, {0x28, 0xb5, 0x2f, 0xfd, 0x00, 0x00, 6 << 3, 0, 0});
    Put(file, {'a', 'b', 'c', 'd', 'e', 'f', 0x01, 0, 0});
    return file;
}

// lz4 frames every 11 bytes, each a frame header and an uncompressed block of 7 bytes that holds
// the next frame's header: every frame is valid and ends at the same end mark.
Bytes NestedLz4Frames(std::size_t size) {
    Bytes file;
    while (file.size() + 20 < size) Put(file, {0x04, 0x22, 0x4d, 0x18, 0x60, 0x40, 0x82, 7, 0, 0, 0x80});
    Put(file, {'a', 'b', 'c', 'd', 'e', 'f', 'g', 0, 0, 0, 0});
    return file;
}

// 64-bit ELF headers that all point at one program header table of 65,535 entries after them.
Bytes ElfHeadersSharingATable(std::size_t size) {
    const std::size_t tableSize = 65535 * 56;
    const std::size_t headers = (size - tableSize) / 64;
    Bytes file;
    for (std::size_t i = 0; i < headers; ++i) {
        Put(file, {0x7f, 'E', 'L', 'F', 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        PutLe(file, 2, 2);                                // executable
        PutLe(file, 62, 2);                               // machine
        PutLe(file, 1, 4);                                // version
        PutLe(file, 0, 8);                                // entry
        PutLe(file, (headers - i) * 64, 8);               // program header table
        PutLe(file, 0, 8);                                // no section table
        PutLe(file, 0, 4);                                // flags
        PutLe(file, 64, 2);
        PutLe(file, 56, 2);
        PutLe(file, 65535, 2);
        PutLe(file, 64, 2);
        PutLe(file, 0, 2);
        PutLe(file, 0, 2);
    }
    file.resize(file.size() + tableSize, 0);
    return file;
}

// V7 tar checksum fields ("000000\0 ") every 8 bytes: every place passes the look at the digits,
// and each header read fails only after the checksum field.
Bytes V7ChecksumFields(std::size_t size) {
    Bytes file;
    while (file.size() < size) Put(file, {'0', '0', '0', '0', '0', '0', 0, ' '});
    return file;
}

// ar signatures each followed by a header whose 8-byte member is the next signature: from every
// signature the same chain of headers runs to the file's end, each walk giving all its members.
Bytes ChainedArMembers(std::size_t size) {
    // Its signature is put in at run time: the test program's own bytes must hold no archive.
    std::string unit = "?<arch>\nm/              0           0     0     644     8         `\n";
    unit[0] = '!';
    Bytes file;
    while (file.size() + unit.size() < size) file.insert(file.end(), unit.begin(), unit.end());
    return file;
}

struct Family {
    const char* name;
    Bytes (*make)(std::size_t size);
    std::size_t smallSize;  // the larger file is four times this
};

struct Cost {
    LONGLONG size = 0;
    std::vector<FormatWork> work;
    LONGLONG givenUp = 0;
};

Cost ScanCost(const TempFolder& folder, const Bytes& bytes) {
    WriteBytes(folder / "crafted", bytes);
    const HANDLE file = CreateFileA((folder / "crafted").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, INVALID_HANDLE_VALUE);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    const ScanOutcome outcome = ScanFile(file);
    CloseHandle(file);
    EXPECT_EQ(outcome.error, 0);
    EXPECT_FALSE(outcome.stopped);
    return {static_cast<LONGLONG>(bytes.size()), outcome.work, outcome.givenUp};
}

LONGLONG Spent(const FormatWork& work) { return work.bytesRead + work.bytesDecoded; }

TEST(RecogniserCost, CraftedCandidatesCostAConstantMultipleOfTheFile) {
    const Family families[] = {
        {"gzip headers chained through stored blocks", ChainedGzip, 256 << 10},
        {"gzip names and comments without an end", UnendedGzipNames, 256 << 10},
        {"png chunks that claim 2 GiB", LongPngChunks, 256 << 10},
        {"gif sub-blocks through the next header", GifSubBlocksThroughHeaders, 256 << 10},
        {"zip entries with data descriptors", ZipDataDescriptors, 256 << 10},
        {"7z next headers far away", FarSevenZipHeaders, 256 << 10},
        {"nested zstd raw-block frames", NestedZstdFrames, 256 << 10},
        {"nested lz4 frames", NestedLz4Frames, 256 << 10},
        {"elf headers sharing one 65,535-entry table", ElfHeadersSharingATable, 5 << 20},
        {"v7 tar checksum fields every 8 bytes", V7ChecksumFields, 256 << 10},
        {"ar members chained through signatures", ChainedArMembers, 256 << 10},
    };
    // Each byte is walked by at most a bounded number of candidates of a format, and each walk
    // reads what it decodes about once more: a few dozen times the file, whatever its size.
    constexpr LONGLONG kMostPerByte = 48;
    TempFolder folder;
    for (const Family& family : families) {
        const Cost small = ScanCost(folder, family.make(family.smallSize));
        const Cost large = ScanCost(folder, family.make(family.smallSize * 4));
        ASSERT_EQ(small.work.size(), large.work.size());
        LONGLONG spentLarge = 0;
        for (std::size_t i = 0; i < small.work.size(); ++i) {
            const LONGLONG before = Spent(small.work[i]), after = Spent(large.work[i]);
            spentLarge += after;
            EXPECT_LE(before, kMostPerByte * small.size) << family.name << ", " << small.work[i].type;
            EXPECT_LE(after, kMostPerByte * large.size) << family.name << ", " << large.work[i].type;
            // Four times the file: at most five times the work (a constant part allowed for).
            EXPECT_LE(after, 5 * before + (1 << 20)) << family.name << ", " << large.work[i].type;
        }
        // The family did make its readers walk: what is measured is not a scan that skipped it.
        EXPECT_GT(spentLarge, large.size) << family.name;
    }
}

// Zips cut short whose entries keep their sizes in data descriptors (jars, cut by a truncated
// copy) each search on to the file's end: the searches learn from each other, so that the real
// archives after them are still read and listed, and nothing is given up.
TEST(RecogniserCost, CutZipsWithDataDescriptorsLeaveTheArchivesAfterThemListed) {
    TempFolder folder;
    ASSERT_EQ(std::system(("cd '" + folder.Path() + "' && seq 1 3000 > a.txt && seq 5 4000 > b.txt && "
                           "zip -q -fd streamed.zip a.txt b.txt && zip -q whole.zip b.txt >/dev/null 2>&1").c_str()),
              0);
    const Bytes streamed = ReadBytes(folder / "streamed.zip"), whole = ReadBytes(folder / "whole.zip");
    Bytes file;
    for (int i = 0; i < 40; ++i) {
        const Bytes cut = Slice(streamed, 0, streamed.size() - 40 - static_cast<std::size_t>(i));
        file.insert(file.end(), cut.begin(), cut.end());
    }
    std::vector<LONGLONG> wholeStarts;
    for (int i = 0; i < 3; ++i) {
        wholeStarts.push_back(static_cast<LONGLONG>(file.size()));
        file.insert(file.end(), whole.begin(), whole.end());
    }
    WriteBytes(folder / "scanned", file);
    const HANDLE handle = CreateFileA((folder / "scanned").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, INVALID_HANDLE_VALUE);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    const ScanOutcome outcome = ScanFile(handle);
    CloseHandle(handle);
    std::vector<LONGLONG> zipStarts;
    for (const Piece& piece : outcome.pieces) {
        if (piece.type == "zip") zipStarts.push_back(piece.start);
    }
    EXPECT_EQ(zipStarts, wholeStarts);
    EXPECT_EQ(outcome.givenUp, 0);
}

}  // namespace
