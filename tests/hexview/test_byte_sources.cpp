// The sources the hex view reads its bytes from: a block in memory, and a file on the disk read
// through a cache of pages, as it is now (a file that shrinks or grows, reads that fail, a
// sparse file far beyond 4 GiB).
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Files.h"
#include "HexByteSource.h"
#include "HexFileSource.h"
#include "TestFiles.h"

namespace {

using hexview::HexFileSource;
using hexview::HexMemorySource;
using hexview::HexPos;
using hexview::ReadResult;
using hexview::ReadStatus;
using testsupport::Bytes;

constexpr std::size_t kPage = HexFileSource::kPageSize;

struct ReadCase {
    HexPos pos;
    std::size_t count;
    std::size_t expected;  // bytes the read gives, all of them Complete
};

// Reads each case through the source into a buffer larger than asked for, and checks the count,
// the status, the bytes against `data`, and that nothing beyond the count was written.
void ExpectReads(hexview::HexByteSource& source, const Bytes& data, const std::vector<ReadCase>& cases) {
    for (const ReadCase& c : cases) {
        std::vector<BYTE> buffer(c.count + 16, 0xA5);
        const ReadResult result = source.Read(c.pos, buffer.data(), c.count);
        ASSERT_EQ(result.status, ReadStatus::Complete) << "at " << c.pos << " for " << c.count;
        ASSERT_EQ(result.count, c.expected) << "at " << c.pos << " for " << c.count;
        for (std::size_t i = 0; i < result.count; ++i) {
            ASSERT_EQ(buffer[i], data[c.pos + i]) << "byte " << c.pos + i;
        }
        for (std::size_t i = result.count; i < buffer.size(); ++i) {
            ASSERT_EQ(buffer[i], 0xA5) << "written past the count at " << i;
        }
    }
}

TEST(HexMemorySource, ReadsUpToItsEndAndNothingBeyond) {
    Bytes data = testsupport::PatternBytes(100, 3);
    HexMemorySource borrowed(data.data(), data.size());
    EXPECT_EQ(borrowed.Size(), 100u);
    EXPECT_EQ(borrowed.WritableBlock(), data.data());
    ExpectReads(borrowed, data,
                {{0, 0, 0}, {0, 100, 100}, {0, 1000, 100}, {99, 1, 1}, {99, 5, 1}, {50, 50, 50},
                 {100, 1, 0}, {101, 1, 0}, {~HexPos{0}, 10, 0}, {~HexPos{0} - 5, 10, 0}});

    // The copy keeps the bytes as they were; the borrowed block shows the caller's changes.
    const auto copy = HexMemorySource::Copy(data.data(), data.size());
    const Bytes before = data;
    data[7] ^= 0xFF;
    ExpectReads(*copy, before, {{0, 100, 100}});
    ExpectReads(borrowed, data, {{7, 1, 1}});
    const auto empty = HexMemorySource::Copy(nullptr, 0);
    ExpectReads(*empty, data, {{0, 10, 0}});
}

// A block in memory whose reads fail with EIO from a position on, as a disk's do.
class FailingSource : public hexview::HexByteSource {
public:
    FailingSource(const Bytes& data, HexPos failFrom)
        : m_memory(const_cast<BYTE*>(data.data()), data.size()), m_failFrom(failFrom) {}
    HexPos Size() const override { return m_memory.Size(); }
    ReadResult Read(HexPos pos, BYTE* buffer, std::size_t count) override {
        if (pos + count <= m_failFrom) return m_memory.Read(pos, buffer, count);
        ReadResult result = pos < m_failFrom ? m_memory.Read(pos, buffer, static_cast<std::size_t>(m_failFrom - pos))
                                             : ReadResult{};
        result.status = ReadStatus::Failed;
        result.error = EIO;
        return result;
    }

private:
    HexMemorySource m_memory;
    HexPos m_failFrom;
};

TEST(ReadInPieces, AsksBeforeEachPieceAndEndsAtAStopAFailureOrTheEnd) {
    constexpr std::size_t kPiece = hexview::kReadPiece;
    const Bytes data = testsupport::PatternBytes(3 * kPiece + 100, 7);
    constexpr HexPos kNever = ~HexPos{0};
    const struct Case {
        const char* name;
        HexPos pos;
        std::size_t count;
        HexPos failFrom;
        std::size_t stopAt;  // goOn answers false once this many bytes are read
        std::size_t expected;
        ReadStatus status;
        bool stopped;
    } cases[] = {
        {"all of it", 0, data.size(), kNever, SIZE_MAX, data.size(), ReadStatus::Complete, false},
        {"from the middle, past the end", kPiece + 50, 3 * kPiece, kNever, SIZE_MAX, 2 * kPiece + 50,
         ReadStatus::Complete, false},
        {"stopped before the third piece", 0, data.size(), kNever, 2 * kPiece, 2 * kPiece,
         ReadStatus::Complete, true},
        {"stopped before the first", 10, 100, kNever, 0, 0, ReadStatus::Complete, true},
        {"a failure in the second piece", 0, data.size(), kPiece + kPiece / 2, SIZE_MAX, kPiece + kPiece / 2,
         ReadStatus::Failed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FailingSource source(data, c.failFrom);
        std::vector<BYTE> buffer(c.count, 0xA5);
        std::vector<std::size_t> asked;
        const hexview::PieceRead result =
            hexview::ReadInPieces(source, c.pos, buffer.data(), c.count, [&](std::size_t done) {
                asked.push_back(done);
                return done < c.stopAt;
            });
        EXPECT_EQ(result.stopped, c.stopped);
        EXPECT_EQ(result.read.status, c.status);
        EXPECT_EQ(result.read.error, c.status == ReadStatus::Failed ? EIO : 0);
        ASSERT_EQ(result.read.count, c.expected);
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(c.expected)),
                  testsupport::Slice(data, c.pos, c.expected));
        // Asked with what was read so far, once a piece.
        for (std::size_t i = 0; i < asked.size(); ++i) EXPECT_EQ(asked[i], i * kPiece) << i;
    }
    // Without anyone to ask, it reads to the end.
    HexMemorySource source(const_cast<BYTE*>(data.data()), data.size());
    std::vector<BYTE> buffer(data.size());
    const hexview::PieceRead whole = hexview::ReadInPieces(source, 0, buffer.data(), buffer.size(), nullptr);
    EXPECT_FALSE(whole.stopped);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.end()), data);
}

