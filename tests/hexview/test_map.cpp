// The map of the whole file without a display: which bytes each row of the strip stands for,
// from a single byte to a tebibyte; the sampled picture against the one from every byte; holes
// of a sparse file counted unread; the worker; the strip's room in the layout and a click on it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include "Gaps.h"
#include "HexFileSource.h"
#include "HexInput.h"
#include "HexMap.h"
#include "HexMapController.h"
#include "HexViewCases.h"
#include "TestFiles.h"

namespace {

using namespace hexview;
using State = MapSliceInfo::State;

TEST(HexMapSlices, FirstAndLastRowsFromOneByteToATebibyte) {
    // Both ends of a slice are length * row / rows rounded down, the end taken with row + 1. For
    // 2^32 + 7 bytes in 300 rows, 4294967303 / 300 is 14316557.67, so the first row ends at
    // 14316557, and the last starts at 4294967303 * 299 / 300 = 4280650745.32, rounded down to
    // 4280650745. One byte in 300 rows would give empty slices by that rule, so there each row
    // shows the byte again.
    const struct {
        HexPos length;
        UINT rows;
        MapSlice first, last;
    } cases[] = {
        {1, 1, {0, 1}, {0, 1}},
        {1, 300, {0, 1}, {0, 1}},
        {1, 1001, {0, 1}, {0, 1}},
        {(HexPos{1} << 32) + 7, 1, {0, 4294967303}, {0, 4294967303}},
        {(HexPos{1} << 32) + 7, 300, {0, 14316557}, {4280650745, 4294967303}},
        {(HexPos{1} << 32) + 7, 1001, {0, 4290676}, {4290676626, 4294967303}},
        {HexPos{1} << 40, 300, {0, 3665038759}, {1095846589016, HexPos{1} << 40}},
        {HexPos{1} << 40, 1001, {0, 1098413214}, {1098413214561, HexPos{1} << 40}},
    };
    for (const auto& c : cases) {
        const MapSlice first = SliceOfRow(c.length, c.rows, 0);
        const MapSlice last = SliceOfRow(c.length, c.rows, c.rows - 1);
        EXPECT_EQ(first.first, c.first.first) << c.length << " in " << c.rows;
        EXPECT_EQ(first.end, c.first.end) << c.length << " in " << c.rows;
        EXPECT_EQ(last.first, c.last.first) << c.length << " in " << c.rows;
        EXPECT_EQ(last.end, c.last.end) << c.length << " in " << c.rows;
        // The first and last byte are shown on the first and last row.
        EXPECT_EQ(FirstRowShowing(c.length, c.rows, 0), 0u);
        // With more rows than bytes, this is where the two lookups differ: for 1 byte in 300 rows
        // the byte is first shown on row 0 and last on row 299.
        EXPECT_EQ(LastRowShowing(c.length, c.rows, c.length - 1), c.rows - 1);
    }
    // An empty file, a strip without rows and a row past the end each give the default slice
    // instead of dividing by zero or pointing outside the data.
    EXPECT_EQ(SliceOfRow(0, 300, 0), MapSlice{});
    EXPECT_EQ(SliceOfRow(100, 0, 0), MapSlice{});
    EXPECT_EQ(SliceOfRow(100, 10, 10), MapSlice{});
}

TEST(HexMapSlices, RowsCoverEveryByteInOrderAndTheRowsOfAByteAreFoundAgain) {
    // The ranges overlap on purpose, so that fewer bytes than rows, as many, and more are all
    // tried, along with the uneven divisions where rounding could drop or double a byte.
    for (HexPos length = 1; length <= 70; ++length) {
        for (UINT rows = 1; rows <= 40; ++rows) {
            // End of the bytes shown so far. With 3 bytes in 5 rows, rows showing bytes 0, 0, 1,
            // 1, 2 pass: a repeated row leaves this value as it was, and the last row brings it to
            // 3.
            HexPos covered = 0;
            for (UINT row = 0; row < rows; ++row) {
                const MapSlice slice = SliceOfRow(length, rows, row);
                ASSERT_LT(slice.first, slice.end) << length << " " << rows << " " << row;
                // Each row starts where the one before ended, or shows its byte again.
                ASSERT_TRUE(slice.first == covered || (slice.end == covered && slice.end - slice.first == 1))
                    << length << " " << rows << " " << row;
                covered = slice.end;
            }
            ASSERT_EQ(covered, length);
            for (HexPos pos = 0; pos < length; ++pos) {
                // The expected answers come from a plain search through the rows. Starting at rows
                // and 0 lets min and max take over the first match, and if no row showed the byte,
                // first would stay at rows, which is no valid row.
                UINT first = rows, last = 0;
                for (UINT row = 0; row < rows; ++row) {
                    const MapSlice slice = SliceOfRow(length, rows, row);
                    if (slice.first <= pos && pos < slice.end) {
                        first = std::min(first, row);
                        last = std::max(last, row);
                    }
                }
                ASSERT_EQ(FirstRowShowing(length, rows, pos), first) << length << " " << rows << " " << pos;
                ASSERT_EQ(LastRowShowing(length, rows, pos), last) << length << " " << rows << " " << pos;
            }
        }
    }
}

TEST(HexMapSummary, ConstantSlicesAndEntropyFromTheCounts) {
    std::array<std::uint64_t, 256> counts{};
    // One value alone has nothing to tell apart, so its entropy is 0 bits and the slice is named
    // by that value.
    counts[0xFF] = 4096;
    MapSliceInfo info = SummaryOfCounts(counts.data(), State::kRead, false);
    EXPECT_EQ(info.constant, 0xFF);
    EXPECT_EQ(info.entropy, 0.0f);
    EXPECT_EQ(MapSliceColor(info), kMapConstantColor);
    // Two values with 4096 counts each have a probability of one half, which gives 2 * 0.5 *
    // log2(2) = 1 bit per byte. With more than one value present, constant is -1.
    counts[0x00] = 4096;
    info = SummaryOfCounts(counts.data(), State::kRead, false);
    EXPECT_EQ(info.constant, -1);
    EXPECT_FLOAT_EQ(info.entropy, 1.0f);
    // The counts still say 1 bit, but the unreadable mark must win over the entropy when the
    // colour is chosen.
    info.unreadable = true;
    EXPECT_EQ(MapSliceColor(info), kMapUnreadableColor);
    // The scale grows lighter all along, from its dark end to its bright one.
    double previous = -1;
    // 81 steps of a tenth cover 0 to 8 bits, the range of entropy for bytes. Each step must be
    // strictly lighter than the last, so two neighbouring steps may not round to the same colour.
    for (int step = 0; step <= 80; ++step) {
        const COLORREF cr = MapEntropyColor(step / 10.0);
        // Brightness is weighted as the eye sees it, with green counting most, so a change of hue
        // alone does not pass as growing lighter.
        const double luma = 0.2126 * GetRValue(cr) + 0.7152 * GetGValue(cr) + 0.0722 * GetBValue(cr);
        EXPECT_GT(luma, previous) << step / 10.0;
        previous = luma;
    }
    EXPECT_NE(MapEntropyColor(0), MapEntropyColor(8));
}

// Slices whose bytes are evenly spread: random over all 256 values, over 16, over 64, and zeros.
std::vector<BYTE> EvenlySpreadBytes(UINT rows, std::size_t sliceLength) {
    std::vector<BYTE> bytes(rows * sliceLength);
    // The fixed seed gives the same bytes on each run, so the tolerances of the tests meet the
    // same data each time.
    std::mt19937 random(7);
    for (UINT row = 0; row < rows; ++row) {
        // The entropy of evenly spread values is the base 2 logarithm of their number, so these
        // slices come to 8, 4, 0 and 6 bits, repeating every four rows.
        const unsigned spread[] = {256, 16, 1, 64};
        const unsigned values = spread[row % 4];
        for (std::size_t i = 0; i < sliceLength; ++i) {
            // The value counts are powers of two, so the remainder of a 32-bit random number
            // favours none of them.
            bytes[row * sliceLength + i] = values == 1 ? 0 : static_cast<BYTE>(random() % values);
        }
    }
    return bytes;
}

TEST(HexMapPicture, SampledAndReadPicturesAgreeOnEvenlySpreadSlices) {
    constexpr UINT kRows = 32;
    constexpr std::size_t kSlice = 512 * 1024;  // longer than the samples of one slice together
    std::vector<BYTE> bytes = EvenlySpreadBytes(kRows, kSlice);
    HexMemorySource source(bytes.data(), bytes.size());
    // Both ways of reading look at this flag to give up early. It stays false here, so they run to
    // their end.
    const std::atomic<bool> stop{false};
    const std::vector<MapSliceInfo> sampled = SampleMap(source, kRows, stop);
    ASSERT_EQ(sampled.size(), kRows);
    std::vector<BYTE> buffer(kRefineBuffer);
    for (UINT row = 0; row < kRows; ++row) {
        // The length is an exact multiple of the rows, so slice boundaries fall on the boundaries
        // of the generated data: row 5 is bytes 5 * 512 KiB up to 6 * 512 KiB, with one spread
        // throughout.
        const MapSliceInfo read = ReadSlice(source, SliceOfRow(bytes.size(), kRows, row), buffer, stop);
        EXPECT_EQ(sampled[row].state, State::kSampled) << row;
        EXPECT_EQ(read.state, State::kRead) << row;
        // A sample holds fewer bytes than its slice, and entropy estimated from few bytes tends to
        // come out low, hence half a bit of room. The full read below is held to 0.01.
        EXPECT_NEAR(sampled[row].entropy, read.entropy, 0.5) << row;
        EXPECT_EQ(sampled[row].constant, read.constant) << row;
        const double expected[] = {8, 4, 0, 6};
        EXPECT_NEAR(read.entropy, expected[row % 4], 0.01) << row;
    }
}

TEST(HexMapPicture, ASliceNoLongerThanItsSamplesIsReadWhole) {
    std::vector<BYTE> bytes = testsupport::RandomBytes(100000, 3);
    HexMemorySource source(bytes.data(), bytes.size());
    const std::atomic<bool> stop{false};
    const std::vector<MapSliceInfo> sampled = SampleMap(source, 10, stop);
    std::vector<BYTE> buffer(kRefineBuffer);
    // Each slice is 10000 bytes. The sampled result must equal the full read, not just come near
    // it, so a short slice needs no second pass to be exact.
    for (UINT row = 0; row < 10; ++row) {
        EXPECT_EQ(sampled[row], ReadSlice(source, SliceOfRow(bytes.size(), 10, row), buffer, stop)) << row;
    }
    // A stopped sampling leaves the slices unknown.
    const std::atomic<bool> stopped{true};
    for (const MapSliceInfo& info : SampleMap(source, 10, stopped)) EXPECT_EQ(info.state, State::kUnknown);
}

TEST(HexMapPicture, HolesOfASparseFileCountAsZerosUnread) {
    testsupport::TempFolder folder;
    const std::string path = folder / "sparse.bin";
    constexpr HexPos kSize = HexPos{64} << 20;
    const testsupport::Bytes data = testsupport::RandomBytes(1 << 20, 5);
    {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        // Growing the file by truncation writes no data, so a file system that supports holes
        // stores nothing for the 64 MiB until the next line puts 1 MiB at offset 32 MiB.
        ASSERT_EQ(ftruncate(fd, static_cast<off_t>(kSize)), 0);
        ASSERT_EQ(pwrite(fd, data.data(), data.size(), 32 << 20), static_cast<ssize_t>(data.size()));
        close(fd);
    }
    // The bytes the reads ask of the file, through the source and the one it opens.
    std::atomic<HexPos> bytesRead{0};
    // The reader adds to bytesRead by reference, so the counter is declared before both sources
    // and outlives them.
    HexFileSource::Opening opening =
        HexFileSource::Open(path.c_str(), [&](int fd, void* buffer, std::size_t count, off_t offset) {
            const ssize_t got = pread(fd, buffer, count, offset);
            // A failed pread returns -1, which as an unsigned position would add a huge number to
            // the total.
            if (got > 0) bytesRead += static_cast<HexPos>(got);
            return got;
        });
    ASSERT_NE(opening.source, nullptr);
    std::unique_ptr<HexByteSource> own = opening.source->OpenAnother();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->Size(), kSize);
    // The same counts as the bytes themselves, whether the file system keeps the hole or not.
    std::array<std::uint64_t, 256> counts{};
    CountValues(data.data(), data.size(), counts.data());
    // The random data has some zeros of its own, already counted above; the 63 MiB around it are
    // added to them.
    counts[0] += kSize - data.size();
    const MapSliceInfo expected = SummaryOfCounts(counts.data(), State::kRead, false);
    std::vector<BYTE> buffer(kRefineBuffer);
    const std::atomic<bool> stop{false};
    const MapSliceInfo read = ReadSlice(*own, MapSlice{0, kSize}, buffer, stop);
    EXPECT_EQ(read.state, State::kRead);
    EXPECT_FALSE(read.unreadable);
    EXPECT_EQ(read.constant, -1);
    EXPECT_FLOAT_EQ(read.entropy, expected.entropy);
    // A slice in the hole is zeros.
    EXPECT_EQ(ReadSlice(*own, MapSlice{0, 32 << 20}, buffer, stop).constant, 0);
    // Where the file system keeps the hole, it is not read.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // Seeking to the first data from offset 0 lands past 0 if the file system kept the leading
    // hole. One without holes reports 0, and a failed seek gives -1, which is also taken as no
    // holes.
    const bool holes = lseek(fd, 0, SEEK_DATA) > 0;
    close(fd);
    if (holes) {
        // Reading everything would come to 64 MiB for the first slice and 32 MiB for the second.
        // The limit is 3 MiB: the data twice over, and 1 MiB of room.
        EXPECT_LE(bytesRead.load(), 2 * data.size() + (1 << 20));
    } else {
        std::printf("the file system keeps no holes: all of the file was read\n");
    }
}

