// Test support: every change a Cut makes to its files, recorded with its bytes through the file
// layer's observer, and the states a power loss could leave, built from that record: all of
// them at once, byte by byte (PowerLossStates), or a few concrete ones drawn at random, to be
// written out as files (PowerLossDisk).
//
// What the disk may hold after a power loss, file by file: everything up to the file's last
// completed flush; after it, each byte written since may hold any of the values it had since,
// independently of every other byte (so every 4 KiB block at any of its versions, every in-order
// prefix of the writes and every write left out are among these states). A flush that failed
// leaves the pages it was to write marked clean: only bytes written again after it reach the
// disk with the next good flush. A truncation may or may not have reached the disk until the
// next good flush; a collapse is done or not (the state before it was checked already); a new
// output file may be missing until its folder is flushed. With tearing, a 4 KiB block written
// since its file's last good flush may also hold garbage: a write that the power loss tore.
//
// A state loses a byte when the byte is neither at its old place in the input, nor at its new
// place (bytes behind the range: one range length lower), nor, for the range, in the output,
// nor in the journal of a short range: in the image of the newest record whose slot is on the
// disk whole (a record still being written belongs to a stretch not yet begun), read as the
// program reads it.
// As the choices are independent per byte, a byte is lost in some state exactly when each of its
// places may hold something else, which is what the check tests for every byte, after every
// operation.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "CutJournal.h"
#include "FaultPlan.h"
#include "FileRanges.h"
#include "TestFiles.h"

namespace testsupport {

enum class CutFile { Input, Output, OutputFolder, Journal };

struct FileOperation {
    FileStep step;
    CutFile file;
    LONGLONG offset;
    LONGLONG count;
    Bytes bytes;  // Write, CopyRange: the bytes written at `offset`
    int error;
};

inline const char* StepName(FileStep step) {
    switch (step) {
        case FileStep::CopyRange: return "copy_file_range";
        case FileStep::Read: return "read";
        case FileStep::Write: return "write";
        case FileStep::FlushData: return "fdatasync";
        case FileStep::FlushFolder: return "fsync folder";
        case FileStep::Reserve: return "reserve";
        case FileStep::Collapse: return "collapse";
        case FileStep::InsertRange: return "insert range";
        case FileStep::Truncate: return "truncate";
        case FileStep::Create: return "create";
    }
    return "?";
}

inline std::string Describe(const FileOperation& operation) {
    const char* names[] = {"input", "output", "output folder", "journal"};
    std::string text = std::string(StepName(operation.step)) + " " + names[static_cast<int>(operation.file)] + " at " +
                       std::to_string(operation.offset) + ", " + std::to_string(operation.count);
    if (operation.error != 0) text += " failed (" + std::to_string(operation.error) + ")";
    return text;
}

// Records the operations on the input, the output, the output's folder (which is the input's)
// and the input's journal while it lives.
class OperationRecord {
public:
    OperationRecord(std::string input, std::string output)
        : m_input(std::move(input)), m_output(std::move(output)), m_folder(m_output.substr(0, m_output.rfind('/'))) {
        m_previous = SetFileEventHook([this](const FileEvent& event) { OnEvent(event); });
    }
    ~OperationRecord() { SetFileEventHook(m_previous); }

    std::vector<FileOperation> operations;

private:
    void OnEvent(const FileEvent& event) {
        const std::string path = PathOf(event.file);
        CutFile file;
        if (path == m_input) {
            file = CutFile::Input;
        } else if (path == m_output) {
            file = CutFile::Output;
        } else if (path == m_folder) {
            file = CutFile::OutputFolder;
        } else if (path == CutJournalPath(m_input)) {
            file = CutFile::Journal;
        } else {
            return;
        }
        FileOperation operation{event.step, file, event.offset, event.count, {}, event.error};
        if (event.step == FileStep::Write && event.count > 0) {
            const auto* bytes = static_cast<const unsigned char*>(event.bytes);
            operation.bytes.assign(bytes, bytes + event.count);
        }
        if (event.step == FileStep::CopyRange && event.count > 0) {
            operation.bytes.resize(static_cast<std::size_t>(event.count));
            if (pread(event.file, operation.bytes.data(), operation.bytes.size(), event.offset) != event.count) {
                ADD_FAILURE() << "cannot read back a copy_file_range";
            }
        }
        operations.push_back(std::move(operation));
    }

