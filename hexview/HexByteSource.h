// What the hex view reads its bytes from: a read-only source with a size and "read these bytes
// at this 64-bit position into my buffer". The view never holds a pointer into a file's bytes,
// so a file that shrinks or fails to read while it is shown can only make a read come back
// short, never end the program.
//
// Two sources: HexMemorySource over a block in memory (the control's SetData and AttachData),
// and HexFileSource over a file on the disk (HexFileSource.h), which reads with pread through a
// small cache of pages.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "HexTypes.h"

namespace hexview {

// How a read ended.
enum class ReadStatus {
    Complete,  // every byte asked for was read
    Shrank,    // the data ended before the last byte asked for: it is shorter than Size() said
    Failed,    // a read failed (error holds its errno); the bytes from count on are unknown
};

struct ReadResult {
    std::size_t count = 0;  // bytes read into the buffer, from its start
    ReadStatus status = ReadStatus::Complete;
    int error = 0;  // errno of a failed read
};

class HexByteSource {
public:
    virtual ~HexByteSource() = default;

    // The length of the data as the source knows it.
    virtual HexPos Size() const = 0;

    // Reads up to `count` bytes from position `pos` into `buffer`, never past Size(): the bytes
    // asked for beyond Size() are left out and the read is still Complete. Shrank when the data
    // turned out to end before Size() within the bytes asked for.
    virtual ReadResult Read(HexPos pos, BYTE* buffer, std::size_t count) = 0;

    // The bytes as one writable block when the source is one (the memory source), so that typed
    // digits and paste can change them; nullptr otherwise.
    virtual BYTE* WritableBlock() { return nullptr; }

    // Another source over the same bytes, with reads of its own (a worker reads through it while
    // the view paints through this one); nullptr when none can be made.
    virtual std::unique_ptr<HexByteSource> OpenAnother() { return nullptr; }

    // Where the data lies in a sparse file: the first position at or after `pos` that may hold
    // bytes other than zeros (Size() when only a hole follows), and the first position at or
    // after `pos` where a hole begins (Size() when none does). A source that knows no holes
    // answers `pos` and Size().
    virtual HexPos NextData(HexPos pos) { return pos; }
    virtual HexPos NextHole(HexPos) { return Size(); }
};

// A block in memory: owned (a copy made by the source) or borrowed (the caller keeps it valid).
class HexMemorySource : public HexByteSource {
public:
    // Borrows the caller's block.
    HexMemorySource(BYTE* pData, HexPos nLength) : m_pData(pData), m_nLength(nLength) {}
    // A copy of the bytes, owned by the source; throws std::bad_alloc when it cannot be made.
    static std::unique_ptr<HexMemorySource> Copy(const BYTE* pData, HexPos nLength);

    HexPos Size() const override { return m_nLength; }
    ReadResult Read(HexPos pos, BYTE* buffer, std::size_t count) override;
    BYTE* WritableBlock() override { return m_pData; }
    // Borrows the same block: valid while this source is.
    std::unique_ptr<HexByteSource> OpenAnother() override;

private:
    std::unique_ptr<BYTE[]> m_owned;
    BYTE* m_pData;
    HexPos m_nLength;
};

// A long read in pieces, for work that shows its progress and may be stopped (the bytes of a
// copy): the result, and whether it was stopped before the end.
struct PieceRead {
    ReadResult read;
    bool stopped = false;
};

// The size of each piece: large enough that a file source reads it with one pread past its cache.
constexpr std::size_t kReadPiece = std::size_t{1} << 20;

// Reads `count` bytes at `pos` into `buffer` as Read does, in pieces of kReadPiece bytes. Before
// each piece it asks `goOn` (when given) with the bytes read so far; false stops the read there.
// A piece that comes back short (the end of the source, a failure) ends the read with its status.
PieceRead ReadInPieces(HexByteSource& source, HexPos pos, BYTE* buffer, std::size_t count,
                       const std::function<bool(std::size_t done)>& goOn);

}  // namespace hexview