// A source whose reads fail from a position on.
class FailingFrom : public HexByteSource {
public:
    FailingFrom(HexPos size, HexPos failAt) : m_size(size), m_failAt(failAt) {}
    HexPos Size() const override { return m_size; }
    // Fills with ones up to the failing position or the end, whichever is first. With a size of
    // 1048576 and failures from 786432, reading 8 bytes at 786428 returns 4 bytes together with
    // the failure.
    ReadResult Read(HexPos pos, BYTE* buffer, std::size_t count) override {
        ReadResult result;
        while (result.count < count && pos + result.count < std::min(m_size, m_failAt)) buffer[result.count++] = 1;
        // Stopping short at the end of the data is no failure; stopping short before it is.
        if (result.count < count && pos + result.count < m_size) {
            result.status = ReadStatus::Failed;
            result.error = EIO;
        }
        return result;
    }

private:
    HexPos m_size, m_failAt;
};

TEST(HexMapPicture, UnreadableBytesMarkTheirSlice) {
    // 3 << 18 is three quarters of 1 << 20, exactly where the last of four rows begins, so row 3
    // has no readable byte and rows 0 to 2 are untouched by the failure.
    FailingFrom source(1 << 20, 3 << 18);
    const std::atomic<bool> stop{false};
    std::vector<BYTE> buffer(kRefineBuffer);
    const MapSliceInfo readable = ReadSlice(source, SliceOfRow(1 << 20, 4, 0), buffer, stop);
    EXPECT_FALSE(readable.unreadable);
    EXPECT_EQ(readable.constant, 1);
    const MapSliceInfo failed = ReadSlice(source, SliceOfRow(1 << 20, 4, 3), buffer, stop);
    EXPECT_TRUE(failed.unreadable);
    EXPECT_EQ(MapSliceColor(failed), kMapUnreadableColor);
    EXPECT_TRUE(SampleMap(source, 4, stop)[3].unreadable);
}