    std::string m_input;
    std::string m_output;
    std::string m_folder;
    FileEventHook m_previous;
};

// Replays a record of the Cut of [start, start + length) out of `original` and tells the bytes
// that some power-loss state after some operation loses.
class PowerLossStates {
public:
    static constexpr std::size_t kPage = 4096;

    // With `tears`, any block written since its file's last flush may also come back as garbage
    // (a write torn by the power loss), in the input, the output and the journal.
    PowerLossStates(const Bytes& original, std::size_t start, std::size_t length, bool tears = false)
        : m_original(original), m_start(start), m_length(length), m_tears(tears) {
        m_input.cache = original;
        m_input.smallest = original.size();
        m_input.pages.resize(PageCount(original.size()));
        m_output.missing = true;
        m_output.pages.clear();
        m_journal.missing = true;
        m_journalHolds.assign(original.size(), 0);
        m_notHeld.assign(original.size(), 1);
        m_lackOld.assign(original.size(), 0);
        m_lackNew.assign(original.size(), 1);
        m_outputLacks.assign(length, 1);
        for (std::size_t page = 0; page < PageCount(original.size()); ++page) LacksOfInputPage(page);
    }

    // Replays the operations; yields one line per operation after which a state loses a byte
    // (the first byte and how many), or nothing.
    std::vector<std::string> Replay(const std::vector<FileOperation>& operations) {
        std::vector<std::string> losses;
        for (std::size_t i = 0; i < operations.size(); ++i) {
            Apply(operations[i]);
            const std::pair<std::size_t, std::size_t> lost = Check();
            if (lost.second > 0) {
                losses.push_back("after operation " + std::to_string(i) + " (" + Describe(operations[i]) + "): " +
                                 std::to_string(lost.second) + " bytes may be lost, the first at address " +
                                 std::to_string(lost.first));
            }
        }
        return losses;
    }

private:
    struct Page {
        std::vector<Bytes> versions;  // the contents the disk may hold; empty: the cache's
        bool dirty = false;           // written since the last flush that ran
    };
    struct FileModel {
        Bytes cache;             // what the file holds now
        std::vector<Page> pages;
        std::size_t smallest = 0;  // the smallest size the disk may hold
        bool missing = false;    // its creation may not be on the disk
    };

    static std::size_t PageCount(std::size_t size) { return (size + kPage - 1) / kPage; }

    // Sets lacks[i] to 1 where a[i] differs from b[i], for n bytes, eight at a time: the bits of
    // each byte of a ^ b are folded into its lowest bit.
    // Not instrumented by the sanitizers: the bounds are those of the page, and the loop runs over
    // every byte the Cut writes.
    __attribute__((no_sanitize("address", "undefined"))) static void MarkDifferent(
        unsigned char* lacks, const unsigned char* a, const unsigned char* b, std::size_t n) {
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t x;
            std::uint64_t y;
            std::uint64_t marks;
            std::memcpy(&x, a + i, 8);
            std::memcpy(&y, b + i, 8);
            x ^= y;
            x |= x >> 4;
            x |= x >> 2;
            x |= x >> 1;
            std::memcpy(&marks, lacks + i, 8);
            marks |= x & 0x0101010101010101ULL;
            std::memcpy(lacks + i, &marks, 8);
        }
        for (; i < n; ++i) lacks[i] |= a[i] != b[i];
    }

    static Bytes PageBytes(const Bytes& cache, std::size_t page) {
        Bytes bytes(kPage);
        const std::size_t from = page * kPage;
        const std::size_t held = from < cache.size() ? std::min(cache.size() - from, kPage) : 0;
        if (held > 0) std::memcpy(bytes.data(), cache.data() + from, held);
        std::memset(bytes.data() + held, 0, kPage - held);
        return bytes;
    }

    FileModel& Model(CutFile file) {
        return file == CutFile::Input ? m_input : file == CutFile::Journal ? m_journal : m_output;
    }

    void Changed(CutFile file, std::size_t page) {
        if (file == CutFile::Journal) {
            m_journalChanged = true;
            return;
        }
        (file == CutFile::Input ? m_changedInput : m_changedOutput).push_back(page);
    }

