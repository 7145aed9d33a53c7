// A power loss at any moment of a Cut: every change the Cut makes to its files is recorded with
// its bytes, the states the disk could be left in are built from the record (PowerLoss.h), and
// none may lose a byte: each one is at its old place, at its new place, or in the output.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "CutInPlace.h"
#include "CutJournal.h"
#include "CutRecovery.h"
#include "ExtractFixture.h"
#include "FaultPlan.h"
#include "FlushStretchScope.h"
#include "PowerLoss.h"
#include "Resource.h"
#include "StopInPhase.h"

namespace {

using namespace testsupport;

constexpr std::size_t MiB = 1u << 20;

class CutPowerLoss : public ExtractFixture {
protected:
    std::string In() const { return folder / "in.bin"; }
    std::string Out() const { return folder / "out.bin"; }

    // `size` random bytes as the input; with `sparse`, holes between three MiB of data at its
    // beginning, in its middle and at its end.
    void MakeCutInput(std::size_t size, bool sparse) {
        if (!sparse) {
            if (original.size() != size) original = RandomBytes(size, static_cast<unsigned>(size));
            WriteBytes(In(), original);
            return;
        }
        original.assign(size, 0);
        const int fd = open(In().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0);
        for (const std::size_t at : {std::size_t{0}, size / 2 - MiB / 2, size - MiB}) {
            const Bytes data = RandomBytes(MiB, static_cast<unsigned>(at + 1));
            std::copy(data.begin(), data.end(), original.begin() + static_cast<std::ptrdiff_t>(at));
            ASSERT_EQ(pwrite(fd, data.data(), data.size(), static_cast<off_t>(at)), static_cast<ssize_t>(MiB));
        }
        close(fd);
    }

    // Cuts [start, start + length) out of in.bin into a new out.bin while the record runs, then
    // replays the record: the lines of the states that lose bytes, none expected. With `tears`,
    // a page written since its file's last good flush may be garbage too.
    std::vector<std::string> CutAndReplay(std::size_t start, std::size_t length, IExtractProgress& progress,
                                          ExtractOutcome& outcome, bool tears) {
        unlink(Out().c_str());
        FillInToOut(kModeCut, start, length);
        std::vector<FileOperation> operations;
        {
            OperationRecord record(In(), Out());
            outcome = ExtractRange(request, OutputTarget(), progress);
            told = outcome.messages;
            operations = std::move(record.operations);
        }
        inputChanges = 0;
        journalWrites = 0;
        for (const FileOperation& operation : operations) {
            journalWrites += operation.file == CutFile::Journal && operation.step == FileStep::Write;
            inputChanges += operation.file == CutFile::Input && operation.error == 0 &&
                            (operation.step == FileStep::Write || operation.step == FileStep::CopyRange ||
                             operation.step == FileStep::Truncate || operation.step == FileStep::Collapse);
        }
        return PowerLossStates(original, start, length, tears).Replay(operations);
    }

    int inputChanges = 0;  // the writes, copies, truncations and collapses of the input recorded
    int journalWrites = 0;  // the writes into the journal recorded
};

enum class Left { Original, Cut, Split };

std::string FirstLines(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size() && i < 5; ++i) text += lines[i] + "\n";
    return text;
}

void ExpectNoLoss(const std::vector<std::string>& losses, const char* what) {
    EXPECT_TRUE(losses.empty()) << what << ": " << losses.size() << " operations with lossy states\n"
                                << FirstLines(losses);
}