// Waits until the worker's picture is complete, up to a safety limit.
HexMapWorker::Picture WaitForComplete(const HexMapWorker& worker) {
    // On a timeout the last picture is returned still incomplete, so callers have to check
    // complete before they rely on the slices.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    HexMapWorker::Picture picture = worker.Snapshot();
    while (!picture.complete && std::chrono::steady_clock::now() < limit) {
        std::this_thread::yield();
        picture = worker.Snapshot();
    }
    return picture;
}

TEST(HexMapWorkerTest, ComputesEveryRowThenStopsAndStartsAgain) {
    constexpr UINT kRows = 16;
    std::vector<BYTE> bytes = EvenlySpreadBytes(kRows, 512 * 1024);
    HexMemorySource source(bytes.data(), bytes.size());
    HexMapWorker worker;
    // The worker takes ownership of a source of its own, which leaves the test free to read
    // through the first one for comparison.
    worker.Start(source.OpenAnother(), kRows);
    const HexMapWorker::Picture picture = WaitForComplete(worker);
    ASSERT_TRUE(picture.complete);
    EXPECT_EQ(picture.rows, kRows);
    EXPECT_EQ(picture.length, bytes.size());
    const std::atomic<bool> stop{false};
    std::vector<BYTE> buffer(kRefineBuffer);
    for (UINT row = 0; row < kRows; ++row) {
        EXPECT_EQ(picture.slices[row], ReadSlice(source, SliceOfRow(bytes.size(), kRows, row), buffer, stop)) << row;
    }
    // Another start forgets the old picture at once; no source leaves it empty.
    const unsigned long long version = worker.Version();
    worker.Start(nullptr, 0);
    EXPECT_GT(worker.Version(), version);
    EXPECT_TRUE(worker.Snapshot().slices.empty());
    EXPECT_FALSE(worker.Running());
}

