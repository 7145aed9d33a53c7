// The hex view's bytes read from a file on the disk, as it is now: pread at the position asked
// for, through a small cache of pages, so that painting a screen reads a few KiB however large
// the file is. The file is never mapped: a file that shrinks while it is shown makes a read come
// back short (Shrank), never a fault.
//
// The file is opened read-only with no lock, so that the Copy and Cut can open the same file as
// they would without the view. Its size is taken once, when it is opened: reads never go past
// that size, also when the file has grown since. Whoever wants to see the file as it is now (a
// new size, or bytes changed in place that the cache still holds) opens a new source.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "HexByteSource.h"

namespace hexview {

class HexFileSource : public HexByteSource {
public:
    // What reads the file: pread's arguments and answer (bytes read, 0 at the end of the file,
    // -1 with errno set). The program reads with pread; tests pass one that fails.
    using ReadFunction = std::function<ssize_t(int fd, void* buffer, std::size_t count, off_t offset)>;

    // The result of Open: the source, or the errno of the open or of learning the file's size
    // (EISDIR for a folder, EINVAL for a FIFO or a socket) with no source.
    struct Opening {
        std::unique_ptr<HexFileSource> source;
        int error = 0;
    };

    // Opens the file at `path` read-only. A FIFO does not block the open; it is refused.
    static Opening Open(const char* path);
    static Opening Open(const char* path, ReadFunction read);

    ~HexFileSource() override;
    HexFileSource(const HexFileSource&) = delete;
    HexFileSource& operator=(const HexFileSource&) = delete;

    // The file's size when it was opened (a block device's size for a device).
    HexPos Size() const override { return m_nSize; }

    // Reads as HexByteSource says. A read of a few pages goes through the cache; a larger one
    // (a search's chunk) goes straight to the file and leaves the cache as it was. A read that
    // meets the end of the file before Size() answers Shrank with the bytes before that end; a
    // failed read (EIO and the like) answers Failed with its errno and the bytes read before it.
    // Interrupted and partial reads are continued. Pages are cached only when whole, so a page
    // that was cut short or failed is read again next time.
    // Safe to call from two threads at once (the view paints while a search reads).
    ReadResult Read(HexPos pos, BYTE* buffer, std::size_t count) override;

    // A source over the same open file (a duplicate of its descriptor, so also a file renamed or
    // removed since), with the same size and read function and a cache of its own. The two
    // share the descriptor's offset, which neither uses: they read with pread and ask lseek only
    // for holes.
    std::unique_ptr<HexByteSource> OpenAnother() override;
    // SEEK_DATA and SEEK_HOLE; where the file system knows no holes, all is data.
    HexPos NextData(HexPos pos) override;
    HexPos NextHole(HexPos pos) override;

    // The cache: pages of this many bytes, at most this many of them, the least recently used
    // one given up for a new one. Reads of kDirectRead bytes and more bypass it.
    static constexpr std::size_t kPageSize = 4096;
    static constexpr std::size_t kPageCount = 32;
    static constexpr std::size_t kDirectRead = kPageSize * kPageCount / 4;

private:
    HexFileSource(int fd, HexPos nSize, ReadFunction read);

    struct Page {
        HexPos index = 0;                // the page's position / kPageSize
        unsigned long long lastUse = 0;  // 0: the slot holds no page
        std::unique_ptr<BYTE[]> bytes;
    };

    // Reads `count` bytes at `pos` (all before m_nSize) straight from the file.
    ReadResult ReadDirect(HexPos pos, BYTE* buffer, std::size_t count) const;
    // The slot that holds the page with this index, read in first when it is not there (in the
    // least recently used slot). The result tells how many of the page's bytes are there and, when
    // not all of them, why; the slot then holds no page.
    Page& PageAt(HexPos index, ReadResult& result);

    int m_fd;
    HexPos m_nSize;
    ReadFunction m_read;
    std::mutex m_cacheLock;
    std::vector<Page> m_pages;
    unsigned long long m_nUses = 0;
};

}  // namespace hexview
