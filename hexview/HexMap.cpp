// The map of the whole file: slices, their summaries, their colours and the worker (HexMap.h).
#include "HexMap.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "Gaps.h"

namespace hexview {

namespace {

using Wide128 = unsigned __int128;

// Divides a source's bytes into one slice per pixel row, counts the byte values of each slice, and
// turns the counts into a summary and the summary into a colour. The worker thread makes two
// passes: SampleMap gives a quick picture, then ReadSlice counts the slices that sampling did not
// read whole. Results reach other threads through m_picture under m_lock, with m_nVersion raised
// so that a caller can notice a change without copying the picture. The source and the row count
// are replaced only while no worker runs, so Run reads them without the lock.
HexPos RowStart(HexPos nLength, UINT nRows, HexPos nRow) {
    return static_cast<HexPos>(static_cast<Wide128>(nRow) * nLength / nRows);
}

// ceil(a * b / c) in 128 bits (c > 0).
HexPos CeilScaled(Wide128 a, HexPos b, HexPos c) {
    return static_cast<HexPos>((a * b + c - 1) / c);
}

// The colour scale's stops at 0, 1, ..., 8 bits per byte: blue-violet to yellow, each lighter
// than the one before.
constexpr std::array<std::array<int, 3>, 9> kScale{{{68, 1, 84},
                                                     {72, 40, 120},
                                                     {62, 74, 137},
                                                     {49, 104, 142},
                                                     {38, 130, 142},
                                                     {31, 158, 137},
                                                     {53, 183, 121},
                                                     {110, 206, 88},
                                                     {253, 231, 37}}};

}  // namespace

// Each row ends where the next one starts, so the slices leave no gap: 10 bytes over 4 rows give
// [0,2), [2,5), [5,7) and [7,10).
MapSlice SliceOfRow(HexPos nLength, UINT nRows, UINT nRow) {
    if (nLength == 0 || nRows == 0 || nRow >= nRows) return {};
    MapSlice slice{RowStart(nLength, nRows, nRow), RowStart(nLength, nRows, HexPos{nRow} + 1)};
    // With 3 bytes over 10 rows, row 0 comes out as [0,0) and is widened to [0,1). A valid row
    // starts below nLength, so the added byte exists.
    if (slice.end <= slice.first) slice.end = slice.first + 1;
    return slice;
}

UINT FirstRowShowing(HexPos nLength, UINT nRows, HexPos nPos) {
    if (nLength == 0 || nRows == 0) return 0;
    if (nPos >= nLength) return nRows - 1;
    // The smallest r whose slice ends past nPos: floor((r+1)N/H) > p, or floor(rN/H) = p where
    // the slice is widened to one byte.
    const HexPos byEnd = CeilScaled(static_cast<Wide128>(nPos) + 1, nRows, nLength) - 1;
    // Byte 1 of 3 over 10 rows gives byEnd 6 and byStart 4, and row 4 is the first to show it.
    // Byte 15 of 100 over 10 rows gives 1 and 2, so there byEnd decides.
    const HexPos byStart = CeilScaled(nPos, nRows, nLength);
    return static_cast<UINT>(std::min<HexPos>(std::min(byEnd, byStart), nRows - 1));
}

UINT LastRowShowing(HexPos nLength, UINT nRows, HexPos nPos) {
    if (nLength == 0 || nRows == 0) return 0;
    if (nPos >= nLength) return nRows - 1;
    // The largest r with floor(rN/H) <= p: rN < (p+1)H.
    const HexPos row = CeilScaled(static_cast<Wide128>(nPos) + 1, nRows, nLength) - 1;
    // Byte 1 of 3 over 10 rows gives ceil(20 / 3) - 1 = 6, so together with FirstRowShowing rows 4
    // to 6 show it.
    return static_cast<UINT>(std::min<HexPos>(row, nRows - 1));
}

MapSliceInfo SummaryOfCounts(const std::uint64_t* counts, MapSliceInfo::State state, bool unreadable) {
    MapSliceInfo info;
    info.state = state;
    info.unreadable = unreadable;
    std::uint64_t total = 0;
    int values = 0, last = -1;
    for (int value = 0; value < 256; ++value) {
        total += counts[value];
        if (counts[value] != 0) {
            ++values;
            last = value;
        }
    }
    if (values == 1) info.constant = last;
    // When no byte could be counted, the entropy is 0 and constant stays -1, so the slice does not
    // pass for one of a single value.
    info.entropy = total != 0 ? static_cast<float>(Entropy(counts)) : 0.0f;
    return info;
}

std::vector<MapSliceInfo> SampleMap(HexByteSource& source, UINT nRows, const std::atomic<bool>& stop) {
    const HexPos nLength = source.Size();
    std::vector<MapSliceInfo> slices(nRows);
    if (nLength == 0) return slices;
    // The rows share the read budget: 256 rows get 4 reads each, while 2000 rows still get 1
    // although the division gives 0.
    const HexPos nReads = std::max<UINT>(1, kSampleReads / std::max<UINT>(nRows, 1));
    std::vector<BYTE> buffer(kSampleBytes);
    for (UINT row = 0; row < nRows && !stop; ++row) {
        const MapSlice slice = SliceOfRow(nLength, nRows, row);
        // A slice the size of a sample is counted from the one before it when that is the same.
        if (row > 0 && slice == SliceOfRow(nLength, nRows, row - 1) && slices[row - 1].state != MapSliceInfo::State::kUnknown) {
            slices[row] = slices[row - 1];
            continue;
        }
        const HexPos nSliceLength = slice.end - slice.first;
        // At 4 reads per row, a slice of up to 16384 bytes is read whole. That costs no more than
        // sampling, and the exact result spares Run a second read.
        const bool bWhole = nSliceLength <= nReads * kSampleBytes;
        std::array<std::uint64_t, 256> counts{};
        bool bUnreadable = false;
        if (bWhole) {
            std::vector<BYTE> whole(static_cast<std::size_t>(nSliceLength));
            const ReadResult read = source.Read(slice.first, whole.data(), whole.size());
            CountValues(whole.data(), read.count, counts.data());
            bUnreadable = read.count < whole.size();
        } else {
            // Read j of n starts at first + (length - sample) * j / (n - 1): the first at the
            // slice's start, the last ending at its end.
            const HexPos nSpan = nSliceLength - kSampleBytes;
            for (HexPos j = 0; j < nReads && !stop; ++j) {
                // For 100000 bytes and 4 reads the span is 95904, and the reads start at offsets
                // 0, 31968, 63936 and 95904. A single read would divide by zero here, so it takes
                // the middle instead.
                const HexPos at = slice.first + (nReads > 1 ? static_cast<HexPos>(static_cast<Wide128>(nSpan) * j / (nReads - 1))
                                                            : nSpan / 2);
                const ReadResult read = source.Read(at, buffer.data(), kSampleBytes);
                CountValues(buffer.data(), read.count, counts.data());
                if (read.count < kSampleBytes) bUnreadable = true;
            }
        }
        // A stop between the reads leaves the counts partial; leaving before the store keeps this
        // row kUnknown.
        if (stop) break;
        slices[row] = SummaryOfCounts(counts.data(), bWhole ? MapSliceInfo::State::kRead : MapSliceInfo::State::kSampled,
                                      bUnreadable);
    }
    return slices;
}

// Alternates between holes, added to the zero count by their length, and data read in pieces of
// the buffer's size. The buffer must not be empty, or pos would never advance.
MapSliceInfo ReadSlice(HexByteSource& source, const MapSlice& slice, std::vector<BYTE>& buffer,
                       const std::atomic<bool>& stop) {
    constexpr HexPos kSkip = 4096;  // after a failed read, the rest of its page is left out
    std::array<std::uint64_t, 256> counts{};
    bool bUnreadable = false;
    HexPos pos = slice.first;
    while (pos < slice.end) {
        if (stop) return MapSliceInfo{};
        // Clamped on both sides: data - pos cannot wrap below zero, and a hole running past the
        // slice is counted only up to the slice's end.
        const HexPos data = std::min(std::max(source.NextData(pos), pos), slice.end);
        counts[0] += data - pos;
        pos = data;
        if (pos >= slice.end) break;
        HexPos hole = std::min(source.NextHole(pos), slice.end);
        // A hole reported at or before pos would skip the inner loop and leave pos where it is, so
        // up to one buffer is then treated as data.
        if (hole <= pos) hole = std::min<HexPos>(slice.end, pos + buffer.size());
        while (pos < hole) {
            if (stop) return MapSliceInfo{};
            const std::size_t wanted = static_cast<std::size_t>(std::min<HexPos>(hole - pos, buffer.size()));
            const ReadResult read = source.Read(pos, buffer.data(), wanted);
            CountValues(buffer.data(), read.count, counts.data());
            // The bytes delivered before a failure are counted and passed, so the skip below
            // starts from the failing position.
            pos += read.count;
            if (read.count == wanted) continue;
            bUnreadable = true;
            if (read.status != ReadStatus::Failed) {  // the file ended: nothing more to read
                pos = slice.end;
                break;
            }
            // A failure at 5000 resumes at 8192, and one exactly at 8192 resumes at 12288, so the
            // loop moves on even at a page boundary. The skipped bytes enter no count.
            pos = std::min(hole, (pos / kSkip + 1) * kSkip);
        }
    }
    return SummaryOfCounts(counts.data(), MapSliceInfo::State::kRead, bUnreadable);
}

COLORREF MapEntropyColor(double entropy) {
    const double at = std::clamp(entropy, 0.0, 8.0);
    // The cap at 7 keeps low + 1 inside the table; 8.0 becomes stop 7 with share 1, which is
    // exactly the last colour.
    const std::size_t low = std::min<std::size_t>(static_cast<std::size_t>(at), 7);
    const double share = at - static_cast<double>(low);
    int channel[3];
    for (int i = 0; i < 3; ++i) {
        // Entropy 2.5 lies halfway between (62,74,137) and (49,104,142) and rounds to (56,89,140).
        channel[i] = static_cast<int>(std::lround(kScale[low][i] + (kScale[low + 1][i] - kScale[low][i]) * share));
    }
    return RGB(static_cast<BYTE>(channel[0]), static_cast<BYTE>(channel[1]), static_cast<BYTE>(channel[2]));
}

COLORREF MapSliceColor(const MapSliceInfo& info) {
    // Tested first, because a slice with a failed read can still have a constant from the bytes
    // that did arrive.
    if (info.unreadable) return kMapUnreadableColor;
    if (info.constant >= 0) return kMapConstantColor;
    return MapEntropyColor(info.entropy);
}

void HexMapWorker::Start(std::unique_ptr<HexByteSource> source, UINT nRows) {
    Stop();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_picture = Picture{};
        if (source != nullptr && nRows != 0) {
            m_picture.length = source->Size();
            m_picture.rows = nRows;
            m_picture.slices.assign(nRows, MapSliceInfo{});
        }
    }
    ++m_nVersion;
    m_pSource = std::move(source);
    m_nRows = nRows;
    if (m_pSource == nullptr || nRows == 0) return;
    // Stop left this flag set; it must be cleared before the thread starts, or Run would give up
    // at once.
    m_bStop = false;
    m_bDone = false;
    m_thread = std::thread([this] { Run(); });
}

