// The Cut when something fails in the middle of its work: failures made at chosen calls of the
// file layer, on real files, and what the input, the output and the messages say afterwards.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "CutJournal.h"
#include "ExtractFixture.h"
#include "FaultPlan.h"
#include "FileRanges.h"
#include "Resource.h"

namespace {

using namespace testsupport;

class CutFaults : public ExtractFixture {
protected:
    std::string In() const { return folder / "in.bin"; }
    std::string Out() const { return folder / "out.bin"; }

    // Cuts [start, start + length) out of in.bin into out.bin, a new file.
    ExtractOutcome Cut(std::size_t start, std::size_t length) {
        unlink(Out().c_str());
        FillInToOut(kModeCut, start, length);
        const ExtractOutcome outcome = ExtractRange(request);
        told = outcome.messages;
        EXPECT_TRUE(boxes.shown.empty()) << "the engine showed a message box itself";
        EXPECT_EQ(waitCursor.depth, 0);
        return outcome;
    }

    const ExtractMessage& Message(std::size_t index) const { return told.at(index); }

    // The text of string `id` with "%1", "%2", ... replaced.
    static std::string Text(UINT id, const std::vector<std::string>& values) {
        std::string text;
        AfxLoadString(id, text);
        for (std::size_t i = values.size(); i-- > 0;) {
            const std::string mark = "%" + std::to_string(i + 1);
            for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + values[i].size())) {
                text.replace(at, mark.size(), values[i]);
            }
        }
        return text;
    }

    void AppendToInput(const Bytes& bytes) {
        const int other = open(In().c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(other, 0);
        ASSERT_EQ(write(other, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        close(other);
    }
};

TEST_F(CutFaults, TheCopyTellsAFailedReadFromAFailedWriteWhateverTheKernelCopySaid) {
    // Three pieces and a bit of the read/write buffer, from an odd start.
    const std::size_t start = 12345;
    const std::size_t length = (3u << 20) + 4321;
    const struct {
        const char* what;
        std::function<void(FaultPlan&, const std::string& in, const std::string& out)> plan;
        Ids messages;
        ExtractFile file;
        int error;
    } cases[] = {
        {"no kernel copy between these files",
         [](FaultPlan& p, auto&, auto& out) { p.FailFrom(FileStep::CopyRange, out, 1, EXDEV); },
         {115}, ExtractFile::None, 0},
        {"kernel copy not offered",
         [](FaultPlan& p, auto&, auto& out) { p.FailFrom(FileStep::CopyRange, out, 1, ENOSYS); },
         {115}, ExtractFile::None, 0},
        {"a kernel copy fails once, read/write redo the piece",
         [](FaultPlan& p, auto&, auto& out) { p.Fail(FileStep::CopyRange, out, 1, 1, EIO); },
         {115}, ExtractFile::None, 0},
        {"the input cannot be read",
         [](FaultPlan& p, auto& in, auto& out) {
             p.FailFrom(FileStep::CopyRange, out, 1, EIO).Fail(FileStep::Read, in, 1, 1, EIO);
         },
         {113}, ExtractFile::Input, EIO},
        {"the output cannot be written",
         [](FaultPlan& p, auto&, auto& out) {
             p.FailFrom(FileStep::CopyRange, out, 1, ENOSPC).Fail(FileStep::Write, out, 1, 1, ENOSPC);
         },
         {116}, ExtractFile::Output, ENOSPC},
        {"the input fails after read/write took over",
         [](FaultPlan& p, auto& in, auto& out) {
             p.FailFrom(FileStep::CopyRange, out, 1, EINVAL).Fail(FileStep::Read, in, 3, 3, EIO);
         },
         {113}, ExtractFile::Input, EIO},
    };
    for (const auto& c : cases) {
        MakeInput(start + length + 99);
        FaultPlan plan;
        c.plan(plan, In(), Out());
        const ExtractOutcome outcome =
            Run("in.bin", "out.bin", kModeCopy, std::to_string(start), std::to_string(length), kEndOffset);
        EXPECT_EQ(ExtractFixture::MessageIds(), c.messages) << c.what;  // shown as message boxes
        EXPECT_EQ(outcome.failedFile, c.file) << c.what;
        EXPECT_EQ(outcome.systemError, c.error) << c.what;
        const Bytes copied = ReadBytes(Out());
        if (c.messages == Ids{115}) {
            EXPECT_EQ(copied, Slice(original, start, length)) << c.what;
        } else {
            // What was written is the range's beginning, never bytes that were not read.
            EXPECT_EQ(copied, Slice(original, start, copied.size())) << c.what;
        }
        EXPECT_EQ(ReadBytes(In()), original) << c.what;
    }
}

// The move in place: a range that is no multiple of the block size, a tail of three pieces.
constexpr std::size_t kSize = (3u << 20) + 777;
constexpr std::size_t kStart = 1000;
constexpr std::size_t kLength = 300000;
constexpr std::size_t kTail = kSize - kStart - kLength;

enum class Left { Original, Cut };

TEST_F(CutFaults, EachFailureLeavesTheInputWholeOrCutAndSaysWhich) {
    const struct {
        const char* what;
        std::function<void(FaultPlan&, const std::string& in, const std::string& out)> plan;
        Ids messages;
        ExtractResult result;
        ExtractFile file;
        int error;
        Left left;
    } cases[] = {
        {"the output's flush",
         [](FaultPlan& p, auto&, auto& out) { p.Fail(FileStep::FlushData, out, 1, 1, EIO); },
         {116}, ExtractResult::Failed, ExtractFile::Output, EIO, Left::Original},
        {"the output folder's flush",
         [this](FaultPlan& p, auto&, auto&) { p.FailFrom(FileStep::FlushFolder, folder.Path(), 1, EIO); },
         {116}, ExtractResult::Failed, ExtractFile::Output, EIO, Left::Original},
        {"the reservation, disk full",
         [](FaultPlan& p, auto& in, auto&) { p.Fail(FileStep::Reserve, in, 1, 1, ENOSPC); },
         {119}, ExtractResult::Failed, ExtractFile::Input, ENOSPC, Left::Original},
        {"the reservation, not offered",
         [](FaultPlan& p, auto& in, auto&) { p.Fail(FileStep::Reserve, in, 1, 1, EOPNOTSUPP); },
         {118}, ExtractResult::Succeeded, ExtractFile::None, 0, Left::Cut},
        {"the first piece of the move",
         [](FaultPlan& p, auto& in, auto&) { p.Fail(FileStep::Write, in, 1, 1, EIO); },
         {113, 128}, ExtractResult::Restored, ExtractFile::Input, EIO, Left::Original},
        {"the second piece, disk full",
         [](FaultPlan& p, auto& in, auto&) { p.Fail(FileStep::Write, in, 2, 2, ENOSPC); },
         {113, 128}, ExtractResult::Restored, ExtractFile::Input, ENOSPC, Left::Original},
        {"a read of the tail",
         [](FaultPlan& p, auto& in, auto&) { p.Fail(FileStep::Read, in, 3, 3, EIO); },
         {113, 128}, ExtractResult::Restored, ExtractFile::Input, EIO, Left::Original},
        {"the last piece",
         [](FaultPlan& p, auto& in, auto&) { p.Fail(FileStep::Write, in, 3, 3, EIO); },
         {113, 128}, ExtractResult::Restored, ExtractFile::Input, EIO, Left::Original},
        {"the truncation",
         [](FaultPlan& p, auto& in, auto&) { p.Fail(FileStep::Truncate, in, 1, 1, EPERM); },
         {113, 128}, ExtractResult::Restored, ExtractFile::Input, EPERM, Left::Original},
        {"the restore cannot read the range, the move is completed",
         [](FaultPlan& p, auto& in, auto& out) {
             p.Fail(FileStep::Write, in, 2, 2, EIO).FailFrom(FileStep::CopyRange, in, 1, EIO);
             p.FailFrom(FileStep::Read, out, 1, EIO);
         },
         {118}, ExtractResult::Succeeded, ExtractFile::None, 0, Left::Cut},
        {"the journal's record of the first stretch: nothing moved, no journal left",
         [](FaultPlan& p, auto& in, auto&) { p.Fail(FileStep::Write, CutJournalPath(in), 2, 2, EIO); },
         {IDS_JOURNAL_FAILED}, ExtractResult::Failed, ExtractFile::None, EIO, Left::Original},
        {"the journal's flush, disk full: nothing moved, no journal left",
         [](FaultPlan& p, auto& in, auto&) { p.Fail(FileStep::FlushData, CutJournalPath(in), 1, 1, ENOSPC); },
         {119}, ExtractResult::Failed, ExtractFile::Input, ENOSPC, Left::Original},
        {"the last flush, after the truncation: complete, maybe not on the disk",
         [](FaultPlan& p, auto& in, auto&) { p.Fail(FileStep::FlushData, in, 2, 2, EIO); },
         {IDS_CUT_NOT_FLUSHED}, ExtractResult::CutNotFlushed, ExtractFile::Input, EIO, Left::Cut},
    };
    for (const auto& c : cases) {
        MakeInput(kSize);
        FaultPlan plan;
        c.plan(plan, In(), Out());
        const ExtractOutcome outcome = Cut(kStart, kLength);
        EXPECT_EQ(MessageIds(), c.messages) << c.what;
        EXPECT_EQ(outcome.result, c.result) << c.what;
        EXPECT_EQ(outcome.failedFile, c.file) << c.what;
        EXPECT_EQ(outcome.systemError, c.error) << c.what;
        EXPECT_EQ(ReadBytes(Out()), Slice(original, kStart, kLength)) << c.what;
        EXPECT_EQ(ReadBytes(In()), c.left == Left::Original ? original : WithoutRange(kStart, kLength)) << c.what;
        if (!outcome.Succeeded()) {
            // The message that tells the failure carries its reason, as the outcome does.
            EXPECT_EQ(Message(0).systemError, c.error) << c.what;
            EXPECT_EQ(Message(0).failedFile, c.file) << c.what;
        }
        if (c.messages.size() == 2) {
            EXPECT_EQ(Message(1).Text(), "The input file was put back as it was before the Cut.\n"
                                              "The range is also in the output file " + Out()) << c.what;
            EXPECT_EQ(Message(1).kind, MessageKind::Failure) << c.what;
        }
    }
    // The journal of the range, shorter than the stretch, is kept only by the Cut whose last
    // flush failed: the truncation may not be on the disk yet.
    const std::vector<std::string> entries = FolderEntries(folder.Path());
    EXPECT_EQ(entries.size(), 4u) << "no file besides the input, the output and the journal";
    EXPECT_EQ(access(CutJournalPath(In()).c_str(), F_OK), 0);
}

TEST_F(CutFaults, TheOrderOfFlushesPutsTheRangeOnDiskFirstAndTheMovedBytesBeforeTheTruncation) {
    MakeInput(kSize);
    FaultPlan plan;
    Cut(kStart, kLength);
    ASSERT_EQ(MessageIds(), Ids{118});
    std::vector<std::string> order;
    for (const FaultPlan::Call& call : plan.calls) {
        const std::string file = call.path == In()                   ? "in"
                                 : call.path == Out()                  ? "out"
                                 : call.path == CutJournalPath(In()) ? "journal"
                                                                       : "folder";
        switch (call.step) {
            case FileStep::FlushData: order.push_back("flush " + file); break;
            case FileStep::FlushFolder: order.push_back("flush " + file); break;
            case FileStep::Reserve: order.push_back("reserve " + file); break;
            case FileStep::CopyRange:  // as the hook sees it, a copy into its destination
            case FileStep::Write:
                if (order.empty() || order.back() != "write " + file) order.push_back("write " + file);
                break;
            case FileStep::Truncate: order.push_back("truncate " + file); break;
            default: break;
        }
    }
    // A range shorter than the stretch: the journal (two slots long), its folder entry and the
    // stretch's record reach the disk before the input changes; the record that the whole tail
    // is at its new place before the truncation; it is deleted once the input is cut.
    EXPECT_EQ(order, (std::vector<std::string>{"write out", "flush out", "flush folder", "reserve in",
                                               "reserve journal", "truncate journal", "write journal",
                                               "flush journal", "flush folder", "write journal", "flush journal",
                                               "write in", "flush in", "write journal", "flush journal",
                                               "truncate in", "flush in", "flush folder"}));
}

TEST_F(CutFaults, WhenNeitherRestoreNorCompletionWorksTheMessageSaysWhereEveryByteIs) {
    struct Expected {
        UINT id;
        std::vector<std::string> values;
    };
    const struct {
        const char* what;
        std::function<void(FaultPlan&, const std::string& in)> plan;
        std::size_t moved;  // the tail's first bytes now at the start address
        Expected expected;
        ExtractFile lastFile;  // the failure that ended the last attempt to move back or on
        int lastError;
    } cases[] = {
        // One piece of 1 MiB moved; going back, the first piece fails, and so does the way on,
        // for a reason of its own.
        {"after the first piece",
         [](FaultPlan& p, auto& in) { p.Fail(FileStep::Write, in, 2, 3, EIO).FailFrom(FileStep::Write, in, 4, ENOSPC); },
         1u << 20,
         {IDS_TAIL_IN_TWO_PARTS,
          {std::to_string(kTail), std::to_string(1u << 20), std::to_string(kStart),
           std::to_string(kStart + (1u << 20) - 1), std::to_string(kTail - (1u << 20)),
           std::to_string(kStart + kLength + (1u << 20)), std::to_string(kSize - 1)}},
         ExtractFile::Input, ENOSPC},
        {"nothing moved",
         [](FaultPlan& p, auto& in) { p.FailFrom(FileStep::Write, in, 1, EIO).FailFrom(FileStep::CopyRange, in, 1, EIO); },
         0,
         {IDS_RANGE_PLACE_CHANGED, {std::to_string(kStart), std::to_string(kStart + kLength - 1)}},
         ExtractFile::Input, EIO},
        {"all moved, the truncation fails",
         [](FaultPlan& p, auto& in) {
             p.FailFrom(FileStep::Truncate, in, 1, EPERM).FailFrom(FileStep::Write, in, 4, EIO);
         },
         kTail,
         {IDS_INPUT_NOT_SHORTENED,
          {std::to_string(kStart), std::to_string(kStart + kTail - 1), std::to_string(kLength),
           std::to_string(kStart + kTail)}},
         ExtractFile::Input, EPERM},
    };
    for (const auto& c : cases) {
        MakeInput(kSize);
        FaultPlan plan;
        c.plan(plan, In());
        const ExtractOutcome outcome = Cut(kStart, kLength);
        ASSERT_EQ(MessageIds(), (Ids{113, c.expected.id})) << c.what;
        std::vector<std::string> values = c.expected.values;
        values.push_back(Out());
        EXPECT_EQ(Message(1).Text(), Text(c.expected.id, values)) << c.what;
        EXPECT_EQ(Message(1).kind, MessageKind::Failure) << c.what;
        EXPECT_EQ(outcome.result, ExtractResult::KeptElsewhere) << c.what;
        EXPECT_EQ(outcome.failedFile, ExtractFile::Input) << c.what;
        EXPECT_EQ(Message(1).failedFile, c.lastFile) << c.what;
        EXPECT_EQ(Message(1).systemError, c.lastError) << c.what;

        // What the message says holds: the range in the output, the tail's first bytes at the
        // start address, the rest where it was, and the bytes before the range untouched.
        const Bytes input = ReadBytes(In());
        const Bytes tail = Slice(original, kStart + kLength, kTail);
        ASSERT_EQ(input.size(), kSize) << c.what;
        EXPECT_EQ(ReadBytes(Out()), Slice(original, kStart, kLength)) << c.what;
        EXPECT_EQ(Slice(input, 0, kStart), Slice(original, 0, kStart)) << c.what;
        EXPECT_EQ(Slice(input, kStart, c.moved), Slice(tail, 0, c.moved)) << c.what;
        EXPECT_EQ(Slice(input, kStart + kLength + c.moved, kTail - c.moved), Slice(tail, c.moved, kTail - c.moved))
            << c.what;
        // The journal stays for the completion.
        EXPECT_EQ(unlink(CutJournalPath(In()).c_str()), 0) << c.what;
    }
}

TEST_F(CutFaults, TheCollapseAndItsFixUpAreUndoneOrReplacedByTheMoveInPlace) {
    // 64 KiB from an unaligned start: the fix-up writes the tail's first 3096 bytes, then the
    // collapse removes the aligned part after them.
    const std::size_t start = 1000;
    const std::size_t length = 65536;
    const struct {
        const char* what;
        std::function<void(FaultPlan&, const std::string& in)> plan;
        Ids messages;
        ExtractResult result;
        Left left;
        bool movedInPlace;
    } cases[] = {
        {"collapse refused", [](FaultPlan& p, auto& in) { p.Fail(FileStep::Collapse, in, 1, 1, EOPNOTSUPP); },
         {118}, ExtractResult::Succeeded, Left::Cut, true},
        {"collapse invalid here", [](FaultPlan& p, auto& in) { p.Fail(FileStep::Collapse, in, 1, 1, EINVAL); },
         {118}, ExtractResult::Succeeded, Left::Cut, true},
        {"collapse fails before it changed anything",
         [](FaultPlan& p, auto& in) { p.Fail(FileStep::Collapse, in, 1, 1, EIO); },
         {113, 128}, ExtractResult::Restored, Left::Original, false},
        {"the fix-up's write", [](FaultPlan& p, auto& in) { p.Fail(FileStep::Write, in, 1, 1, EIO); },
         {113, 128}, ExtractResult::Restored, Left::Original, false},
        {"the fix-up's flush", [](FaultPlan& p, auto& in) { p.Fail(FileStep::FlushData, in, 1, 1, EIO); },
         {113, 128}, ExtractResult::Restored, Left::Original, false},
        {"collapse refused, then the move in place fails",
         [](FaultPlan& p, auto& in) {
             // The fix-up is write 1; putting it back copies from the output in the kernel.
             p.Fail(FileStep::Collapse, in, 1, 1, EOPNOTSUPP).Fail(FileStep::Write, in, 2, 2, EIO);
         },
         {113, 128}, ExtractResult::Restored, Left::Original, true},
    };
    for (const auto& c : cases) {
        MakeInput(1 << 20);
        FaultPlan plan;
        c.plan(plan, In());
        const ExtractOutcome outcome = Cut(start, length);
        EXPECT_EQ(MessageIds(), c.messages) << c.what;
        EXPECT_EQ(outcome.result, c.result) << c.what;
        EXPECT_EQ(ReadBytes(In()), c.left == Left::Original ? original : WithoutRange(start, length)) << c.what;
        EXPECT_EQ(ReadBytes(Out()), Slice(original, start, length)) << c.what;
        EXPECT_EQ(plan.Count(FileStep::Reserve, In()) == 1, c.movedInPlace) << c.what;
    }
}

TEST_F(CutFaults, BytesAppendedDuringTheCutAreMovedToo) {
    const Bytes appended = PatternBytes(5000, 77);
    const struct {
        const char* what;
        std::size_t size;
        std::size_t start;
        std::size_t length;
        FileStep before;
        int nth;
    } cases[] = {
        {"before the flush that precedes the truncation", kSize, kStart, kLength, FileStep::FlushData, 1},
        {"before the collapse", 1 << 20, 8192, 65536, FileStep::Collapse, 1},
        {"behind a range that ended the file", 100000, 30000, 70000, FileStep::FlushData, 1},
    };
    for (const auto& c : cases) {
        MakeInput(c.size);
        FaultPlan plan;
        plan.Before(c.before, In(), c.nth, [&] { AppendToInput(appended); });
        Cut(c.start, c.length);
        EXPECT_EQ(MessageIds(), Ids{118}) << c.what;
        original.insert(original.end(), appended.begin(), appended.end());
        EXPECT_EQ(ReadBytes(In()), WithoutRange(c.start, c.length)) << c.what;
        EXPECT_EQ(ReadBytes(Out()), Slice(original, c.start, c.length)) << c.what;
    }
}

// The calls of `plan` from the `nth` call of `step` on `path` on, without it.
std::vector<FaultPlan::Call> CallsAfter(const FaultPlan& plan, FileStep step, const std::string& path, int nth) {
    std::vector<FaultPlan::Call> after;
    int seen = 0;
    for (const FaultPlan::Call& call : plan.calls) {
        if (seen >= nth) after.push_back(call);
        if (call.step == step && call.path == path) ++seen;
    }
    return after;
}

bool WritesTo(const std::vector<FaultPlan::Call>& calls, const std::string& path) {
    for (const FaultPlan::Call& call : calls) {
        if ((call.step == FileStep::Write || call.step == FileStep::CopyRange) && call.path == path) return true;
    }
    return false;
}

TEST_F(CutFaults, AFailedFlushIsNeverTrustedOnRetry) {
    // The flush after a failed one may succeed without writing the pages the failed one could
    // not write: the bytes since the last good flush are written again first, or nothing more
    // is written at all.
    const struct {
        const char* what;
        std::size_t size;
        std::size_t start;
        std::size_t length;
        std::function<void(FaultPlan&, const std::string& in)> plan;
        Ids messages;
        ExtractResult result;
        bool writtenAgain;  // the input is written between the failed flush and the next one
    } cases[] = {
        // 16 MiB and 5 bytes: the tail moves in stretches of the range's length, so the sources
        // of a stretch are untouched when its flush fails: it is made again.
        {"a range of 16 MiB or more: the stretch is written again, flushed, then put back", 40u << 20, 1000,
         (16u << 20) + 5, [](FaultPlan& p, auto& in) { p.Fail(FileStep::FlushData, in, 1, 1, EIO); }, {113, 128},
         ExtractResult::Restored, true},
        {"the flush after the fix-up of a collapse", 1 << 20, 1000, 65536,
         [](FaultPlan& p, auto& in) { p.Fail(FileStep::FlushData, in, 1, 1, EIO); }, {113, 128},
         ExtractResult::Restored, true},
        // A range shorter than the stretch: the move wrote over its own sources; nothing can be
        // written again from them, so the command stops where it stands.
        {"a short range: nothing more is written", kSize, kStart, kLength,
         [](FaultPlan& p, auto& in) { p.Fail(FileStep::FlushData, in, 1, 1, EIO); }, {113, IDS_INPUT_NOT_SHORTENED},
         ExtractResult::KeptElsewhere, false},
        {"the flush after the collapse: complete", 1 << 20, 8192, 65536,
         [](FaultPlan& p, auto& in) { p.Fail(FileStep::FlushData, in, 1, 1, EIO); }, {IDS_CUT_NOT_FLUSHED},
         ExtractResult::CutNotFlushed, false},
    };
    for (const auto& c : cases) {
        MakeInput(c.size);
        FaultPlan plan;
        c.plan(plan, In());
        const ExtractOutcome outcome = Cut(c.start, c.length);
        if (c.result == ExtractResult::CutNotFlushed && plan.Count(FileStep::Collapse, In()) == 0) {
            continue;  // no collapse on this file system
        }
        EXPECT_EQ(MessageIds(), c.messages) << c.what;
        EXPECT_EQ(outcome.result, c.result) << c.what;
        EXPECT_EQ(outcome.systemError, EIO) << c.what;
        EXPECT_EQ(Message(0).systemError, EIO) << c.what;
        EXPECT_EQ(ReadBytes(Out()), Slice(original, c.start, c.length)) << c.what;
        const std::vector<FaultPlan::Call> after = CallsAfter(plan, FileStep::FlushData, In(), 1);
        if (c.writtenAgain) {
            // Written again, then flushed, before anything else.
            std::vector<FaultPlan::Call> untilFlush;
            for (const FaultPlan::Call& call : after) {
                if (call.step == FileStep::FlushData && call.path == In()) break;
                untilFlush.push_back(call);
            }
            EXPECT_TRUE(WritesTo(untilFlush, In())) << c.what;
            EXPECT_EQ(ReadBytes(In()), original) << c.what;
        } else {
            EXPECT_FALSE(WritesTo(after, In())) << c.what;
        }
        if (c.result == ExtractResult::KeptElsewhere) {
            // The message tells the input as it stands.
            const std::size_t tail = c.size - c.start - c.length;
            EXPECT_EQ(Message(1).Text(),
                      Text(IDS_INPUT_NOT_SHORTENED, {std::to_string(c.start), std::to_string(c.start + tail - 1),
                                                     std::to_string(c.length), std::to_string(c.start + tail), Out()}))
                << c.what;
            EXPECT_EQ(Slice(ReadBytes(In()), c.start, tail), Slice(original, c.start + c.length, tail)) << c.what;
        }
        if (c.result == ExtractResult::CutNotFlushed) {
            EXPECT_EQ(ReadBytes(In()), WithoutRange(c.start, c.length)) << c.what;
            EXPECT_EQ(Message(0).Text(), Text(IDS_CUT_NOT_FLUSHED, {Out()})) << c.what;
            EXPECT_EQ(Message(0).failedFile, ExtractFile::Input) << c.what;
        }
    }
}

}  // namespace
