// The map of the whole file beside the hex view, without a display: which bytes each pixel row
// of the strip stands for, what a row's bytes are like (their entropy, one constant value, or
// bytes that could not be read), the colours that say so, and the worker that finds it out.
//
// Row r of a strip of H rows over N bytes stands for the slice [floor(rN/H), floor((r+1)N/H)).
// When the file has fewer bytes than the strip has rows, that slice may be empty: the row then
// shows the one byte at floor(rN/H), so several rows show the same byte and every row shows one.
// The products are taken in 128 bits, so no length wraps.
//
// The worker reads through a byte source of its own: first a fixed number of small samples
// spread over the slices (kSampleReads reads of at most kSampleBytes), so that the first picture
// of a large file in the page cache, or of a sparse one, is there at once; then every slice
// whole, one after the other at the lowest priority, the holes of a sparse file counted as zeros
// without reading them, through one buffer of kRefineBuffer bytes. A sampled slice's picture is
// provisional: the refined one replaces it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "HexByteSource.h"

namespace hexview {

// The bytes one row of the strip stands for: [first, end).
struct MapSlice {
    HexPos first = 0;
    HexPos end = 0;
    bool operator==(const MapSlice& other) const { return first == other.first && end == other.end; }
};

// Row nRow of nRows over nLength bytes (see the header comment); an empty slice without bytes or
// rows, or for a row past the last.
MapSlice SliceOfRow(HexPos nLength, UINT nRows, UINT nRow);
// The rows that show the byte at nPos: the first and the last (both nRows - 1 for a position at
// or past the end). Without bytes or rows, 0.
UINT FirstRowShowing(HexPos nLength, UINT nRows, HexPos nPos);
UINT LastRowShowing(HexPos nLength, UINT nRows, HexPos nPos);

// What is known of one slice's bytes.
struct MapSliceInfo {
    enum class State : BYTE {
        kUnknown,  // nothing read yet
        kSampled,  // from samples: provisional
        kRead,     // every byte counted
    };
    State state = State::kUnknown;
    bool unreadable = false;  // a read of its bytes failed, or the file ended before them
    int constant = -1;        // the one value every counted byte has, or -1
    float entropy = 0;        // bits per byte, 0 to 8, of the counted bytes

    bool operator==(const MapSliceInfo& other) const {
        return state == other.state && unreadable == other.unreadable && constant == other.constant &&
               entropy == other.entropy;
    }
};

// The summary of 256 byte-value counts.
MapSliceInfo SummaryOfCounts(const std::uint64_t* counts, MapSliceInfo::State state, bool unreadable);

constexpr UINT kSampleReads = 1024;
constexpr std::size_t kSampleBytes = 4096;
constexpr std::size_t kRefineBuffer = std::size_t{1} << 20;

// The sampled picture of every slice: max(1, kSampleReads / nRows) reads of kSampleBytes spread
// evenly over each slice (a slice not longer than those reads together is read whole, and is
// then kRead). `stop` is looked at before each read; a stopped picture leaves the rest kUnknown.
std::vector<MapSliceInfo> SampleMap(HexByteSource& source, UINT nRows, const std::atomic<bool>& stop);
// Every byte of one slice counted through `buffer` (kRefineBuffer bytes); holes count as zeros
// unread. A stopped count answers kUnknown.
MapSliceInfo ReadSlice(HexByteSource& source, const MapSlice& slice, std::vector<BYTE>& buffer,
                       const std::atomic<bool>& stop);

// The colour of a slice: constant slices in kMapConstantColor, unreadable ones in
// kMapUnreadableColor, the others on a perceptual sequential scale from dark blue-violet at 0
// bits per byte through teal to bright yellow at 8, whose lightness rises all along, so it reads
// the same without hue and on a light or a dark background. kUnknown slices are not drawn.
COLORREF MapEntropyColor(double entropy);
COLORREF MapSliceColor(const MapSliceInfo& info);
constexpr COLORREF kMapConstantColor = RGB(160, 160, 160);
constexpr COLORREF kMapUnreadableColor = RGB(200, 30, 120);

// The map of one source: a worker thread that computes it, and what it found so far.
class HexMapWorker {
public:
    HexMapWorker() = default;
    HexMapWorker(const HexMapWorker&) = delete;
    HexMapWorker& operator=(const HexMapWorker&) = delete;
    ~HexMapWorker() { Stop(); }

    // Starts computing the map of nRows rows over `source`, stopping the one before; nullptr or
    // no rows leaves it stopped and empty.
    void Start(std::unique_ptr<HexByteSource> source, UINT nRows);
    // Stops the worker within one read and waits for it; the picture stays as it was.
    void Stop();

    struct Picture {
        HexPos length = 0;
        UINT rows = 0;
        std::vector<MapSliceInfo> slices;
        bool complete = false;  // every slice read
    };
    Picture Snapshot() const;
    // Rises each time the picture changes.
    unsigned long long Version() const { return m_nVersion; }
    bool Running() const { return m_thread.joinable() && !m_bDone; }
    UINT Rows() const { return m_nRows; }

private:
    void Run();

    std::unique_ptr<HexByteSource> m_pSource;
    UINT m_nRows = 0;
    std::thread m_thread;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bDone{false};
    std::atomic<unsigned long long> m_nVersion{0};
    mutable std::mutex m_lock;
    Picture m_picture;
};

}  // namespace hexview