    // The journal's newest record that the disk surely holds: read as recovery reads it, from
    // the pages that have no other version since the journal's last flush and a size that is on
    // the disk; a slot with a page still pending is no record.
    std::optional<JournalRecord> DurableRecord() const {
        const Bytes& bytes = m_journal.cache;
        if (m_journal.missing || m_journal.smallest != bytes.size()) return std::nullopt;
        const JournalReader read = [this, &bytes](void* buffer, LONGLONG count, LONGLONG offset) -> LONGLONG {
            const auto from = static_cast<std::size_t>(offset);
            if (offset < 0 || count < 0 || from + static_cast<std::size_t>(count) > bytes.size()) return -1;
            for (std::size_t page = from / kPage; page * kPage < from + static_cast<std::size_t>(count); ++page) {
                if (page < m_journal.pages.size() && !m_journal.pages[page].versions.empty()) return -1;
            }
            // A record without an image asks for no bytes, into no buffer.
            if (count > 0) std::memcpy(buffer, bytes.data() + from, static_cast<std::size_t>(count));
            return count;
        };
        return ReadJournalFrom(read, static_cast<LONGLONG>(bytes.size())).newest;
    }

    // The original bytes that the journal's newest durable record holds: its image holds the
    // bytes of every block its stretch reads or writes as they were before it (or the blocks that
    // the range going back or the truncation writes), each a byte at its old place or a byte
    // behind the range at its new place.
    void JournalHoldings() {
        m_journalChanged = false;
        std::vector<unsigned char> holds(m_original.size(), 0);
        const std::optional<JournalRecord> newest = DurableRecord();
        if (newest) {
            for (std::size_t i = 0; i < newest->image.size(); ++i) {
                const std::size_t at = static_cast<std::size_t>(newest->imageFrom) + i;
                const unsigned char value = newest->image[i];
                if (at < m_original.size() && value == m_original[at]) holds[at] = 1;
                if (at >= m_start && at + m_length < m_original.size() && value == m_original[at + m_length]) {
                    holds[at + m_length] = 1;
                }
            }
        }
        if (holds == m_journalHolds) return;
        m_journalHolds = std::move(holds);
        for (std::size_t at = 0; at < m_original.size(); ++at) m_notHeld[at] = !m_journalHolds[at];
        for (std::size_t page = 0; page < PageCount(m_original.size()); ++page) m_changedInput.push_back(page);
        m_checkAll = true;
    }

    void Write(CutFile file, LONGLONG offset, const Bytes& bytes) {
        FileModel& model = Model(file);
        const std::size_t from = static_cast<std::size_t>(offset);
        const std::size_t end = from + bytes.size();
        if (model.cache.size() < end) model.cache.resize(end, 0);
        if (model.pages.size() < PageCount(end)) model.pages.resize(PageCount(end));
        for (std::size_t page = from / kPage; page * kPage < end; ++page) {
            if (model.pages[page].versions.empty()) model.pages[page].versions.push_back(PageBytes(model.cache, page));
        }
        std::copy(bytes.begin(), bytes.end(), model.cache.begin() + static_cast<std::ptrdiff_t>(from));
        for (std::size_t page = from / kPage; page * kPage < end; ++page) {
            Page& state = model.pages[page];
            Bytes now = PageBytes(model.cache, page);
            if (state.versions.back() != now) state.versions.push_back(std::move(now));
            state.dirty = true;
            Changed(file, page);
        }
    }

    void Flush(CutFile file, bool succeeded) {
        FileModel& model = Model(file);
        for (std::size_t page = 0; page < model.pages.size(); ++page) {
            Page& state = model.pages[page];
            if (!state.dirty) continue;
            state.dirty = false;
            if (succeeded) {
                state.versions.clear();
                Changed(file, page);
            }
        }
        if (succeeded && model.smallest != model.cache.size()) {
            model.smallest = model.cache.size();
            m_checkAll = true;
        }
    }

    void Truncate(CutFile file, std::size_t size) {
        FileModel& model = Model(file);
        if (size < model.cache.size() && size % kPage != 0) {
            // The page that holds the new end reads zeros after it from now on.
            Bytes zeros(std::min(model.cache.size(), (size / kPage + 1) * kPage) - size, 0);
            Write(file, static_cast<LONGLONG>(size), zeros);
        }
        model.cache.resize(size, 0);
        model.pages.resize(std::max(model.pages.size(), PageCount(size)));
        model.smallest = std::min(model.smallest, size);
        m_checkAll = true;
    }

