// The journal of a Cut: its records, written in two alternating slots and flushed before the
// stretch they describe; and the rules by which a file at a journal's name is believed.
#include "CutJournal.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "Files.h"
#include "FileRanges.h"

namespace {

// The first layout: a 128-byte header of thirteen 64-bit numbers, the checksum last; the second
// slot lies behind the first one's room, which its header tells.
constexpr std::uint64_t kFirstMagic = 0x314C4E524A54434BULL;  // "KCTJRNL1" read as little-endian bytes
constexpr LONGLONG kFirstHeaderSize = 128;
enum FirstField { kF1Magic, kF1Sequence, kF1Step, kF1Inode, kF1SizeBefore, kF1Start, kF1Length, kF1Stretch, kF1From,
                  kF1To, kF1Count, kF1MovedAfter, kF1Checksum };

// The second layout: a 256-byte header of 32 numbers, the checksum last; two slots of one size,
// a multiple of 4 KiB, the file exactly two slots long.
constexpr std::uint64_t kMagic = 0x324C4E524A54434BULL;  // "KCTJRNL2"
constexpr LONGLONG kHeaderSize = 256;
constexpr LONGLONG kSlotUnit = 4096;
enum Field { kFieldMagic, kSequence, kStep, kInode, kIdentityFlags, kBirthSeconds, kBirthNanoseconds, kGeneration,
             kSizeBefore, kStart, kLength, kStretch, kSlotSize, kBlock, kFrom, kTo, kCount, kMovedAfter, kImageFrom,
             kImageCount, kDigestFrom, kDigestCount, kDigest, kSlotOffset, kLastDigest, kChecksum = 31 };
constexpr std::uint64_t kHasBirthTime = 1;
constexpr std::uint64_t kHasGeneration = 2;

// The largest block an image is rounded to.
constexpr LONGLONG kMostBlock = 1LL << 20;

LONGLONG AlignDown(LONGLONG value, LONGLONG unit) { return value - value % unit; }
LONGLONG AlignUp(LONGLONG value, LONGLONG unit) { return AlignDown(value + unit - 1, unit); }

// A long piece's stretch back whose new place begins within a block keeps that block alone.
bool KeepsStartBlockOnly(const JournalRecord& r) {
    return r.step == JournalStep::InsertDown && !InsertKeepsImages(r.length, r.stretch, r.block) && r.to % r.block != 0;
}

LONGLONG ImageFromFor(const JournalRecord& r) {
    if (r.step == JournalStep::InsertEdge || r.step == JournalStep::InsertCut) return r.to;
    if (KeepsStartBlockOnly(r)) return AlignDown(r.to, r.block);
    return r.layout == JournalLayout::First ? r.from : AlignDown(std::min(r.from, r.to), r.block);
}
LONGLONG ImageEndFor(const JournalRecord& r) {
    if (r.layout == JournalLayout::First) return r.from + r.count;
    if (r.step == JournalStep::InsertEdge || r.step == JournalStep::InsertCut) return r.to + r.count;
    if (KeepsStartBlockOnly(r)) return std::min(r.sizeBefore + r.length, AlignDown(r.to, r.block) + r.block);
    // An Insert's stretches lie in the grown file.
    if (IsInsertStep(r.step)) return std::min(r.sizeBefore + r.length, AlignUp(std::max(r.from, r.to) + r.count, r.block));
    // The Moved record's bytes end with the file as cut.
    if (r.step == JournalStep::Moved) return r.to + r.count;
    return std::min(r.sizeBefore, AlignUp(std::max(r.from, r.to) + r.count, r.block));
}

// The room a slot of the second layout needs for a Cut's records.
LONGLONG SlotSizeFor(LONGLONG stretch, LONGLONG length, LONGLONG block) {
    return AlignUp(kHeaderSize + stretch + length + 2 * block, kSlotUnit);
}

// The block that a torn write can garble: the page, or the file system's larger block.
LONGLONG JournalBlock(HANDLE input) {
    const LONGLONG block = FileSystemBlockSize(input);
    if (block <= kSlotUnit || block > kMostBlock || (block & (block - 1)) != 0) return kSlotUnit;
    return block;
}

bool HasStretch(JournalStep step) {
    return step == JournalStep::Forward || step == JournalStep::Back || step == JournalStep::InsertUp ||
           step == JournalStep::InsertDown;
}

// A record holds an image when it has a stretch, or bytes that a write without one changes: the
// range written back over its place (Start), the block that the truncation writes (Moved), the
// block that the piece shares with the bytes around it (InsertEdge). An Insert of a long piece
// keeps no stretch's bytes: its stretches never write over bytes that are nowhere else.
bool HasImage(const JournalRecord& r) {
    if (r.step == JournalStep::InsertUp || r.step == JournalStep::InsertDown) {
        return InsertKeepsImages(r.length, r.stretch, r.block) || KeepsStartBlockOnly(r);
    }
    if (r.step == JournalStep::InsertEdge || r.step == JournalStep::InsertCut) return true;
    if (IsInsertStep(r.step)) return false;
    return HasStretch(r.step) || r.count > 0;
}

// The slot size a record's journal needs.
LONGLONG SlotSizeOf(const JournalRecord& r) {
    if (IsInsertStep(r.step)) return InsertJournalSlotSize(r.length, r.stretch, r.block);
    return SlotSizeFor(r.stretch, r.length, r.block);
}

// The fields of an Insert's record against each other.
bool PlausibleInsert(const JournalRecord& r) {
    constexpr LONGLONG kMostSize = 1LL << 62;
    if (r.layout != JournalLayout::Blocks || r.start < 0 || r.length <= 0 || r.sizeBefore > kMostSize ||
        r.length > kMostSize - r.sizeBefore || r.sizeBefore < r.start) {
        return false;
    }
    if (r.stretch <= 0 || r.stretch > kMostJournalStretch) return false;
    if (r.block < 512 || r.block > kMostBlock || (r.block & (r.block - 1)) != 0) return false;
    const LONGLONG tail = r.sizeBefore - r.start;
    if (r.movedAfter < 0 || r.movedAfter > tail) return false;
    switch (r.step) {
        case JournalStep::InsertUp:
            if (r.count <= 0 || r.count > r.stretch || r.movedAfter < r.count) return false;
            if (r.from != r.start + tail - r.movedAfter || r.to != r.from + r.length) return false;
            break;
        case JournalStep::InsertDown:
            if (r.count <= 0 || r.count > r.stretch || r.movedAfter > tail - r.count) return false;
            if (r.to != r.start + tail - r.movedAfter - r.count || r.from != r.to + r.length) return false;
            break;
        case JournalStep::InsertEdge:
            if (r.movedAfter != tail || r.from != r.to || r.to % r.block != 0 || r.count <= 0 || r.count > r.block ||
                r.to < AlignDown(r.start, r.block) || r.to > r.start + r.length || r.to + r.count > r.sizeBefore + r.length) {
                return false;
            }
            break;
        case JournalStep::InsertCut:
            if (r.movedAfter != 0 || r.from != r.to || r.to != AlignDown(r.sizeBefore, r.block) ||
                r.count != r.sizeBefore - r.to || r.count <= 0) {
                return false;
            }
            break;
        case JournalStep::InsertStart:
        case JournalStep::InsertRange:
            if (r.count != 0 || r.from != 0 || r.to != 0) return false;
            break;
        default:
            return false;
    }
    if (r.digestFrom < 0 || r.digestCount < 0 || r.digestCount > std::max(r.stretch, r.block) ||
        r.digestFrom > r.sizeBefore + r.length - r.digestCount) {
        return false;
    }
    return true;
}

// The fields of a record against each other and against the rules of a Cut, before anything is
// allocated for its image: a record that fails them was not written by a Cut.
bool Plausible(const JournalRecord& r) {
    if (IsInsertStep(r.step)) return PlausibleInsert(r);
    constexpr LONGLONG kMostSize = 1LL << 62;
    if (r.start < 0 || r.length <= 0 || r.sizeBefore > kMostSize || r.sizeBefore - r.start - r.length <= 0) return false;
    const LONGLONG tail = r.sizeBefore - r.start - r.length;
    // A journal is kept for a range shorter than its stretch, which is at most 16 MiB.
    if (r.stretch <= 0 || r.stretch > kMostJournalStretch || r.length >= r.stretch) return false;
    if (r.movedAfter < 0 || r.movedAfter > tail) return false;
    if (r.layout == JournalLayout::First ? r.block != 1
                                         : (r.block < 512 || r.block > kMostBlock || (r.block & (r.block - 1)) != 0)) {
        return false;
    }
    switch (r.step) {
        case JournalStep::Forward:
            if (r.count <= 0 || r.count > r.stretch || r.movedAfter < r.count) return false;
            if (r.to != r.start + r.movedAfter - r.count || r.from != r.to + r.length) return false;
            break;
        case JournalStep::Back:
            if (r.count <= 0 || r.count > r.stretch) return false;
            if (r.from != r.start + r.movedAfter || r.to != r.from + r.length || r.to + r.count > r.sizeBefore) {
                return false;
            }
            break;
        case JournalStep::Start:
        case JournalStep::PutBack:
        case JournalStep::Moved:
            if (r.step == JournalStep::Moved && r.layout == JournalLayout::First) return false;
            if (r.count == 0) break;
            // Only the second layout keeps the bytes of a Start before the range goes back and of
            // the Moved before the truncation; a PutBack has none.
            if (r.layout == JournalLayout::First || r.step == JournalStep::PutBack || r.count < 0 || r.from != r.to) {
                return false;
            }
            if (r.step == JournalStep::Start && (r.to != r.start || r.count > r.length)) return false;
            if (r.step == JournalStep::Moved &&
                (r.to != AlignDown(r.start + tail, r.block) || r.count != r.start + tail - r.to)) {
                return false;
            }
            break;
        default:
            return false;
    }
    if (r.digestFrom < 0 || r.digestCount < 0 || r.digestCount > r.stretch || r.digestFrom > r.sizeBefore - r.digestCount) {
        return false;
    }
    return true;
}

std::uint64_t FirstChecksum(const std::uint64_t* header, const unsigned char* bytes, LONGLONG count) {
    const std::uint64_t sum = JournalChecksum(0, header, kF1Checksum * sizeof(std::uint64_t));
    return JournalChecksum(sum, bytes, static_cast<std::size_t>(count));
}

std::uint64_t BlocksChecksum(const std::uint64_t* header, const unsigned char* bytes, LONGLONG count) {
    const std::uint64_t sum = JournalChecksum(0, header, kChecksum * sizeof(std::uint64_t));
    return JournalChecksum(sum, bytes, static_cast<std::size_t>(count));
}

// The record of the first layout in the slot at `offset`, when it is whole.
std::optional<JournalRecord> ReadFirstSlot(const JournalReader& read, LONGLONG offset, LONGLONG fileSize) {
    std::uint64_t header[kFirstHeaderSize / sizeof(std::uint64_t)];
    if (offset > fileSize - kFirstHeaderSize || read(header, kFirstHeaderSize, offset) != kFirstHeaderSize ||
        header[kF1Magic] != kFirstMagic) {
        return std::nullopt;
    }
    JournalRecord record;
    record.layout = JournalLayout::First;
    record.sequence = header[kF1Sequence];
    record.step = static_cast<JournalStep>(header[kF1Step]);
    record.identity.inode = header[kF1Inode];
    record.sizeBefore = static_cast<LONGLONG>(header[kF1SizeBefore]);
    record.start = static_cast<LONGLONG>(header[kF1Start]);
    record.length = static_cast<LONGLONG>(header[kF1Length]);
    record.stretch = static_cast<LONGLONG>(header[kF1Stretch]);
    record.from = static_cast<LONGLONG>(header[kF1From]);
    record.to = static_cast<LONGLONG>(header[kF1To]);
    record.count = static_cast<LONGLONG>(header[kF1Count]);
    record.movedAfter = static_cast<LONGLONG>(header[kF1MovedAfter]);
    record.block = 1;
    if (!Plausible(record)) return std::nullopt;
    record.imageFrom = HasStretch(record.step) ? record.from : 0;
    if (record.count > fileSize - offset - kFirstHeaderSize) return std::nullopt;
    record.image.resize(static_cast<std::size_t>(record.count));
    if (read(record.image.data(), record.count, offset + kFirstHeaderSize) != record.count) return std::nullopt;
    if (FirstChecksum(header, record.image.data(), record.count) != header[kF1Checksum]) return std::nullopt;
    return record;
}

// The record of the second layout in the slot at `offset`, when it is whole and its own.
std::optional<JournalRecord> ReadBlocksSlot(const JournalReader& read, LONGLONG offset, LONGLONG fileSize) {
    std::uint64_t header[kHeaderSize / sizeof(std::uint64_t)];
    if (offset > fileSize - kHeaderSize || read(header, kHeaderSize, offset) != kHeaderSize ||
        header[kFieldMagic] != kMagic) {
        return std::nullopt;
    }
    JournalRecord record;
    record.layout = JournalLayout::Blocks;
    record.sequence = header[kSequence];
    record.step = static_cast<JournalStep>(header[kStep]);
    record.identity.inode = header[kInode];
    record.identity.hasBirthTime = (header[kIdentityFlags] & kHasBirthTime) != 0;
    record.identity.birthSeconds = static_cast<std::int64_t>(header[kBirthSeconds]);
    record.identity.birthNanoseconds = static_cast<std::uint32_t>(header[kBirthNanoseconds]);
    record.identity.hasGeneration = (header[kIdentityFlags] & kHasGeneration) != 0;
    record.identity.generation = static_cast<std::uint32_t>(header[kGeneration]);
    record.sizeBefore = static_cast<LONGLONG>(header[kSizeBefore]);
    record.start = static_cast<LONGLONG>(header[kStart]);
    record.length = static_cast<LONGLONG>(header[kLength]);
    record.stretch = static_cast<LONGLONG>(header[kStretch]);
    record.block = static_cast<LONGLONG>(header[kBlock]);
    record.from = static_cast<LONGLONG>(header[kFrom]);
    record.to = static_cast<LONGLONG>(header[kTo]);
    record.count = static_cast<LONGLONG>(header[kCount]);
    record.movedAfter = static_cast<LONGLONG>(header[kMovedAfter]);
    record.imageFrom = static_cast<LONGLONG>(header[kImageFrom]);
    record.digestFrom = static_cast<LONGLONG>(header[kDigestFrom]);
    record.digestCount = static_cast<LONGLONG>(header[kDigestCount]);
    record.digest = header[kDigest];
    record.lastDigest = header[kLastDigest];
    const auto slotSize = static_cast<LONGLONG>(header[kSlotSize]);
    const auto imageCount = static_cast<LONGLONG>(header[kImageCount]);
    // The slot is where its record says, of the size the file gives each slot, with room for
    // what the Cut's records need.
    if (static_cast<LONGLONG>(header[kSlotOffset]) != offset || slotSize != fileSize / 2 || fileSize % 2 != 0 ||
        slotSize % kSlotUnit != 0 || !Plausible(record) ||
        slotSize < SlotSizeOf(record) ||
        slotSize > SlotSizeFor(kMostJournalStretch, kMostJournalStretch + 2 * kMostBlock, kMostBlock)) {
        return std::nullopt;
    }
    const LONGLONG expected = HasImage(record) ? ImageEndFor(record) - ImageFromFor(record) : 0;
    if (imageCount != expected || (HasImage(record) ? record.imageFrom != ImageFromFor(record)
                                                    : record.imageFrom != 0) ||
        imageCount > slotSize - kHeaderSize) {
        return std::nullopt;
    }
    record.image.resize(static_cast<std::size_t>(imageCount));
    if (read(record.image.data(), imageCount, offset + kHeaderSize) != imageCount) return std::nullopt;
    if (BlocksChecksum(header, record.image.data(), imageCount) != header[kChecksum]) return std::nullopt;
    return record;
}

bool AllZero(const JournalReader& read, LONGLONG offset, LONGLONG count, LONGLONG fileSize) {
    count = std::min(count, fileSize - offset);
    if (count <= 0) return true;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(count));
    if (read(bytes.data(), count, offset) != count) return false;
    return std::all_of(bytes.begin(), bytes.end(), [](unsigned char b) { return b == 0; });
}