TEST_F(CutPowerLoss, TheStatesOfARecordThatWritesOverUnflushedCopiesLoseBytes) {
    // The check itself: the tail moved down in one write, over old places whose bytes' new
    // copies are not on the disk yet, loses bytes; the same move in flushed stretches of the
    // range's length does not.
    const std::size_t start = 5000;
    const std::size_t length = 3 * PowerLossStates::kPage;
    original = RandomBytes(start + length + 5 * length, 3);
    const std::size_t tail = original.size() - start - length;
    const Bytes range = Slice(original, start, length);
    const auto record = [&](std::size_t stretch) {
        std::vector<FileOperation> operations{
            {FileStep::Create, CutFile::Output, 0, 0, {}, 0},
            {FileStep::Write, CutFile::Output, 0, static_cast<LONGLONG>(length), range, 0},
            {FileStep::FlushData, CutFile::Output, 0, 0, {}, 0},
            {FileStep::FlushFolder, CutFile::OutputFolder, 0, 0, {}, 0},
        };
        for (std::size_t moved = 0; moved < tail; moved += stretch) {
            const std::size_t piece = std::min(stretch, tail - moved);
            operations.push_back({FileStep::Write, CutFile::Input, static_cast<LONGLONG>(start + moved),
                                  static_cast<LONGLONG>(piece), Slice(original, start + length + moved, piece), 0});
            operations.push_back({FileStep::FlushData, CutFile::Input, 0, 0, {}, 0});
        }
        operations.push_back({FileStep::Truncate, CutFile::Input, static_cast<LONGLONG>(start + tail), 0, {}, 0});
        operations.push_back({FileStep::FlushData, CutFile::Input, 0, 0, {}, 0});
        return operations;
    };
    EXPECT_FALSE(PowerLossStates(original, start, length).Replay(record(tail)).empty());
    EXPECT_TRUE(PowerLossStates(original, start, length).Replay(record(length)).empty());
    // A torn page: the bytes before the unaligned start share the first block the move writes.
    EXPECT_FALSE(PowerLossStates(original, start, length, true).Replay(record(length)).empty());

    // A flush that failed is not trusted: flushing again without writing again loses bytes.
    std::vector<FileOperation> retried = record(length);
    retried[5].error = EIO;  // the flush after the first stretch
    retried.insert(retried.begin() + 6, {FileStep::FlushData, CutFile::Input, 0, 0, {}, 0});
    EXPECT_FALSE(PowerLossStates(original, start, length).Replay(retried).empty());

    // The output's creation must be on the disk before the input changes.
    std::vector<FileOperation> unflushedFolder = record(length);
    unflushedFolder.erase(unflushedFolder.begin() + 3);
    EXPECT_FALSE(PowerLossStates(original, start, length).Replay(unflushedFolder).empty());
}

TEST_F(CutPowerLoss, RangesOf16MiBOrMoreLoseNoByteAtAnyMoment) {
    // The real stretch between two flushes: the range's own length. Without a journal, a torn
    // page is survived only where every page written holds nothing else: a start, a length and
    // an end on whole blocks. Elsewhere nothing else holds the bytes before an unaligned start
    // in its block, the tail's first bytes in the block where a stretch's write ends, or the
    // bytes before the new end in the block that the truncation writes.
    const struct {
        const char* what;
        std::size_t size;
        std::size_t start;
        std::size_t length;
        bool sparse;
        bool tears;
    } cases[] = {
        {"aligned: collapsed where the file system can", 22 * MiB, 2 * MiB, 16 * MiB, false, true},
        {"unaligned start, block-multiple length: fix-up and collapse", 22 * MiB + 1000, 2 * MiB + 1000, 16 * MiB,
         false, false},
        {"unaligned: the tail moves in two stretches", 35 * MiB + 1333, MiB + 1000, 16 * MiB + 333, false, false},
        {"sparse: two stretches, holes in both", 36 * MiB, MiB / 2 + 7, 16 * MiB + 5, true, false},
        {"at the end: only the truncation", 18 * MiB + 11, 2 * MiB + 5, 16 * MiB + 6, false, false},
    };
    for (const auto& c : cases) {
        MakeCutInput(c.size, c.sparse);
        ExtractOutcome outcome;
        const std::vector<std::string> losses = CutAndReplay(c.start, c.length, NoProgress(), outcome, c.tears);
        EXPECT_EQ(MessageIds(), Ids{118}) << c.what;
        EXPECT_EQ(ReadBytes(In()), WithoutRange(c.start, c.length)) << c.what;
        ExpectNoLoss(losses, c.what);
        EXPECT_GT(inputChanges, 0) << c.what << ": the record holds the changes of the input";
    }
}