// A read function that counts its calls and can be told to fail, to return short reads, or to
// be interrupted.
struct ReadProbe {
    int calls = 0;
    HexPos failFrom = ~HexPos{0};  // bytes from here on fail with EIO
    std::size_t mostPerCall = ~std::size_t{0};
    bool interruptEveryOther = false;

    HexFileSource::ReadFunction Function() {
        return [this](int fd, void* buffer, std::size_t count, off_t offset) -> ssize_t {
            ++calls;
            if (interruptEveryOther && calls % 2 == 1) {
                errno = EINTR;
                return -1;
            }
            const HexPos at = static_cast<HexPos>(offset);
            if (at >= failFrom) {
                errno = EIO;
                return -1;
            }
            // A read that reaches the failing byte stops short of it, as a disk's does.
            if (at + count > failFrom) count = static_cast<std::size_t>(failFrom - at);
            if (count > mostPerCall) count = mostPerCall;
            return pread(fd, buffer, count, offset);
        };
    }
};

class HexFileSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Large enough for reads that bypass the cache.
        m_data = testsupport::RandomBytes(2 * HexFileSource::kDirectRead + 100, 11);
        testsupport::WriteBytes(m_path, m_data);
    }

    std::unique_ptr<HexFileSource> OpenSource(ReadProbe* probe = nullptr) {
        HexFileSource::Opening opening =
            probe != nullptr ? HexFileSource::Open(m_path.c_str(), probe->Function())
                             : HexFileSource::Open(m_path.c_str());
        EXPECT_EQ(opening.error, 0);
        EXPECT_NE(opening.source, nullptr);
        return std::move(opening.source);
    }

    testsupport::TempFolder m_folder;
    std::string m_path = m_folder / "input.bin";
    Bytes m_data;
};