    void Collapse(LONGLONG offset, LONGLONG count) {
        ASSERT_EQ(offset % static_cast<LONGLONG>(kPage), 0);
        ASSERT_EQ(count % static_cast<LONGLONG>(kPage), 0);
        const auto from = static_cast<std::ptrdiff_t>(offset);
        const auto length = static_cast<std::ptrdiff_t>(count);
        m_input.cache.erase(m_input.cache.begin() + from, m_input.cache.begin() + from + length);
        const auto firstPage = from / static_cast<std::ptrdiff_t>(kPage);
        const auto pages = length / static_cast<std::ptrdiff_t>(kPage);
        m_input.pages.erase(m_input.pages.begin() + firstPage, m_input.pages.begin() + firstPage + pages);
        m_input.smallest = m_input.smallest > static_cast<std::size_t>(offset + count)
                               ? m_input.smallest - static_cast<std::size_t>(count)
                               : static_cast<std::size_t>(offset);
        for (std::size_t page = 0; page < PageCount(m_original.size()); ++page) Changed(CutFile::Input, page);
        m_checkAll = true;
    }

    void Apply(const FileOperation& operation) {
        const bool ok = operation.error == 0;
        switch (operation.step) {
            case FileStep::Write:
            case FileStep::CopyRange:
                if (!operation.bytes.empty() && operation.file != CutFile::OutputFolder) {
                    Write(operation.file, operation.offset, operation.bytes);
                }
                break;
            case FileStep::FlushData:
                if (operation.file != CutFile::OutputFolder) Flush(operation.file, ok);
                break;
            case FileStep::FlushFolder:
                if (ok && m_output.missing) {
                    m_output.missing = false;
                    m_checkAll = true;
                }
                if (ok && m_journal.missing) {
                    m_journal.missing = false;
                    m_journalChanged = true;
                }
                break;
            case FileStep::Create:
                if (operation.file == CutFile::Output) {
                    m_output = FileModel{};
                    m_output.missing = true;
                    m_checkAll = true;
                } else if (operation.file == CutFile::Journal) {
                    m_journal = FileModel{};
                    m_journal.missing = true;
                    m_journalChanged = true;
                }
                break;
            case FileStep::Truncate:
                if (ok && operation.file != CutFile::OutputFolder) {
                    Truncate(operation.file, static_cast<std::size_t>(operation.offset));
                }
                break;
            case FileStep::Collapse:
                if (ok && operation.file == CutFile::Input) Collapse(operation.offset, operation.count);
                break;
            case FileStep::InsertRange:  // a Cut makes none
                if (ok) ADD_FAILURE() << "an insert range is not replayed for a Cut";
                break;
            case FileStep::Reserve:  // the bytes stay as they are
            case FileStep::Read:
                break;
        }
    }

    // Version `index` of `page` that the disk may hold: from its own list, or the cache's bytes.
    static const unsigned char* VersionOrCache(const FileModel& model, std::size_t page, std::size_t index,
                                               Bytes& scratch) {
        if (page < model.pages.size() && !model.pages[page].versions.empty()) {
            return model.pages[page].versions[index].data();
        }
        if ((page + 1) * kPage <= model.cache.size()) return model.cache.data() + page * kPage;
        scratch = PageBytes(model.cache, page);
        return scratch.data();
    }
    static std::size_t VersionCount(const FileModel& model, std::size_t page) {
        return page < model.pages.size() && !model.pages[page].versions.empty() ? model.pages[page].versions.size() : 1;
    }

    // Whether the bytes of `page` of the input may differ from the original at their place (old),
    // or from the byte one range length behind (new), over the versions the disk may hold.
    void LacksOfInputPage(std::size_t page) {
        const std::size_t from = page * kPage;
        const std::size_t end = std::min(m_original.size(), from + kPage);
        if (from >= end) return;
        unsigned char* old = m_lackOld.data() + from;
        unsigned char* moved = m_lackNew.data() + from;
        std::memset(old, 0, end - from);
        std::memset(moved, 1, end - from);
        // The addresses of the page that are the new place of a byte behind the range.
        const std::size_t newFrom = std::max(from, m_start);
        const std::size_t newEnd = m_original.size() > m_length ? std::min(end, m_original.size() - m_length) : from;
        if (newFrom < newEnd) std::memset(moved + (newFrom - from), 0, newEnd - newFrom);
        Bytes scratch;
        const unsigned char* original = m_original.data();
        for (std::size_t index = 0; index < VersionCount(m_input, page); ++index) {
            const unsigned char* version = VersionOrCache(m_input, page, index, scratch);
            MarkDifferent(old, version, original + from, end - from);
            if (newFrom < newEnd) {
                MarkDifferent(moved + (newFrom - from), version + (newFrom - from), original + newFrom + m_length,
                              newEnd - newFrom);
            }
        }
        // A block written since the last flush may come back from a power loss as garbage.
        if (m_tears && page < m_input.pages.size() && !m_input.pages[page].versions.empty()) {
            std::memset(old, 1, end - from);
            std::memset(moved, 1, end - from);
        }
        // A byte that the journal holds lacks nowhere at its old place.
        for (std::size_t at = from; at < end; ++at) {
            if (m_journalHolds[at]) old[at - from] = 0;
        }
    }