void Newer(std::optional<JournalRecord>& newest, std::optional<JournalRecord> candidate) {
    if (candidate && (!newest || candidate->sequence > newest->sequence)) newest = std::move(candidate);
}

std::string KindOf(mode_t mode) {
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

std::string Distrust(const struct stat& info, uid_t inputOwner) {
    if (!S_ISREG(info.st_mode)) return KindOf(info.st_mode);
    if (info.st_nlink != 1) return "a file with " + std::to_string(info.st_nlink) + " names";
    if (info.st_uid != geteuid() && info.st_uid != 0 && info.st_uid != inputOwner) {
        return "a file of another user, uid " + std::to_string(info.st_uid);
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        return std::string("a file that others may write, mode ") + mode;
    }
    return std::string();
}

}  // namespace

std::uint64_t JournalChecksum(std::uint64_t previous, const void* bytes, std::size_t count) {
    // A multiply-and-fold over 64-bit words: it sees every bit of every byte and runs at several
    // gigabytes a second, so that checking a stretch costs little beside writing it.
    constexpr std::uint64_t kPrime = 0x9E3779B97F4A7C15ULL;
    const auto* p = static_cast<const unsigned char*>(bytes);
    std::uint64_t sum = previous ^ (count * kPrime);
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        sum = (sum ^ word) * kPrime;
        sum ^= sum >> 29;
    }
    for (; i < count; ++i) {
        sum = (sum ^ p[i]) * kPrime;
        sum ^= sum >> 29;
    }
    return sum;
}