TEST_F(HexFileSourceTest, ReadsWithinPagesAcrossTheirBordersAndPastTheEnd) {
    const std::size_t size = m_data.size();
    const std::vector<ReadCase> cases = {
        {0, 1, 1}, {kPage - 1, 2, 2}, {kPage, kPage, kPage}, {kPage - 100, kPage + 200, kPage + 200},
        {100, 3 * kPage, 3 * kPage}, {size - 10, 100, 10}, {size - 1, 1, 1}, {size, 1, 0},
        {size + 5000, 1, 0}, {0, size, size}, {7, size + 1000, size - 7}, {kPage * 3, 0, 0},
        {0, HexFileSource::kDirectRead - 1, HexFileSource::kDirectRead - 1},
        {50, HexFileSource::kDirectRead, HexFileSource::kDirectRead}};
    ReadProbe probe;
    const auto source = OpenSource(&probe);
    EXPECT_EQ(source->Size(), size);
    ExpectReads(*source, m_data, cases);
    // The same again, from the cache and from the file as it happens.
    ExpectReads(*source, m_data, cases);

    // Continued after short and interrupted reads.
    ReadProbe choppy;
    choppy.mostPerCall = 1000;
    choppy.interruptEveryOther = true;
    const auto chopped = OpenSource(&choppy);
    ExpectReads(*chopped, m_data, cases);
}

TEST_F(HexFileSourceTest, KeepsTheMostRecentlyUsedPagesAndLeavesLargeReadsOutOfTheCache) {
    // A file of two more pages than the cache holds.
    const std::size_t pages = HexFileSource::kPageCount + 2;
    m_data = testsupport::RandomBytes(pages * kPage, 12);
    testsupport::WriteBytes(m_path, m_data);
    ReadProbe probe;
    const auto source = OpenSource(&probe);
    BYTE buffer[16];
    const auto callsFor = [&](std::size_t page) {
        const int before = probe.calls;
        EXPECT_EQ(source->Read(page * kPage + 5, buffer, sizeof(buffer)).count, sizeof(buffer));
        EXPECT_EQ(buffer[0], m_data[page * kPage + 5]);
        return probe.calls - before;
    };

    // Painting a screen again reads nothing.
    for (std::size_t page = 0; page < HexFileSource::kPageCount; ++page) EXPECT_EQ(callsFor(page), 1);
    for (std::size_t page = 0; page < HexFileSource::kPageCount; ++page) EXPECT_EQ(callsFor(page), 0);
    // Page 0 is used again, so a new page takes the place of page 1, the least recently used.
    EXPECT_EQ(callsFor(0), 0);
    EXPECT_EQ(callsFor(pages - 1), 1);
    EXPECT_EQ(callsFor(0), 0);
    EXPECT_EQ(callsFor(1), 1);
    EXPECT_EQ(callsFor(2), 1);  // page 2 made room for page 1

    // A search's large read goes to the file in one call, and the pages stay.
    std::vector<BYTE> chunk(m_data.size());
    const int before = probe.calls;
    EXPECT_EQ(source->Read(0, chunk.data(), chunk.size()).count, m_data.size());
    EXPECT_EQ(probe.calls - before, 1);
    EXPECT_EQ(chunk, std::vector<BYTE>(m_data.begin(), m_data.end()));
    for (std::size_t page : {0u, 1u, 2u, 5u, 31u}) EXPECT_EQ(callsFor(page), 0) << page;
}