    void LacksOfOutputPage(std::size_t page) {
        const std::size_t from = page * kPage;
        const std::size_t end = std::min(m_length, from + kPage);
        if (from >= end) return;
        unsigned char* lacks = m_outputLacks.data() + from;
        std::memset(lacks, 0, end - from);
        Bytes scratch;
        const unsigned char* range = m_original.data() + m_start;
        for (std::size_t index = 0; index < VersionCount(m_output, page); ++index) {
            const unsigned char* version = VersionOrCache(m_output, page, index, scratch);
            MarkDifferent(lacks, version, range + from, end - from);
        }
        if (m_tears && page < m_output.pages.size() && !m_output.pages[page].versions.empty()) {
            std::memset(lacks, 1, end - from);
        }
    }

    // The count of i in [0, n) where both a[i] and b[i] are set; a null array counts as all set.
    __attribute__((no_sanitize("address", "undefined"))) static std::size_t BothSet(
        const unsigned char* a, const unsigned char* b, std::size_t n) {
        if (!a && !b) return n;
        if (!a || !b) a = b = a ? a : b;
        std::size_t count = 0;
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t x;
            std::uint64_t y;
            std::memcpy(&x, a + i, 8);
            std::memcpy(&y, b + i, 8);
            // Each byte is 0 or 1: the multiplication sums them into the highest byte.
            count += static_cast<std::size_t>(((x & y) * 0x0101010101010101ULL) >> 56);
        }
        for (; i < n; ++i) count += a[i] & b[i];
        return count;
    }

    // Counts the lost bytes among the original's addresses [from, end), and notes the first.
    // A byte is lost where its old place may lack it and its other place (none before the
    // range, the output for the range, the new place behind it) may too; a place past the
    // smallest size the file may have lacks every byte, and an old place there every byte the
    // journal does not hold (recovery writes those back from it).
    void CountLost(std::size_t from, std::size_t end, std::size_t& first, std::size_t& count) const {
        end = std::min(end, m_original.size());
        const std::size_t inputHas = std::min(m_input.smallest, m_input.cache.size());
        const std::size_t outputHas = m_output.missing ? 0 : std::min(m_output.smallest, m_output.cache.size());
        // The places of the bytes [lo, hi) of one part: the old place and the other one, each an
        // array of lacks from the part's first byte on, up to where it lacks everything.
        const auto part = [&](std::size_t lo, std::size_t hi, const unsigned char* other, std::size_t otherOffset,
                              std::size_t otherHas, bool hasOther) {
            lo = std::max(lo, from);
            hi = std::min(hi, end);
            if (lo >= hi) return;
            std::size_t splits[] = {lo, std::clamp(inputHas, lo, hi),
                                    hasOther ? std::clamp(otherHas + otherOffset, lo, hi) : lo, hi};
            std::sort(std::begin(splits), std::end(splits));
            for (std::size_t k = 0; k + 1 < std::size(splits); ++k) {
                const std::size_t a = splits[k];
                const std::size_t b = splits[k + 1];
                if (a >= b) continue;
                const unsigned char* old = a < inputHas ? m_lackOld.data() + a : m_notHeld.data() + a;
                const unsigned char* second = nullptr;
                std::size_t n = b - a;
                if (hasOther && a - otherOffset < otherHas) second = other + (a - otherOffset);
                const std::size_t lost = hasOther ? BothSet(old, second, n) : BothSet(old, old, n);
                if (lost == 0) continue;
                for (std::size_t byte = a; byte < b; ++byte) {
                    const bool oldLacks = !old || old[byte - a];
                    const bool otherLacks = !hasOther || !second || second[byte - a];
                    if (oldLacks && otherLacks) {
                        if (count == 0 || byte < first) first = byte;
                        break;
                    }
                }
                count += lost;
            }
        };
        part(0, m_start, nullptr, 0, 0, false);
        part(m_start, m_start + m_length, m_outputLacks.data(), m_start, outputHas, true);
        part(m_start + m_length, m_original.size(), m_lackNew.data(), m_length, inputHas, true);
    }

    // The first lost byte and the count of lost bytes, over the bytes that the operations since
    // the last check can have changed (all of them after a change of size or of the output's
    // existence).
    std::pair<std::size_t, std::size_t> Check() {
        if (m_journalChanged) JournalHoldings();
        for (std::vector<std::size_t>* changed : {&m_changedInput, &m_changedOutput}) {
            std::sort(changed->begin(), changed->end());
            changed->erase(std::unique(changed->begin(), changed->end()), changed->end());
        }
        for (const std::size_t page : m_changedInput) LacksOfInputPage(page);
        for (const std::size_t page : m_changedOutput) LacksOfOutputPage(page);

        std::size_t first = 0;
        std::size_t count = 0;
        if (m_checkAll) {
            CountLost(0, m_original.size(), first, count);
        } else {
            // The bytes of a changed page, as the bytes at their old place or as the bytes whose
            // new place it is; the range's bytes of changed output pages. Each byte is counted
            // once: the stretches are merged first.
            std::vector<std::pair<std::size_t, std::size_t>> stretches;
            for (const std::size_t page : m_changedInput) {
                stretches.emplace_back(page * kPage, (page + 1) * kPage);
                if ((page + 1) * kPage > m_start) {
                    stretches.emplace_back(std::max(page * kPage, m_start) + m_length, (page + 1) * kPage + m_length);
                }
            }
            for (const std::size_t page : m_changedOutput) {
                if (page * kPage < m_length) {
                    stretches.emplace_back(m_start + page * kPage, m_start + std::min(m_length, (page + 1) * kPage));
                }
            }
            std::sort(stretches.begin(), stretches.end());
            for (std::size_t i = 0; i < stretches.size();) {
                std::size_t end = stretches[i].second;
                std::size_t j = i + 1;
                for (; j < stretches.size() && stretches[j].first <= end; ++j) end = std::max(end, stretches[j].second);
                CountLost(stretches[i].first, end, first, count);
                i = j;
            }
        }
        m_changedInput.clear();
        m_changedOutput.clear();
        m_checkAll = false;
        return {first, count};
    }

    const Bytes& m_original;
    std::size_t m_start;
    std::size_t m_length;
    bool m_tears;
    FileModel m_input;
    FileModel m_output;
    FileModel m_journal;
    std::vector<unsigned char> m_journalHolds;  // per input address: the journal holds the original byte
    std::vector<unsigned char> m_notHeld;       // the opposite: the old place lacks it past the file's end
    bool m_journalChanged = false;
    std::vector<unsigned char> m_lackOld;      // per input address: may differ from the original there
    std::vector<unsigned char> m_lackNew;      // per input address: may differ from the byte one range length behind
    std::vector<unsigned char> m_outputLacks;  // per range byte: the output may not hold it
    std::vector<std::size_t> m_changedInput;
    std::vector<std::size_t> m_changedOutput;
    bool m_checkAll = true;
};