// A source that answers the samples at once and holds every longer read until it is let go.
class GatedSource : public HexByteSource {
public:
    explicit GatedSource(std::vector<BYTE>& bytes) : m_memory(bytes.data(), bytes.size()) {}
    HexPos Size() const override { return m_memory.Size(); }
    ReadResult Read(HexPos pos, BYTE* buffer, std::size_t count) override {
        // The length of a read tells the two passes apart: samples ask for at most kSampleBytes,
        // the full read of a long slice for more.
        if (count > kSampleBytes) {
            std::unique_lock<std::mutex> lock(m_lock);
            m_held = true;
            m_changed.notify_all();
            // The condition is checked under the lock before waiting, so a read that arrives after
            // Open passes straight through, and a spurious wake-up does not release one early. The
            // lock is let go before the memory is read.
            m_changed.wait(lock, [&] { return m_open; });
        }
        return m_memory.Read(pos, buffer, count);
    }
    // Returns at once if a long read has already arrived, since m_held is never reset; the worker
    // may get there before the test does.
    void WaitUntilHeld() {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock, [&] { return m_held; });
    }
    void Open() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_open = true;
        m_changed.notify_all();
    }

private:
    HexMemorySource m_memory;
    std::mutex m_lock;
    std::condition_variable m_changed;
    // Both are guarded by m_lock and go from false to true once, so neither side can miss the
    // other's signal.
    bool m_held = false, m_open = false;
};