std::string CutJournalPath(const std::string& inputPath) { return inputPath + ".kelto-journal"; }

bool IsInsertStep(JournalStep step) {
    return step == JournalStep::InsertStart || step == JournalStep::InsertUp || step == JournalStep::InsertDown ||
           step == JournalStep::InsertEdge || step == JournalStep::InsertRange || step == JournalStep::InsertCut;
}

bool InsertKeepsImages(LONGLONG length, LONGLONG stretch, LONGLONG block) { return length < stretch + 2 * block; }

LONGLONG InsertJournalSlotSize(LONGLONG length, LONGLONG stretch, LONGLONG block) {
    return InsertKeepsImages(length, stretch, block) ? SlotSizeFor(stretch, length, block) : SlotSizeFor(0, 0, block);
}

bool FileIdentity::Names(const FileIdentity& file) const {
    if (inode != file.inode) return false;
    if (hasBirthTime && (!file.hasBirthTime || birthSeconds != file.birthSeconds ||
                         birthNanoseconds != file.birthNanoseconds)) {
        return false;
    }
    return !hasGeneration || (file.hasGeneration && generation == file.generation);
}

FileIdentity IdentityOf(HANDLE file) {
    FileIdentity identity;
    struct stat info;
    if (fstat(file, &info) != 0) return identity;
    identity.inode = static_cast<std::uint64_t>(info.st_ino);
    struct statx extended;
    if (statx(file, "", AT_EMPTY_PATH, STATX_BTIME, &extended) == 0 && (extended.stx_mask & STATX_BTIME) != 0) {
        identity.hasBirthTime = true;
        identity.birthSeconds = extended.stx_btime.tv_sec;
        identity.birthNanoseconds = extended.stx_btime.tv_nsec;
    }
    // The kernel writes an int, whatever the request's declared size.
    int generation = 0;
    if (ioctl(file, FS_IOC_GETVERSION, &generation) == 0) {
        identity.hasGeneration = true;
        identity.generation = static_cast<std::uint32_t>(generation);
    }
    return identity;
}