// Concrete states that a power loss after some operation of a record could leave on the disk,
// drawn at random, for the input and its journal, by the same rules as PowerLossStates: each
// file holds what it held at its last good flush; each 4 KiB page written since holds one of
// the versions it had since (a failed flush leaves its pages so until they are written again and
// flushed), or with tearing garbage; the size is one of those it had since its last good flush;
// a journal whose folder was not flushed since its creation may be missing.
class PowerLossDisk {
public:
    static constexpr std::size_t kPage = PowerLossStates::kPage;

    explicit PowerLossDisk(const Bytes& original) {
        m_input.cache = original;
        m_input.sizes = {original.size()};
        m_input.exists = true;
    }

    void Apply(const FileOperation& operation) {
        if (operation.file == CutFile::Output || operation.file == CutFile::OutputFolder) {
            if (operation.step == FileStep::FlushFolder && operation.error == 0) m_journal.mayBeMissing = false;
            return;
        }
        File& file = operation.file == CutFile::Input ? m_input : m_journal;
        const bool ok = operation.error == 0;
        switch (operation.step) {
            case FileStep::Create:
                m_journal = File{};
                m_journal.exists = true;
                m_journal.mayBeMissing = true;
                m_journal.sizes = {0};
                break;
            case FileStep::Write:
            case FileStep::CopyRange:
                if (!operation.bytes.empty()) Write(file, static_cast<std::size_t>(operation.offset), operation.bytes);
                break;
            case FileStep::Truncate:
                if (ok) Resize(file, static_cast<std::size_t>(operation.offset));
                break;
            case FileStep::FlushData:
                for (auto page = file.pages.begin(); page != file.pages.end();) {
                    const bool written = page->second.dirty;
                    page->second.dirty = false;
                    page = ok && written ? file.pages.erase(page) : std::next(page);
                }
                if (ok) {
                    file.sizes = {file.cache.size()};
                    file.longest.clear();
                    file.insert.reset();
                }
                break;
            case FileStep::Collapse:
                if (ok) ADD_FAILURE() << "a collapse is not drawn";
                break;
            case FileStep::InsertRange:
                if (ok) InsertRange(file, static_cast<std::size_t>(operation.offset), static_cast<std::size_t>(operation.count));
                break;
            case FileStep::FlushFolder:  // the input's folder is the output's
            case FileStep::Reserve:
            case FileStep::Read:
                break;
        }
    }