TEST(HexMapWorkerTest, TheSampledPictureComesFirstAndIsIncompleteUntilEverySliceIsRead) {
    constexpr UINT kRows = 8;
    std::vector<BYTE> bytes = EvenlySpreadBytes(kRows, 1 << 20);
    auto gated = std::make_unique<GatedSource>(bytes);
    // The reference is taken before the pointer is moved into the worker, which then owns the
    // source; it is used below while the worker still holds it.
    GatedSource& gate = *gated;
    HexMapWorker worker;
    worker.Start(std::move(gated), kRows);
    gate.WaitUntilHeld();  // the samples are in, the first slice's read waits
    const HexMapWorker::Picture sampled = worker.Snapshot();
    // The checks up to Open are EXPECT rather than ASSERT: an ASSERT that failed would leave the
    // test with the worker's read still waiting at the gate.
    EXPECT_FALSE(sampled.complete);
    EXPECT_TRUE(worker.Running());
    for (UINT row = 0; row < kRows; ++row) {
        EXPECT_EQ(sampled.slices[row].state, State::kSampled) << row;
    }
    gate.Open();
    const HexMapWorker::Picture read = WaitForComplete(worker);
    ASSERT_TRUE(read.complete);
    for (UINT row = 0; row < kRows; ++row) {
        EXPECT_EQ(read.slices[row].state, State::kRead) << row;
        EXPECT_NEAR(read.slices[row].entropy, sampled.slices[row].entropy, 0.5) << row;
    }
}