TEST_F(HexFileSourceTest, AFileThatShrinksReadsShortAndOneThatGrowsIsSeenByANewSource) {
    const std::size_t size = m_data.size();
    const auto source = OpenSource();
    BYTE first[10];
    ASSERT_EQ(source->Read(0, first, sizeof(first)).status, ReadStatus::Complete);

    ASSERT_EQ(truncate(m_path.c_str(), 5000), 0);
    struct Shrunk {
        HexPos pos;
        std::size_t count;
        std::size_t expected;
        ReadStatus status;
    };
    // The bytes before the new end, and Shrank where the read runs into it, through the cache and
    // straight from the file; a read that stops before the new end is whole.
    const std::vector<Shrunk> cases = {
        {4000, 2000, 1000, ReadStatus::Shrank}, {4990, 10, 10, ReadStatus::Complete},
        {6000, 10, 0, ReadStatus::Shrank},      {0, size, 5000, ReadStatus::Shrank},
        {4096, 904, 904, ReadStatus::Complete}, {5000, 1, 0, ReadStatus::Shrank},
        {size - 1, 10, 0, ReadStatus::Shrank}};
    for (const Shrunk& c : cases) {
        std::vector<BYTE> buffer(c.count);
        const ReadResult result = source->Read(c.pos, buffer.data(), c.count);
        EXPECT_EQ(result.status, c.status) << c.pos;
        ASSERT_EQ(result.count, c.expected) << c.pos;
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + c.expected),
                  testsupport::Slice(m_data, c.pos, c.expected)) << c.pos;
    }

    // Grown past its first size: the source still ends where the file ended when it was opened.
    const Bytes grown = testsupport::RandomBytes(2 * size, 13);
    testsupport::WriteBytes(m_path, grown);
    EXPECT_EQ(source->Size(), size);
    std::vector<BYTE> tail(100);
    const ReadResult result = source->Read(size - 10, tail.data(), tail.size());
    EXPECT_EQ(result.status, ReadStatus::Complete);
    EXPECT_EQ(result.count, 10u);
    EXPECT_EQ(Bytes(tail.begin(), tail.begin() + 10), testsupport::Slice(grown, size - 10, 10));

    const auto renewed = OpenSource();
    EXPECT_EQ(renewed->Size(), grown.size());
    ExpectReads(*renewed, grown, {{size - 10, 100, 100}, {2 * size - 5, 10, 5}});
}

TEST_F(HexFileSourceTest, AFailedReadGivesTheBytesBeforeItAndItsErrorAndIsNotCached) {
    ReadProbe probe;
    probe.failFrom = 5000;
    const auto source = OpenSource(&probe);
    const std::size_t size = m_data.size();
    struct Failing {
        HexPos pos;
        std::size_t count;
        std::size_t expected;
    };
    for (const Failing& c : std::vector<Failing>{{4000, 2000, 1000}, {5000, 10, 0}, {6000, 10, 0},
                                                 {0, size, 5000}, {4999, 1, 1}, {4999, 2, 1}}) {
        std::vector<BYTE> buffer(c.count);
        const ReadResult result = source->Read(c.pos, buffer.data(), c.count);
        const bool reachesTheFault = c.pos + c.count > probe.failFrom;
        EXPECT_EQ(result.status, reachesTheFault ? ReadStatus::Failed : ReadStatus::Complete) << c.pos;
        EXPECT_EQ(result.error, reachesTheFault ? EIO : 0) << c.pos;
        ASSERT_EQ(result.count, c.expected) << c.pos;
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + c.expected),
                  testsupport::Slice(m_data, c.pos, c.expected)) << c.pos;
    }
    // Once the bytes can be read, they are.
    probe.failFrom = ~HexPos{0};
    ExpectReads(*source, m_data, {{4000, 2000, 2000}, {6000, 10, 10}});
}