    struct State {
        Bytes input;
        std::optional<Bytes> journal;  // none: missing
        std::vector<std::size_t> tornInput;  // the pages drawn as garbage
        // An insert range not yet flushed, drawn stopped with the gap at `gap`: a hole of
        // `gapLength` bytes there, to be made one when the state is written out.
        std::size_t gap = 0;
        std::size_t gapLength = 0;
        std::vector<std::size_t> tornJournal;

        std::string Describe() const {
            const auto pages = [](const std::vector<std::size_t>& torn) {
                std::string text;
                for (const std::size_t page : torn) text += " " + std::to_string(page * kPage);
                return text.empty() ? std::string(" none") : text;
            };
            std::string text = "input of " + std::to_string(input.size()) + " bytes, torn at" + pages(tornInput);
            if (!journal) return text + "; no journal";
            text += "; journal of " + std::to_string(journal->size()) + " bytes, torn at" + pages(tornJournal);
            const Bytes& bytes = *journal;
            const JournalReader read = [&bytes](void* buffer, LONGLONG count, LONGLONG offset) -> LONGLONG {
                if (offset < 0 || count < 0 || static_cast<std::size_t>(offset + count) > bytes.size()) return -1;
                if (count > 0) std::memcpy(buffer, bytes.data() + offset, static_cast<std::size_t>(count));
                return count;
            };
            const std::optional<JournalRecord> newest = ReadJournalFrom(read, static_cast<LONGLONG>(bytes.size())).newest;
            if (!newest) return text + ", no whole record";
            return text + ", newest record " + std::to_string(newest->sequence) + ": step " +
                   std::to_string(static_cast<int>(newest->step)) + ", from " + std::to_string(newest->from) + " to " +
                   std::to_string(newest->to) + ", " + std::to_string(newest->count) + " bytes, " +
                   std::to_string(newest->movedAfter) + " moved after it";
        }
    };

    // One state; `garbage` is the chance of each page written since its last good flush to be torn.
    State Draw(std::mt19937& random, double garbage) const {
        State state;
        if (m_input.insert) {
            // The file system grows the size first, then shifts the extents one by one from the
            // end down: stopped anywhere, the tail stands above a block boundary from the start
            // address on, the gap below it; or nothing reached the disk.
            const PendingInsert& insert = *m_input.insert;
            const std::size_t boundaries = (insert.sizeBefore - insert.offset) / kPage + 1;
            const std::size_t pick = random() % (boundaries + 2);
            if (pick == boundaries + 1) {
                state.input = insert.before;
                return WithJournal(state, random, garbage);
            }
            const std::size_t gap = pick == boundaries ? insert.sizeBefore : insert.offset + pick * kPage;
            state.input.assign(insert.before.begin(), insert.before.begin() + static_cast<std::ptrdiff_t>(gap));
            state.input.resize(gap + insert.count, 0);
            state.input.insert(state.input.end(), insert.before.begin() + static_cast<std::ptrdiff_t>(gap),
                               insert.before.end());
            state.gap = gap;
            state.gapLength = insert.count;
            return WithJournal(state, random, garbage);
        }
        state.input = Draw(m_input, random, garbage, state.tornInput);
        return WithJournal(state, random, garbage);
    }

private:
    State WithJournal(State& state, std::mt19937& random, double garbage) const {
        if (m_journal.exists && (!m_journal.mayBeMissing || random() % 2 == 0)) {
            state.journal = Draw(m_journal, random, garbage, state.tornJournal);
        }
        return state;
    }

    struct Page {
        std::vector<Bytes> versions;  // since the last good flush, the cache's last
        bool dirty = false;           // written since the last flush that ran
    };
    struct PendingInsert {
        std::size_t offset = 0;
        std::size_t count = 0;
        std::size_t sizeBefore = 0;
        Bytes before;  // the file before it, all on the disk (nothing written since its last flush)
    };
    struct File {
        Bytes cache;
        std::map<std::size_t, Page> pages;  // those that may differ from the cache on the disk
        std::vector<std::size_t> sizes;     // the sizes it had since its last good flush
        Bytes longest;                      // its bytes at the largest of them, when it was cut since
        bool exists = false;
        bool mayBeMissing = false;
        std::optional<PendingInsert> insert;  // an insert range since the last good flush
    };