LONGLONG JournalRecord::WrittenFrom() const {
    if (layout == JournalLayout::First) return to;
    return std::max(imageFrom, AlignDown(to, block));
}

LONGLONG JournalRecord::WrittenEnd() const {
    if (layout == JournalLayout::First) return to + count;
    return std::min(imageFrom + static_cast<LONGLONG>(image.size()), AlignUp(to + count, block));
}

std::vector<unsigned char> JournalRecord::ImageAfter() const {
    if (layout == JournalLayout::First) return std::vector<unsigned char>(Source(), Source() + count);
    std::vector<unsigned char> after = image;
    // A Start or Moved record's bytes stay where they are (from = to).
    if (from != to) std::copy(Source(), Source() + count, after.begin() + (to - imageFrom));
    return std::vector<unsigned char>(after.begin() + (WrittenFrom() - imageFrom),
                                      after.begin() + (WrittenEnd() - imageFrom));
}

JournalFile::JournalFile(JournalFile&& other) noexcept { *this = std::move(other); }

JournalFile& JournalFile::operator=(JournalFile&& other) noexcept {
    if (this != &other) {
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        trust = other.trust;
        path = std::move(other.path);
        reason = std::move(other.reason);
        error = other.error;
        file = std::exchange(other.file, INVALID_HANDLE_VALUE);
    }
    return *this;
}