TEST_F(HexFileSourceTest, ReadsTheRightBytesWhenTwoThreadsReadAtOnce) {
    // More pages than the cache holds, so that the two threads keep giving up each other's pages.
    m_data = testsupport::RandomBytes((HexFileSource::kPageCount + 8) * kPage, 14);
    testsupport::WriteBytes(m_path, m_data);
    const auto source = OpenSource();
    const auto reader = [&](unsigned variant, int& wrong) {
        std::mt19937 random(variant);
        std::vector<BYTE> buffer(HexFileSource::kDirectRead + kPage);
        for (int i = 0; i < 4000; ++i) {
            const std::size_t count = i % 50 == 0 ? buffer.size() : 1 + random() % (2 * kPage);
            const std::size_t pos = random() % (m_data.size() - count);
            const ReadResult result = source->Read(pos, buffer.data(), count);
            if (result.count != count || !std::equal(buffer.begin(), buffer.begin() + count, m_data.begin() + pos)) {
                ++wrong;
            }
        }
    };
    int wrongFirst = 0;
    int wrongSecond = 0;
    std::thread first(reader, 1u, std::ref(wrongFirst));
    reader(2u, wrongSecond);
    first.join();
    EXPECT_EQ(wrongFirst, 0);
    EXPECT_EQ(wrongSecond, 0);
}

TEST_F(HexFileSourceTest, OpensWithoutLockingAndRefusesWhatItCannotShow) {
    const auto source = OpenSource();
    // The Copy and Cut can still open the file shown for themselves alone.
    const HANDLE file = CreateFileA(m_path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, INVALID_HANDLE_VALUE);
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << errno;
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);

    const std::string fifo = m_folder / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path;
        int error;
    } refused[] = {{m_folder / "missing", ENOENT}, {m_folder.Path(), EISDIR}, {fifo, EINVAL}};
    const int descriptors = testsupport::OpenDescriptorCount();
    for (const auto& r : refused) {
        const HexFileSource::Opening opening = HexFileSource::Open(r.path.c_str());
        EXPECT_EQ(opening.source, nullptr) << r.path;
        EXPECT_EQ(opening.error, r.error) << r.path;
    }
    EXPECT_EQ(testsupport::OpenDescriptorCount(), descriptors);
}

TEST_F(HexFileSourceTest, ReadsASparseFileOfATebibyteNearItsEnd) {
    constexpr HexPos kSize = HexPos{1} << 40;
    const int fd = open(m_path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    if (ftruncate(fd, static_cast<off_t>(kSize)) != 0) {
        const int error = errno;
        close(fd);
        GTEST_SKIP() << "the file system refuses a sparse file of 2^40 bytes (errno " << error << ")";
    }
    const char tail[] = "the last bytes";
    const std::size_t tailLength = sizeof(tail) - 1;
    const HexPos tailAt = kSize - tailLength;
    ASSERT_EQ(pwrite(fd, tail, tailLength, static_cast<off_t>(tailAt)), static_cast<ssize_t>(tailLength));
    close(fd);

    const auto source = OpenSource();
    ASSERT_EQ(source->Size(), kSize);
    // Through the cache and straight from the file: the hole reads as zeros, then the tail.
    for (std::size_t count : {std::size_t{64}, HexFileSource::kDirectRead + 64}) {
        std::vector<BYTE> buffer(count + 100, 0xA5);
        const HexPos pos = kSize - count;
        const ReadResult result = source->Read(pos, buffer.data(), count + 100);
        EXPECT_EQ(result.status, ReadStatus::Complete);
        ASSERT_EQ(result.count, count);
        for (std::size_t i = 0; i < count - tailLength; ++i) ASSERT_EQ(buffer[i], 0) << i;
        EXPECT_EQ(std::string(buffer.begin() + static_cast<std::ptrdiff_t>(count - tailLength),
                              buffer.begin() + static_cast<std::ptrdiff_t>(count)),
                  tail);
    }
    BYTE beyond = 0;
    EXPECT_EQ(source->Read(kSize, &beyond, 1).count, 0u);
}

}  // namespace