TEST_F(CutPowerLoss, RangesShorterThanTheStretchLoseNoByteWithTheirJournal) {
    // Each stretch writes over its own bytes: they are in the journal, on the disk, first, with
    // every block it writes, so that a torn page loses nothing either; so is the block that the
    // truncation writes. The least stretch is lowered to 1 MiB so that the tail moves in several;
    // the first case keeps the real one.
    const struct {
        const char* what;
        std::size_t stretch;
        std::size_t size;
        std::size_t start;
        std::size_t length;
        bool sparse;
    } cases[] = {
        {"512 bytes off the start, the real stretch", 16 * MiB, 20 * MiB + 4321, 0, 512, false},
        {"aligned", 1 * MiB, 4 * MiB, 64 << 10, 8192, false},
        {"unaligned", 1 * MiB, 4 * MiB + 999, 5000, 70001, false},
        {"at the start", 1 * MiB, 3 * MiB + 17, 0, 4097, false},
        {"one byte", 1 * MiB, 3 * MiB + 5, 12345, 1, false},
        {"the stretch less one", 1 * MiB, 5 * MiB + 77, 300, MiB - 1, false},
        {"sparse", 1 * MiB, 6 * MiB, MiB / 2 + 7, 3001, true},
    };
    for (const auto& c : cases) {
        FlushStretchScope stretch(static_cast<LONGLONG>(c.stretch));
        MakeCutInput(c.size, c.sparse);
        FaultPlan plan;  // no collapse: the move in place is the way under test
        plan.FailFrom(FileStep::Collapse, In(), 1, EOPNOTSUPP);
        ExtractOutcome outcome;
        const std::vector<std::string> losses = CutAndReplay(c.start, c.length, NoProgress(), outcome, true);
        EXPECT_EQ(MessageIds(), Ids{118}) << c.what;
        EXPECT_EQ(ReadBytes(In()), WithoutRange(c.start, c.length)) << c.what;
        ExpectNoLoss(losses, c.what);
        EXPECT_GT(journalWrites, 2) << c.what << ": the record holds the journal's writes";
    }
}

TEST_F(CutPowerLoss, AShortRangesPutBackAndCompletionLoseNoByteWithTheirJournal) {
    // Torn pages included: the blocks that the range changes when it goes back are in the
    // journal first, as are those of every stretch.
    FlushStretchScope stretch(1 << 20);
    const std::size_t start = 1000;
    const std::size_t length = 5003;
    const std::size_t size = 5 * MiB + 11;
    const struct {
        const char* what;
        std::function<void(FaultPlan&, const std::string& in)> plan;
        int stopAt;
        ExtractResult result;
        Left left;
    } cases[] = {
        {"put back after a failed write in the third stretch",
         [](FaultPlan& p, auto& in) { p.Fail(FileStep::Write, in, 3, 3, EIO); }, 0, ExtractResult::Restored,
         Left::Original},
        {"put back after a stop in the second stretch", nullptr, 2, ExtractResult::Interrupted, Left::Original},
        {"completed after a stop in the fourth stretch", nullptr, 4, ExtractResult::Succeeded, Left::Cut},
        {"a failed flush after a stretch that wrote over its own bytes: nothing more is written, the journal stays "
         "for the completion",
         [](FaultPlan& p, auto& in) { p.Fail(FileStep::FlushData, in, 2, 2, EIO); }, 0, ExtractResult::KeptElsewhere,
         Left::Split},
    };
    for (const auto& c : cases) {
        MakeCutInput(size, false);
        FaultPlan plan;
        plan.FailFrom(FileStep::CopyRange, In(), 1, ENOSYS).FailFrom(FileStep::CopyRange, Out(), 1, ENOSYS);
        if (c.plan) c.plan(plan, In());
        StopInPhase progress(c.stopAt > 0 ? ExtractPhase::Moving : ExtractPhase::Copying,
                             c.stopAt > 0 ? c.stopAt : 1 << 30);
        ExtractOutcome outcome;
        const std::vector<std::string> losses = CutAndReplay(start, length, progress, outcome, true);
        EXPECT_EQ(outcome.result, c.result) << c.what;
        ExpectNoLoss(losses, c.what);
        const bool journalKept = access(CutJournalPath(In()).c_str(), F_OK) == 0;
        EXPECT_EQ(journalKept, c.left == Left::Split) << c.what;
        if (c.left != Left::Split) {
            EXPECT_EQ(ReadBytes(In()), c.left == Left::Original ? original : WithoutRange(start, length)) << c.what;
            continue;
        }
        // The journal completes the Cut.
        EXPECT_EQ(RecoverInterruptedCut(In()).result, CutRecoveryResult::Completed) << c.what;
        EXPECT_EQ(ReadBytes(In()), WithoutRange(start, length)) << c.what;
    }
}