TEST(HexMapLayout, TheMapTakesItsRoomAtTheRightEdgeAndAClickBringsItsPlaceToTheTop) {
    LayoutInput input = hexcases::MultiLineInput(600, 400, 100000);
    // With the row length fitted to the width, the room taken by the map has to come out of the
    // bytes per row, which the comparison of the two layouts below shows.
    input.bAutoBytesPerRow = true;
    input.nVertBarWidth = 15;
    const LayoutResult without = ComputeLayout(input);
    EXPECT_EQ(without.rcMap.right - without.rcMap.left, 0);
    input.nMapWidth = 32;
    const HexGeometry geometry = HexGeometry::Compute(input);
    const LayoutResult& with = geometry.Result();
    EXPECT_LT(with.layout.nBytesPerRow, without.layout.nBytesPerRow);
    EXPECT_LE(with.layout.rcView.right, with.rcMap.left);
    EXPECT_EQ(with.rcMap.top, with.layout.rcView.top);
    EXPECT_EQ(with.rcMap.bottom, with.layout.rcView.bottom);
    // Of the 32 pixels asked for, the strip itself gets 24.
    EXPECT_EQ(with.rcMap.right - with.rcMap.left, 24);
    // The map stays left of the vertical bar.
    EXPECT_TRUE(with.bVertBar);
    EXPECT_LE(with.rcMap.right, input.rcClient.right - input.nVertBarWidth);

    // One map row for each pixel of the strip's height, so a mouse position less the strip's top
    // is a row number.
    const UINT rows = static_cast<UINT>(with.rcMap.bottom - with.rcMap.top);
    const UINT bytesPerRow = with.layout.nBytesPerRow;
    std::vector<BYTE> bytes(100000);
    HexViewState state;
    state.caret = HexCaret{77, true};
    HexEffects effects;
    const HexViewContext context{geometry, bytes.data(), bytes.size(), true, true, POINT{4, 4}};
    // Each event goes through a newly made chain, so whatever a drag has to remember between
    // events must live in state.
    const auto mouse = [&](HexInput::Kind kind, LONG y, bool button) {
        HexInput input{kind};
        input.point = POINT{with.rcMap.left + 3, y};
        input.leftButton = button;
        effects.clear();
        return HexInputChain().Handle(input, context, state, effects);
    };
    const UINT row = rows / 2;
    ASSERT_TRUE(mouse(HexInput::Kind::kButtonDown, with.rcMap.top + static_cast<LONG>(row), false));
    // The row's first byte is rounded down to the view row that holds it. In a strip 400 pixels
    // high with 16 bytes per row, map row 200 starts at byte 50000, which puts row 3125 at the
    // top.
    EXPECT_EQ(state.scroll.topRow, SliceOfRow(bytes.size(), rows, row).first / bytesPerRow);
    EXPECT_EQ(state.caret.byte, 77u);  // the caret stays
    EXPECT_FALSE(state.HasSelection());
    // A drag above the strip goes to the first row, below it to the last top row.
    ASSERT_TRUE(mouse(HexInput::Kind::kMouseMove, with.rcMap.top - 50, true));
    EXPECT_EQ(state.scroll.topRow, 0u);
    // The pointer is outside the strip here and still scrolls, because the press inside it began a
    // drag that lasts until the button is released.
    ASSERT_TRUE(mouse(HexInput::Kind::kMouseMove, with.rcMap.bottom + 50, true));
    EXPECT_EQ(state.scroll.topRow, geometry.MaxTopRow());
    ASSERT_TRUE(mouse(HexInput::Kind::kButtonUp, with.rcMap.bottom + 50, false));
    EXPECT_FALSE(state.drag.mapDrag);
    // Once the button is up, a move over the strip is the mouse controller's, and changes nothing.
    const HexViewState before = state;
    mouse(HexInput::Kind::kMouseMove, with.rcMap.top, false);
    EXPECT_EQ(state.scroll, before.scroll);
}

}  // namespace