JournalFile::~JournalFile() {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

std::string JournalFile::Distrust(HANDLE file, uid_t inputOwner) {
    struct stat info;
    if (fstat(file, &info) != 0) return std::strerror(errno);
    return ::Distrust(info, inputOwner);
}

JournalFile JournalFile::Open(const std::string& path, uid_t inputOwner, bool forWriting) {
    JournalFile journal;
    journal.path = path;
    struct stat named;
    if (lstat(path.c_str(), &named) != 0) {
        // Nothing there, or nothing that can be asked about (a name too long, a folder that
        // cannot be searched): the command meets the same when it opens its own file.
        journal.trust = JournalTrust::Missing;
        journal.error = errno == ENOENT ? 0 : errno;
        return journal;
    }
    // Judged by its name first: a FIFO, a device or another user's file is never opened.
    journal.reason = ::Distrust(named, inputOwner);
    if (!journal.reason.empty()) {
        journal.trust = JournalTrust::Untrusted;
        return journal;
    }
    const int fd = open(path.c_str(), (forWriting ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        journal.trust = errno == ELOOP ? JournalTrust::Untrusted : JournalTrust::Failed;
        if (errno == ELOOP) journal.reason = "a symbolic link";
        journal.error = errno;
        return journal;
    }
    struct stat opened;
    if (fstat(fd, &opened) != 0) {
        journal.trust = JournalTrust::Failed;
        journal.error = errno;
        close(fd);
        return journal;
    }
    journal.reason = ::Distrust(opened, inputOwner);
    if (journal.reason.empty() && (opened.st_dev != named.st_dev || opened.st_ino != named.st_ino)) {
        journal.reason = "a file put in its place while it was opened";
    }
    if (!journal.reason.empty()) {
        journal.trust = JournalTrust::Untrusted;
        close(fd);
        return journal;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    journal.trust = JournalTrust::Trusted;
    journal.file = fd;
    return journal;
}

bool JournalFile::Remove() {
    if (file == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return false;
    }
    errno = 0;
    const bool removed = DeleteFileIfStillOpenAs(path.c_str(), file) != FALSE;
    const int error = errno;
    CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
    if (!removed) {
        // Gone already is done; a name that gives another file now keeps it.
        struct stat info;
        if (lstat(path.c_str(), &info) != 0 && errno == ENOENT) return FlushFolderOf(path.c_str());
        errno = error != 0 ? error : EEXIST;
        return false;
    }
    return FlushFolderOf(path.c_str());
}

JournalContents ReadJournalFrom(const JournalReader& read, LONGLONG fileSize) {
    JournalContents contents;
    if (fileSize <= 0) {
        contents.blank = true;
        return contents;
    }
    std::uint64_t magic = 0;
    const bool first = read(&magic, sizeof magic, 0) == static_cast<LONGLONG>(sizeof magic) && magic == kFirstMagic;
    if (first) {
        contents.newest = ReadFirstSlot(read, 0, fileSize);
        // The second slot lies behind the first one's room, which every record of the journal
        // tells; a torn first slot still holds its header's old or new version.
        std::uint64_t header[kFirstHeaderSize / sizeof(std::uint64_t)];
        if (fileSize >= kFirstHeaderSize && read(header, kFirstHeaderSize, 0) == kFirstHeaderSize) {
            const auto stretch = static_cast<LONGLONG>(header[kF1Stretch]);
            if (stretch > 0 && stretch <= kMostJournalStretch) {
                Newer(contents.newest, ReadFirstSlot(read, kFirstHeaderSize + stretch, fileSize));
            }
        }
        return contents;
    }
    Newer(contents.newest, ReadBlocksSlot(read, 0, fileSize));
    if (fileSize % 2 == 0) Newer(contents.newest, ReadBlocksSlot(read, fileSize / 2, fileSize));
    if (!contents.newest) {
        contents.blank = AllZero(read, 0, kHeaderSize, fileSize) &&
                         (fileSize % 2 != 0 || AllZero(read, fileSize / 2, kHeaderSize, fileSize));
    }
    return contents;
}

JournalContents ReadJournal(HANDLE journal) {
    struct stat info;
    if (fstat(journal, &info) != 0) return JournalContents{};
    return ReadJournalFrom([journal](void* buffer, LONGLONG count, LONGLONG offset) {
        return ReadFileAt(journal, buffer, count, offset);
    }, static_cast<LONGLONG>(info.st_size));
}

std::vector<unsigned char> EncodeJournalRecord(const JournalRecord& record) {
    if (record.layout == JournalLayout::First) {
        std::vector<unsigned char> slot(static_cast<std::size_t>(kFirstHeaderSize) + record.image.size(), 0);
        std::uint64_t header[kFirstHeaderSize / sizeof(std::uint64_t)] = {};
        header[kF1Magic] = kFirstMagic;
        header[kF1Sequence] = record.sequence;
        header[kF1Step] = static_cast<std::uint64_t>(record.step);
        header[kF1Inode] = record.identity.inode;
        header[kF1SizeBefore] = static_cast<std::uint64_t>(record.sizeBefore);
        header[kF1Start] = static_cast<std::uint64_t>(record.start);
        header[kF1Length] = static_cast<std::uint64_t>(record.length);
        header[kF1Stretch] = static_cast<std::uint64_t>(record.stretch);
        header[kF1From] = static_cast<std::uint64_t>(record.from);
        header[kF1To] = static_cast<std::uint64_t>(record.to);
        header[kF1Count] = static_cast<std::uint64_t>(record.count);
        header[kF1MovedAfter] = static_cast<std::uint64_t>(record.movedAfter);
        header[kF1Checksum] = FirstChecksum(header, record.image.data(), static_cast<LONGLONG>(record.image.size()));
        std::memcpy(slot.data(), header, sizeof header);
        std::copy(record.image.begin(), record.image.end(), slot.begin() + kFirstHeaderSize);
        return slot;
    }
    std::vector<unsigned char> slot(static_cast<std::size_t>(kHeaderSize) + record.image.size(), 0);
    std::uint64_t header[kHeaderSize / sizeof(std::uint64_t)] = {};
    header[kFieldMagic] = kMagic;
    header[kSequence] = record.sequence;
    header[kStep] = static_cast<std::uint64_t>(record.step);
    header[kInode] = record.identity.inode;
    header[kIdentityFlags] = (record.identity.hasBirthTime ? kHasBirthTime : 0) |
                             (record.identity.hasGeneration ? kHasGeneration : 0);
    header[kBirthSeconds] = static_cast<std::uint64_t>(record.identity.birthSeconds);
    header[kBirthNanoseconds] = record.identity.birthNanoseconds;
    header[kGeneration] = record.identity.generation;
    header[kSizeBefore] = static_cast<std::uint64_t>(record.sizeBefore);
    header[kStart] = static_cast<std::uint64_t>(record.start);
    header[kLength] = static_cast<std::uint64_t>(record.length);
    header[kStretch] = static_cast<std::uint64_t>(record.stretch);
    header[kSlotSize] = static_cast<std::uint64_t>(SlotSizeOf(record));
    header[kBlock] = static_cast<std::uint64_t>(record.block);
    header[kFrom] = static_cast<std::uint64_t>(record.from);
    header[kTo] = static_cast<std::uint64_t>(record.to);
    header[kCount] = static_cast<std::uint64_t>(record.count);
    header[kMovedAfter] = static_cast<std::uint64_t>(record.movedAfter);
    header[kImageFrom] = static_cast<std::uint64_t>(record.imageFrom);
    header[kImageCount] = record.image.size();
    header[kDigestFrom] = static_cast<std::uint64_t>(record.digestFrom);
    header[kDigestCount] = static_cast<std::uint64_t>(record.digestCount);
    header[kDigest] = record.digest;
    header[kLastDigest] = record.lastDigest;
    header[kSlotOffset] = static_cast<std::uint64_t>(record.sequence % 2) * header[kSlotSize];
    header[kChecksum] = BlocksChecksum(header, record.image.data(), static_cast<LONGLONG>(record.image.size()));
    std::memcpy(slot.data(), header, sizeof header);
    std::copy(record.image.begin(), record.image.end(), slot.begin() + kHeaderSize);
    return slot;
}

LONGLONG JournalSlotOffset(const JournalRecord& record, LONGLONG fileSize) {
    if (record.layout == JournalLayout::First) {
        return static_cast<LONGLONG>(record.sequence % 2) * (kFirstHeaderSize + record.stretch);
    }
    return static_cast<LONGLONG>(record.sequence % 2) * (fileSize / 2);
}

CutJournal::~CutJournal() = default;

bool CutJournal::CreateForInsert(const std::string& inputPath, HANDLE input, LONGLONG start, LONGLONG length,
                                 LONGLONG sizeBefore, LONGLONG stretch) {
    return Create(inputPath, input, start, length, sizeBefore, stretch, JournalLayout::Blocks, JournalStep::InsertStart);
}

bool CutJournal::Create(const std::string& inputPath, HANDLE input, LONGLONG start, LONGLONG length,
                        LONGLONG sizeBefore, LONGLONG stretch, JournalLayout layout, JournalStep first) {
    struct stat info;
    if (fstat(input, &info) != 0) return false;
    m_distrusted.clear();
    m_input = input;
    JournalFile journal;
    journal.path = CutJournalPath(inputPath);
    // Exclusively, without following a link, readable by its owner alone: it holds the input's
    // bytes. Locked, as the input is, for the Cut's time.
    const HANDLE fd = CreateNewFile(journal.path.c_str(), 0, 0600);
    if (fd == INVALID_HANDLE_VALUE) return false;
    journal.file = fd;
    journal.trust = JournalTrust::Trusted;
    m_file = std::move(journal);
    // A file system that gives every file the same owner and mode (mounted with umask=000)
    // makes the journal anyone's: the Cut does not keep the input's bytes there.
    m_distrusted = JournalFile::Distrust(fd, info.st_uid);
    if (!m_distrusted.empty()) {
        Remove();
        errno = EPERM;
        return false;
    }
    m_last = JournalRecord{};
    m_next = 0;
    m_last.layout = layout;
    m_last.identity = layout == JournalLayout::First ? FileIdentity{static_cast<std::uint64_t>(info.st_ino)}
                                                     : IdentityOf(input);
    m_last.start = start;
    m_last.length = length;
    m_last.stretch = stretch;
    m_last.sizeBefore = sizeBefore;
    m_last.block = layout == JournalLayout::First ? 1 : JournalBlock(input);
    m_last.step = first;
    m_slotSize = layout == JournalLayout::First ? kFirstHeaderSize + stretch : SlotSizeOf(m_last);
    m_placedFrom = 0;
    m_placedCount = 0;
    // Both slots are reserved at once: a disk too full for them refuses the Cut before the
    // input changes, not in the middle of its move. The file is then exactly two slots long,
    // which tells where the second one lies.
    const int reserved = ReserveFileRange(fd, 0, 2 * m_slotSize);
    if (reserved != 0 && reserved != EOPNOTSUPP) {
        Remove();
        errno = reserved;
        return false;
    }
    JournalRecord record = m_last;
    // The Start record and the new name reach the disk before the first stretch.
    if ((layout == JournalLayout::First || TruncateFile(fd, 2 * m_slotSize)) && Write(record) &&
        FlushFolderOf(m_file.path.c_str())) {
        return true;
    }
    const int error = errno;
    Remove();
    errno = error;
    return false;
}

void CutJournal::Continue(JournalFile&& journal, HANDLE input, const JournalRecord& newest) {
    m_file = std::move(journal);
    m_input = input;
    m_last = newest;
    m_last.image.clear();
    m_last.count = 0;
    m_next = newest.sequence + 1;
    struct stat info;
    const LONGLONG size = fstat(m_file.file, &info) == 0 ? static_cast<LONGLONG>(info.st_size) : 0;
    m_slotSize = newest.layout == JournalLayout::First ? kFirstHeaderSize + newest.stretch : size / 2;
    m_placedFrom = HasStretch(newest.step) ? newest.to : newest.digestFrom;
    m_placedCount = HasStretch(newest.step) ? newest.count : newest.digestCount;
    if (IsInsertStep(newest.step) && HasStretch(newest.step) && !HasImage(newest)) {
        const LONGLONG end = newest.to + newest.count;
        m_placedFrom = std::min(end, AlignUp(newest.to, newest.block));
        m_placedCount = end - m_placedFrom;
    }
}

bool CutJournal::Digest(JournalRecord& record) const {
    record.digestFrom = 0;
    record.digestCount = 0;
    record.digest = 0;
    if (record.layout == JournalLayout::First || m_placedCount <= 0) return true;
    std::vector<unsigned char> placed(static_cast<std::size_t>(m_placedCount));
    const LONGLONG read = ReadFileAt(m_input, placed.data(), m_placedCount, m_placedFrom);
    if (read != m_placedCount) {
        if (read >= 0) errno = EIO;
        return false;
    }
    record.digestFrom = m_placedFrom;
    record.digestCount = m_placedCount;
    record.digest = JournalChecksum(0, placed.data(), placed.size());
    return true;
}

bool CutJournal::Write(JournalRecord& record) {
    record.sequence = m_next;
    const std::vector<unsigned char> slot = EncodeJournalRecord(record);
    const LONGLONG offset = static_cast<LONGLONG>(record.sequence % 2) * m_slotSize;
    const auto size = static_cast<LONGLONG>(slot.size());
    if (WriteFileAt(m_file.file, slot.data(), size, offset) != size) return false;
    if (!FlushFileData(m_file.file)) return false;
    ++m_next;
    return true;
}

bool CutJournal::Record(JournalStep step, LONGLONG from, LONGLONG to, LONGLONG count, LONGLONG movedAfter,
                        LONGLONG sizeBefore) {
    if (count > m_last.stretch) {  // more than a slot holds (the tail grew since the Cut began)
        errno = EFBIG;
        return false;
    }
    JournalRecord record = m_last;
    record.step = step;
    record.from = from;
    record.to = to;
    record.count = count;
    record.movedAfter = movedAfter;
    record.sizeBefore = sizeBefore;
    if (!ReadImage(record) || !Digest(record) || !Write(record)) return false;
    m_placedFrom = to;
    m_placedCount = count;
    return true;
}

bool CutJournal::RecordInsert(JournalRecord record) {
    if (record.count > std::max(m_last.stretch, m_last.block)) {
        errno = EFBIG;
        return false;
    }
    record.layout = m_last.layout;
    record.identity = m_last.identity;
    record.start = m_last.start;
    record.length = m_last.length;
    record.stretch = m_last.stretch;
    record.block = m_last.block;
    record.sizeBefore = m_last.sizeBefore;
    record.image.clear();
    record.imageFrom = 0;
    if (HasImage(record) && !ReadImage(record)) return false;
    if (record.step != JournalStep::InsertRange && !Digest(record)) return false;
    if (!Write(record)) return false;
    if (HasStretch(record.step)) {
        // Without an image, the next stretch's write may tear the block that its end shares with
        // this stretch's start at the new place: the digest begins at the next block.
        const LONGLONG end = record.to + record.count;
        m_placedFrom = HasImage(record) ? record.to : std::min(end, AlignUp(record.to, record.block));
        m_placedCount = end - m_placedFrom;
    }
    return true;
}

bool CutJournal::ReadImage(JournalRecord& record) const {
    record.imageFrom = ImageFromFor(record);
    const LONGLONG imageCount = ImageEndFor(record) - record.imageFrom;
    record.image.resize(static_cast<std::size_t>(imageCount));
    const LONGLONG read = ReadFileAt(m_input, record.image.data(), imageCount, record.imageFrom);
    if (read != imageCount) {
        if (read >= 0) errno = EIO;
        return false;
    }
    return true;
}

bool CutJournal::Mark(JournalStep step, LONGLONG sizeBefore, LONGLONG rangeBack) {
    JournalRecord record = m_last;
    record.step = step;
    record.sizeBefore = sizeBefore;
    record.from = 0;
    record.to = 0;
    record.count = 0;
    record.imageFrom = 0;
    record.image.clear();
    record.movedAfter = step == JournalStep::Moved ? sizeBefore - record.start - record.length : 0;
    if (record.layout == JournalLayout::Blocks) {
        if (step == JournalStep::Start && rangeBack > 0) {
            record.to = record.start;
            record.count = std::min(rangeBack, record.length);
        } else if (step == JournalStep::Moved) {
            const LONGLONG end = sizeBefore - record.length;  // the size once cut
            record.to = AlignDown(end, record.block);
            record.count = end - record.to;
        }
        if (record.count > 0) {
            record.from = record.to;
            if (!ReadImage(record)) return false;
        } else {
            record.to = 0;
        }
    }
    return Digest(record) && Write(record);
}

bool CutJournal::Remove() {
    if (!IsOpen()) return true;
    return m_file.Remove();
}