TEST_F(CutPowerLoss, ThePutBackAndTheCompletionAfterAFailureOrAStopLoseNoByte) {
    // A range of 2 MiB and 3 bytes moves in stretches of its own length (the least stretch is
    // lowered to 1 MiB), each stretch in three read/write pieces, so that a stop or a failure
    // can come in the middle of a stretch; 8 MiB behind it. No journal: torn pages would lose the
    // bytes before the unaligned start and those in the blocks where the stretches meet.
    FlushStretchScope stretch(1 << 20);
    const std::size_t start = 1000;
    const std::size_t length = 2 * MiB + 3;
    const std::size_t size = start + length + 8 * MiB;
    const struct {
        const char* what;
        std::function<void(FaultPlan&, const std::string& in, const std::string& out)> plan;
        int stopAt;  // the update of the move from which on a stop is asked for; 0: none
        ExtractResult result;
        Ids messages;
        Left left;
    } cases[] = {
        {"put back after a failed write in the third stretch",
         [](FaultPlan& p, auto& in, auto&) { p.Fail(FileStep::Write, in, 7, 7, EIO); }, 0,
         ExtractResult::Restored, {113, 128}, Left::Original},
        {"put back after a failed write in the middle of the second stretch",
         [](FaultPlan& p, auto& in, auto&) { p.Fail(FileStep::Write, in, 5, 5, ENOSPC); }, 0,
         ExtractResult::Restored, {113, 128}, Left::Original},
        {"put back after a stop in the middle of the second stretch", nullptr, 5, ExtractResult::Interrupted, {151},
         Left::Original},
        {"completed after a stop in the middle of the third stretch", nullptr, 8, ExtractResult::Succeeded, {118},
         Left::Cut},
        {"completed after the put-back failed: the range cannot be read back",
         [](FaultPlan& p, auto& in, auto& out) {
             p.Fail(FileStep::Write, in, 7, 7, EIO).FailFrom(FileStep::Read, out, 1, EIO);
         },
         0, ExtractResult::Succeeded, {118}, Left::Cut},
        {"a failed flush: the stretch is written again, flushed, and the input put back",
         [](FaultPlan& p, auto& in, auto&) { p.Fail(FileStep::FlushData, in, 2, 2, EIO); }, 0,
         ExtractResult::Restored, {113, 128}, Left::Original},
        {"a flush that fails again after the stretch was written again: nothing more is written",
         [](FaultPlan& p, auto& in, auto&) { p.FailFrom(FileStep::FlushData, in, 2, EIO); }, 0,
         ExtractResult::KeptElsewhere, {113, IDS_TAIL_IN_TWO_PARTS}, Left::Split},
        {"a failed flush in the put-back after a stop: written again, then put back as after a failure",
         [](FaultPlan& p, auto& in, auto&) { p.Fail(FileStep::FlushData, in, 3, 3, EIO); }, 5,
         ExtractResult::Restored, {113, 128}, Left::Original},
        {"the flush after the truncation fails: complete",
         [](FaultPlan& p, auto& in, auto&) { p.Fail(FileStep::FlushData, in, 5, 5, EIO); }, 0,
         ExtractResult::CutNotFlushed, {IDS_CUT_NOT_FLUSHED}, Left::Cut},
    };
    const Bytes tailBytes = [&] {
        MakeCutInput(size, false);
        return Slice(original, start + length, size - start - length);
    }();
    for (const auto& c : cases) {
        MakeCutInput(size, false);
        FaultPlan plan;
        // Read and write move every piece, so that the pieces are the same on every file system.
        plan.FailFrom(FileStep::CopyRange, In(), 1, ENOSYS).FailFrom(FileStep::CopyRange, Out(), 1, ENOSYS);
        if (c.plan) c.plan(plan, In(), Out());
        StopInPhase progress(c.stopAt > 0 ? ExtractPhase::Moving : ExtractPhase::Copying, c.stopAt > 0 ? c.stopAt : 1 << 30);
        ExtractOutcome outcome;
        const std::vector<std::string> losses = CutAndReplay(start, length, progress, outcome, false);
        EXPECT_EQ(outcome.result, c.result) << c.what;
        EXPECT_EQ(MessageIds(), c.messages) << c.what;
        EXPECT_EQ(ReadBytes(Out()), Slice(original, start, length)) << c.what;
        const Bytes input = ReadBytes(In());
        if (c.left == Left::Split) {
            // As at the last good flush: the tail's first range length at the start address, the
            // rest where it was.
            ASSERT_EQ(input.size(), size) << c.what;
            EXPECT_EQ(Slice(input, start, length), Slice(tailBytes, 0, length)) << c.what;
            EXPECT_EQ(Slice(input, start + 2 * length, size - start - 2 * length),
                      Slice(tailBytes, length, tailBytes.size() - length)) << c.what;
        } else {
            EXPECT_EQ(input, c.left == Left::Original ? original : WithoutRange(start, length)) << c.what;
        }
        ExpectNoLoss(losses, c.what);
    }
}