    // FALLOC_FL_INSERT_RANGE, on a file with nothing written since its last good flush.
    void InsertRange(File& file, std::size_t offset, std::size_t count) {
        if (!file.pages.empty() || file.sizes.size() != 1) {
            ADD_FAILURE() << "an insert range is drawn only on a flushed file";
            return;
        }
        file.insert = PendingInsert{offset, count, file.cache.size(), file.cache};
        file.cache.insert(file.cache.begin() + static_cast<std::ptrdiff_t>(offset), count, 0);
        file.sizes.push_back(file.cache.size());
    }

    static Bytes PageOf(const Bytes& cache, std::size_t page) {
        Bytes bytes(kPage, 0);
        const std::size_t from = page * kPage;
        if (from < cache.size()) {
            std::copy(cache.begin() + static_cast<std::ptrdiff_t>(from),
                      cache.begin() + static_cast<std::ptrdiff_t>(std::min(cache.size(), from + kPage)), bytes.begin());
        }
        return bytes;
    }

    // Changes [from, end) of the cache by `change`, noting each page's versions.
    template <typename Edit>
    static void Change(File& file, std::size_t from, std::size_t end, Edit change) {
        const std::size_t first = from / kPage;
        const std::size_t last = (end + kPage - 1) / kPage;
        for (std::size_t page = first; page < last; ++page) {
            Page& state = file.pages[page];
            if (state.versions.empty()) state.versions.push_back(PageOf(file.cache, page));
        }
        change();
        for (std::size_t page = first; page < last; ++page) {
            Page& state = file.pages[page];
            Bytes now = PageOf(file.cache, page);
            if (state.versions.back() != now) state.versions.push_back(std::move(now));
            state.dirty = true;
        }
    }

    static void Write(File& file, std::size_t offset, const Bytes& bytes) {
        const std::size_t end = offset + bytes.size();
        Change(file, offset, end, [&] {
            if (file.cache.size() < end) file.cache.resize(end, 0);
            std::copy(bytes.begin(), bytes.end(), file.cache.begin() + static_cast<std::ptrdiff_t>(offset));
        });
        if (file.sizes.back() != file.cache.size()) file.sizes.push_back(file.cache.size());
    }

    // A truncation, as PowerLossStates sees one: the page that holds the new end reads zeros after
    // it, a write; the bytes cut off stay for a state in which the size did not reach the disk.
    // An extension writes no page: the new bytes read zeros.
    static void Resize(File& file, std::size_t size) {
        if (size < file.cache.size()) {
            if (file.longest.size() < file.cache.size()) file.longest = file.cache;
            const std::size_t pageEnd = std::min(file.cache.size(), (size + kPage - 1) / kPage * kPage);
            if (size < pageEnd) {
                Change(file, size, pageEnd, [&] { std::fill(file.cache.begin() + static_cast<std::ptrdiff_t>(size),
                                                            file.cache.begin() + static_cast<std::ptrdiff_t>(pageEnd), 0); });
            }
        }
        file.cache.resize(size, 0);
        if (file.sizes.back() != size) file.sizes.push_back(size);
    }

    static Bytes Draw(const File& file, std::mt19937& random, double garbage, std::vector<std::size_t>& torn) {
        const std::size_t size = file.sizes[random() % file.sizes.size()];
        const std::size_t pages = (size + kPage - 1) / kPage;
        Bytes bytes = file.cache;
        bytes.resize(pages * kPage, 0);
        for (std::size_t at = file.cache.size(); at < std::min(size, file.longest.size()); ++at) bytes[at] = file.longest[at];
        std::uniform_real_distribution<double> chance(0, 1);
        for (const auto& [page, state] : file.pages) {
            if (page >= pages) break;
            Bytes version;
            if (chance(random) < garbage) {
                version.resize(kPage);
                for (unsigned char& byte : version) byte = static_cast<unsigned char>(random());
                torn.push_back(page);
            } else {
                version = state.versions[random() % state.versions.size()];
            }
            std::copy(version.begin(), version.end(), bytes.begin() + static_cast<std::ptrdiff_t>(page * kPage));
        }
        bytes.resize(size);
        return bytes;
    }

    File m_input;
    File m_journal;
};

}  // namespace testsupport
