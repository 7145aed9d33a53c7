// The journal of a Cut: its records, written in two alternating slots and flushed before the
// stretch they describe.
#include "CutJournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Files.h"
#include "FileRanges.h"

namespace {

constexpr std::uint64_t kMagic = 0x314C4E524A54434BULL;  // "KCTJRNL1" read as little-endian bytes
constexpr LONGLONG kHeaderSize = 128;                     // a slot's header, its bytes follow

// A record's header as it lies in its slot: thirteen 64-bit numbers, the checksum last.
enum Field { kFieldMagic, kSequence, kStep, kInode, kSizeBefore, kStart, kLength, kStretch, kFrom, kTo, kCount,
             kMovedAfter, kChecksum, kFieldCount };

LONGLONG SlotOffset(std::uint64_t sequence, LONGLONG stretch) {
    return static_cast<LONGLONG>(sequence % 2) * (kHeaderSize + stretch);
}

std::uint64_t RecordChecksum(const std::uint64_t* header, const unsigned char* bytes, LONGLONG count) {
    std::uint64_t sum = JournalChecksum(0, header, kChecksum * sizeof(std::uint64_t));
    return JournalChecksum(sum, bytes, static_cast<std::size_t>(count));
}

void Encode(const JournalRecord& record, std::uint64_t* header) {
    std::memset(header, 0, kHeaderSize);
    header[kFieldMagic] = kMagic;
    header[kSequence] = record.sequence;
    header[kStep] = static_cast<std::uint64_t>(record.step);
    header[kInode] = record.inode;
    header[kSizeBefore] = static_cast<std::uint64_t>(record.sizeBefore);
    header[kStart] = static_cast<std::uint64_t>(record.start);
    header[kLength] = static_cast<std::uint64_t>(record.length);
    header[kStretch] = static_cast<std::uint64_t>(record.stretch);
    header[kFrom] = static_cast<std::uint64_t>(record.from);
    header[kTo] = static_cast<std::uint64_t>(record.to);
    header[kCount] = static_cast<std::uint64_t>(record.count);
    header[kMovedAfter] = static_cast<std::uint64_t>(record.movedAfter);
    header[kChecksum] = RecordChecksum(header, record.bytes.data(), record.count);
}

// The record in the slot at `offset`, when it is whole.
std::optional<JournalRecord> ReadSlot(HANDLE file, LONGLONG offset) {
    std::uint64_t header[kHeaderSize / sizeof(std::uint64_t)];
    if (ReadFileAt(file, header, kHeaderSize, offset) != kHeaderSize || header[kFieldMagic] != kMagic) {
        return std::nullopt;
    }
    JournalRecord record;
    record.sequence = header[kSequence];
    record.step = static_cast<JournalStep>(header[kStep]);
    record.inode = header[kInode];
    record.sizeBefore = static_cast<LONGLONG>(header[kSizeBefore]);
    record.start = static_cast<LONGLONG>(header[kStart]);
    record.length = static_cast<LONGLONG>(header[kLength]);
    record.stretch = static_cast<LONGLONG>(header[kStretch]);
    record.from = static_cast<LONGLONG>(header[kFrom]);
    record.to = static_cast<LONGLONG>(header[kTo]);
    record.count = static_cast<LONGLONG>(header[kCount]);
    record.movedAfter = static_cast<LONGLONG>(header[kMovedAfter]);
    if (record.count < 0 || record.count > record.stretch || record.stretch <= 0 || record.stretch > (1LL << 30)) {
        return std::nullopt;
    }
    record.bytes.resize(static_cast<std::size_t>(record.count));
    if (ReadFileAt(file, record.bytes.data(), record.count, offset + kHeaderSize) != record.count) return std::nullopt;
    if (RecordChecksum(header, record.bytes.data(), record.count) != header[kChecksum]) return std::nullopt;
    return record;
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

CutJournal::~CutJournal() {
    if (IsOpen()) CloseHandle(m_file);
}

bool CutJournal::Create(const std::string& inputPath, HANDLE input, LONGLONG start, LONGLONG length,
                        LONGLONG sizeBefore, LONGLONG stretch) {
    struct stat info;
    if (fstat(input, &info) != 0) return false;
    m_path = CutJournalPath(inputPath);
    m_input = input;
    m_file = CreateFileA(m_path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                         INVALID_HANDLE_VALUE);
    if (!IsOpen()) return false;
    m_last = JournalRecord{};
    m_next = 0;
    m_last.inode = static_cast<std::uint64_t>(info.st_ino);
    m_last.start = start;
    m_last.length = length;
    m_last.stretch = stretch;
    m_last.sizeBefore = sizeBefore;
    // Both slots are reserved at once: a disk too full for them refuses the Cut before the
    // input changes, not in the middle of its move.
    const int reserved = ReserveFileRange(m_file, 0, 2 * (kHeaderSize + stretch));
    if (reserved != 0 && reserved != EOPNOTSUPP) {
        Remove();
        errno = reserved;
        return false;
    }
    JournalRecord record = m_last;
    // The Start record and the new name reach the disk before the first stretch.
    if (Write(record) && FlushFolderOf(m_path.c_str())) return true;
    const int error = errno;
    Remove();
    errno = error;
    return false;
}

bool CutJournal::Continue(const std::string& inputPath, HANDLE input, const JournalRecord& newest) {
    m_path = CutJournalPath(inputPath);
    m_input = input;
    m_file = CreateFileA(m_path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, INVALID_HANDLE_VALUE);
    if (!IsOpen()) return false;
    m_last = newest;
    m_last.bytes.clear();
    m_last.count = 0;
    m_next = newest.sequence + 1;
    return true;
}

bool CutJournal::Write(JournalRecord& record) {
    record.sequence = m_next;
    std::uint64_t header[kHeaderSize / sizeof(std::uint64_t)];
    Encode(record, header);
    const LONGLONG offset = SlotOffset(record.sequence, m_last.stretch);
    if (WriteFileAt(m_file, header, kHeaderSize, offset) != kHeaderSize) return false;
    if (record.count > 0 &&
        WriteFileAt(m_file, record.bytes.data(), record.count, offset + kHeaderSize) != record.count) {
        return false;
    }
    if (!FlushFileData(m_file)) return false;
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
    record.bytes.resize(static_cast<std::size_t>(count));
    const LONGLONG read = ReadFileAt(m_input, record.bytes.data(), count, from);
    if (read != count) {
        if (read >= 0) errno = EIO;
        return false;
    }
    return Write(record);
}

bool CutJournal::Mark(JournalStep step, LONGLONG sizeBefore) {
    JournalRecord record = m_last;
    record.step = step;
    record.sizeBefore = sizeBefore;
    return Write(record);
}

bool CutJournal::Remove() {
    if (IsOpen()) {
        CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
    }
    if (unlink(m_path.c_str()) != 0 && errno != ENOENT) return false;
    return FlushFolderOf(m_path.c_str());
}

std::optional<JournalRecord> ReadNewestJournalRecord(const std::string& journalPath) {
    const int file = open(journalPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) return std::nullopt;
    std::optional<JournalRecord> newest = ReadSlot(file, 0);
    // The second slot lies behind the first one's room, which every record of the journal tells;
    // a torn first slot still holds its header's old or new version, both with the same stretch.
    std::uint64_t header[kHeaderSize / sizeof(std::uint64_t)];
    if (ReadFileAt(file, header, kHeaderSize, 0) == kHeaderSize && header[kFieldMagic] == kMagic &&
        static_cast<LONGLONG>(header[kStretch]) > 0 && static_cast<LONGLONG>(header[kStretch]) <= (1LL << 30)) {
        const std::optional<JournalRecord> second =
            ReadSlot(file, kHeaderSize + static_cast<LONGLONG>(header[kStretch]));
        if (second && (!newest || second->sequence > newest->sequence)) newest = second;
    }
    close(file);
    return newest;
}

bool JournalHoldsARecord(const std::string& journalPath) {
    const int file = open(journalPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) return false;
    std::uint64_t magic = 0;
    const bool held = ReadFileAt(file, &magic, sizeof magic, 0) == static_cast<LONGLONG>(sizeof magic) && magic == kMagic;
    close(file);
    return held;
}