void HexMapWorker::Stop() {
    m_bStop = true;
    // The join must come before the reset, since Run works through a reference to the source. A
    // repeated call finds nothing to join.
    if (m_thread.joinable()) m_thread.join();
    m_pSource.reset();
}

HexMapWorker::Picture HexMapWorker::Snapshot() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_picture;
}

void HexMapWorker::Run() {
    HexByteSource& source = *m_pSource;
    const HexPos nLength = source.Size();
    std::vector<MapSliceInfo> sampled = SampleMap(source, m_nRows, m_bStop);
    if (m_bStop) return;
    bool bComplete = std::all_of(sampled.begin(), sampled.end(),
                                 [](const MapSliceInfo& info) { return info.state == MapSliceInfo::State::kRead; });
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Copied, not moved: the loop below still looks at the sampled states, and does so without
        // the lock.
        m_picture.slices = sampled;
        m_picture.complete = bComplete;
    }
    ++m_nVersion;
    // The rest waits for the processor to be idle: the view and the dialog go first.
    sched_param idle{};
    // Affects this thread only, and Start creates a new one each time, so the next map samples at
    // normal priority again.
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
    std::vector<BYTE> buffer(kRefineBuffer);
    for (UINT row = 0; row < m_nRows && !m_bStop; ++row) {
        if (sampled[row].state == MapSliceInfo::State::kRead) continue;
        const MapSlice slice = SliceOfRow(nLength, m_nRows, row);
        // Runs outside the lock, so Snapshot() waits for a short store and not for disk reads.
        const MapSliceInfo info = ReadSlice(source, slice, buffer, m_bStop);
        if (m_bStop) return;
        // Rows that show the same byte of a tiny file share one count.
        UINT last = row;
        while (last + 1 < m_nRows && SliceOfRow(nLength, m_nRows, last + 1) == slice) ++last;
        std::lock_guard<std::mutex> guard(m_lock);
        // For empty data each row has the same empty slice, so the first pass fills the whole
        // strip.
        for (UINT same = row; same <= last; ++same) m_picture.slices[same] = info;
        row = last;
        ++m_nVersion;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_picture.complete = true;
    }
    ++m_nVersion;
    // Set after the last change, so a caller that sees Running() turn false can still fetch the
    // final picture.
    m_bDone = true;
}

}  // namespace hexview