TEST_F(CutPowerLoss, RecoveryOnDrawnStatesAfterEachOperationLeavesTheInputCutOrAsItWas) {
    // The journal's promise on real files: after each operation of a short Cut, a few states that
    // a power loss could leave there (PowerLossDisk) are written out as in.bin and its journal,
    // and the recovery must leave the input exactly cut or exactly as it was. A refusal (177)
    // changes nothing, so it too must find the input so; it is allowed, and counted.
    const struct {
        const char* what;
        std::size_t stretch;
        std::size_t size;
        std::size_t start;
        std::size_t length;
        std::function<void(FaultPlan&, const std::string& in)> faults;
        ExtractResult result;
    } cases[] = {
        {"unaligned", 16 << 10, 200000, 1000, 4096 + 7, nullptr, ExtractResult::Succeeded},
        {"at the start", 64 << 10, 200000, 0, 3001, nullptr, ExtractResult::Succeeded},
        {"a last stretch shorter than a block", 16 << 10, 5000 + 2000 + 8 * (16 << 10) + 300, 5000, 2000, nullptr,
         ExtractResult::Succeeded},
        {"put back after a failed write in the fourth stretch: the range goes back over two blocks", 64 << 10, 300000,
         4000, 3000, [](FaultPlan& p, auto& in) { p.Fail(FileStep::Write, in, 4, 4, EIO); }, ExtractResult::Restored},
        {"a failed flush after a stretch: the journal stays for the completion", 16 << 10, 200000, 3333, 5000,
         [](FaultPlan& p, auto& in) { p.Fail(FileStep::FlushData, in, 3, 3, EIO); }, ExtractResult::KeptElsewhere},
    };
    // After each operation (or a spread of them): one state with every page written since its
    // last good flush torn, then random ones with a tenth of those pages torn.
    constexpr int kStatesPerOperation = 3;
    constexpr std::size_t kMostOperations = 150;
    constexpr double kGarbage = 0.1;
    for (const auto& c : cases) {
        FlushStretchScope stretch(static_cast<LONGLONG>(c.stretch));
        MakeCutInput(c.size, false);
        const Bytes cut = WithoutRange(c.start, c.length);
        unlink(Out().c_str());
        FillInToOut(kModeCut, c.start, c.length);
        std::vector<FileOperation> operations;
        {
            FaultPlan plan;  // no collapse; read and write move every piece
            plan.FailFrom(FileStep::Collapse, In(), 1, EOPNOTSUPP).FailFrom(FileStep::CopyRange, In(), 1, ENOSYS);
            if (c.faults) c.faults(plan, In());
            OperationRecord record(In(), Out());
            ASSERT_EQ(ExtractRange(request).result, c.result) << c.what;
            operations = std::move(record.operations);
        }
        const std::string journal = CutJournalPath(In());
        unlink(journal.c_str());

        // Each row draws its random numbers from its place in the table: a row added or taken
        // away leaves the others' states as they were.
        std::mt19937 random(static_cast<unsigned>(&c - cases) + 1);
        PowerLossDisk disk(original);
        std::map<CutRecoveryResult, int> results;
        int states = 0;
        int withJournal = 0;
        int wrong = 0;
        const std::size_t every = std::max<std::size_t>(1, operations.size() / kMostOperations);
        for (std::size_t i = 0; i < operations.size(); ++i) {
            disk.Apply(operations[i]);
            if (i % every != 0 && i + 1 != operations.size()) continue;
            for (int k = 0; k < kStatesPerOperation; ++k) {
                const PowerLossDisk::State state = disk.Draw(random, k == 0 ? 1.0 : kGarbage);
                ++states;
                WriteBytes(In(), state.input);  // the same inode: the journal names it
                if (state.journal) {
                    const int fd = open(journal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
                    ASSERT_GE(fd, 0);
                    ASSERT_EQ(write(fd, state.journal->data(), state.journal->size()),
                              static_cast<ssize_t>(state.journal->size()));
                    close(fd);
                    ++withJournal;
                }
                const CutRecovery recovery = RecoverInterruptedCut(In());
                ++results[recovery.result];
                const Bytes now = ReadBytes(In());
                const bool done = recovery.result == CutRecoveryResult::Completed ||
                                  recovery.result == CutRecoveryResult::Removed;
                const bool right = recovery.result == CutRecoveryResult::Completed ? now == cut
                                                                                   : now == cut || now == original;
                if ((!right || (done && Exists(journal))) && ++wrong <= 5) {
                    ADD_FAILURE() << c.what << ": after operation " << i << " (" << Describe(operations[i])
                                  << "), recovery " << static_cast<int>(recovery.result) << " left " << now.size()
                                  << " bytes, " << (right ? "and its journal" : "neither cut nor as before") << "; "
                                  << state.Describe();
                }
                unlink(journal.c_str());
            }
        }
        EXPECT_EQ(wrong, 0) << c.what;
        const int completed = results[CutRecoveryResult::Completed];
        const int removed = results[CutRecoveryResult::Removed];
        const int refused = results[CutRecoveryResult::Mismatch];
        EXPECT_EQ(completed + removed + refused + results[CutRecoveryResult::NoJournal], states)
            << c.what << ": no other result";
        EXPECT_GT(10 * (completed + removed), 9 * withJournal) << c.what << ": refused " << refused;
        EXPECT_GT(completed, withJournal / 2) << c.what;
        RecordProperty(std::string(c.what) + ": states, with a journal, completed, removed, refused",
                       std::to_string(states) + ", " + std::to_string(withJournal) + ", " + std::to_string(completed) +
                           ", " + std::to_string(removed) + ", " + std::to_string(refused));
    }
}

}  // namespace
