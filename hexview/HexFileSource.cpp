// The file source of the hex view's bytes: pread through a small cache of pages.
#include "HexFileSource.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace hexview {

namespace {

// Every refused opening ends here: the descriptor, if there is one, is closed and the source stays
// empty. The error comes in by value, so close() can't change it through errno.
HexFileSource::Opening Failing(int fd, int error) {
    if (fd >= 0) close(fd);
    HexFileSource::Opening opening;
    opening.error = error;
    return opening;
}

}  // namespace

HexFileSource::Opening HexFileSource::Open(const char* path) {
    return Open(path, [](int fd, void* buffer, std::size_t count, off_t offset) {
        return pread(fd, buffer, count, offset);
    });
}

HexFileSource::Opening HexFileSource::Open(const char* path, ReadFunction read) {
    // O_NONBLOCK keeps a FIFO from blocking the open; such files are refused right after.
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return Failing(-1, errno);
    struct stat info;
    if (fstat(fd, &info) != 0) return Failing(fd, errno);
    if (S_ISDIR(info.st_mode)) return Failing(fd, EISDIR);
    if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) return Failing(fd, EINVAL);
    if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) return Failing(fd, errno);

    HexPos nSize = static_cast<HexPos>(info.st_size);
    if (S_ISBLK(info.st_mode)) {
        std::uint64_t bytes = 0;
        if (ioctl(fd, BLKGETSIZE64, &bytes) != 0) return Failing(fd, errno);
        nSize = bytes;
    }
    Opening opening;
    opening.source.reset(new HexFileSource(fd, nSize, std::move(read)));
    return opening;
}

HexFileSource::HexFileSource(int fd, HexPos nSize, ReadFunction read)
    : m_fd(fd), m_nSize(nSize), m_read(std::move(read)), m_pages(kPageCount) {}

HexFileSource::~HexFileSource() { close(m_fd); }

// The duplicate has its own page cache and lock, so two sources never wait on each other's cache.
// Their descriptors share one file offset, which lseek in NextData and NextHole moves; pread
// neither uses nor changes it. The result is null when no descriptor can be had.
std::unique_ptr<HexByteSource> HexFileSource::OpenAnother() {
    const int fd = fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    return std::unique_ptr<HexByteSource>(new HexFileSource(fd, m_nSize, m_read));
}

// With a hole from 0 to 65536 and data after it, NextData(0) gives 65536. An error other than
// ENXIO gives pos itself, so the place counts as data.
HexPos HexFileSource::NextData(HexPos pos) {
    if (pos >= m_nSize) return m_nSize;
    const off_t at = lseek(m_fd, static_cast<off_t>(pos), SEEK_DATA);
    if (at < 0) return errno == ENXIO ? m_nSize : pos;  // ENXIO: only a hole follows
    return std::min<HexPos>(static_cast<HexPos>(at), m_nSize);
}

HexPos HexFileSource::NextHole(HexPos pos) {
    if (pos >= m_nSize) return m_nSize;
    const off_t at = lseek(m_fd, static_cast<off_t>(pos), SEEK_HOLE);
    if (at < 0) return m_nSize;
    return std::min<HexPos>(std::max<HexPos>(static_cast<HexPos>(at), pos), m_nSize);
}

// Loops because pread may deliver less than asked, and goes round again on EINTR. Callers keep the
// range within m_nSize, so a return of 0 means the file is now shorter. Bytes got before a failure
// stay counted.
ReadResult HexFileSource::ReadDirect(HexPos pos, BYTE* buffer, std::size_t count) const {
    ReadResult result;
    while (result.count < count) {
        const ssize_t got = m_read(m_fd, buffer + result.count, count - result.count,
                                   static_cast<off_t>(pos + result.count));
        if (got > 0) {
            result.count += static_cast<std::size_t>(got);
        } else if (got == 0) {
            result.status = ReadStatus::Shrank;
            break;
        } else if (errno != EINTR) {
            result.status = ReadStatus::Failed;
            result.error = errno;
            break;
        }
    }
    return result;
}

// Finds the page in the cache or reads it over the least recently used one. The caller holds
// m_cacheLock, and the reference serves only until the next PageAt, which may refill the same
// page. The page must start below m_nSize.
HexFileSource::Page& HexFileSource::PageAt(HexPos index, ReadResult& result) {
    ++m_nUses;
    Page* oldest = &m_pages.front();
    for (Page& page : m_pages) {
        if (page.lastUse != 0 && page.index == index) {
            page.lastUse = m_nUses;
            const HexPos start = index * kPageSize;
            result = {static_cast<std::size_t>(std::min<HexPos>(kPageSize, m_nSize - start)),
                      ReadStatus::Complete, 0};
            return page;
        }
        // lastUse 0 marks a page without usable content and sorts below any real use, so such
        // pages are filled first.
        if (page.lastUse < oldest->lastUse) oldest = &page;
    }
    Page& page = *oldest;
    if (!page.bytes) page.bytes.reset(new BYTE[kPageSize]);
    const HexPos start = index * kPageSize;
    result = ReadDirect(start, page.bytes.get(),
                        static_cast<std::size_t>(std::min<HexPos>(kPageSize, m_nSize - start)));
    page.index = index;
    // Only a complete page is kept: a short or failed one is read anew next time, though its bytes
    // still serve this call.
    page.lastUse = result.status == ReadStatus::Complete ? m_nUses : 0;
    return page;
}

ReadResult HexFileSource::Read(HexPos pos, BYTE* buffer, std::size_t count) {
    if (pos >= m_nSize) return {};
    count = static_cast<std::size_t>(std::min<HexPos>(count, m_nSize - pos));
    // A large read goes round the cache and its lock, and so doesn't push out the pages that small
    // reads use.
    if (count >= kDirectRead) return ReadDirect(pos, buffer, count);

    std::lock_guard<std::mutex> lock(m_cacheLock);
    ReadResult result;
    while (result.count < count) {
        const HexPos at = pos + result.count;
        ReadResult pageRead;
        const Page& page = PageAt(at / kPageSize, pageRead);
        // If pages held 4096 bytes, 10 bytes at 4090 would come as 6 from page 0 and 4 from page
        // 1.
        const std::size_t offset = static_cast<std::size_t>(at % kPageSize);
        // The bytes of the page from `offset` on that were read, as many as are still wanted.
        const std::size_t there = pageRead.count > offset ? pageRead.count - offset : 0;
        const std::size_t taken = std::min(there, count - result.count);
        std::memcpy(buffer + result.count, page.bytes.get() + offset, taken);
        result.count += taken;
        // A bad page counts only if it leaves the request short; a read satisfied by the bytes
        // before the fault keeps its status.
        if (pageRead.status != ReadStatus::Complete && result.count < count) {
            result.status = pageRead.status;
            result.error = pageRead.error;
            break;
        }
    }
    return result;
}

}  // namespace hexview
