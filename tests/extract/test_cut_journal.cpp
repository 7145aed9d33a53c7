// The journal of a Cut whose range is shorter than its stretch, and the completion of an
// interrupted Cut from it: the Cut is ended at every point of its run by a crash (the process
// ends at once, between two calls of the file layer), and the completion must leave the file
// exactly cut; a journal of a Cut that had ended goes without a word; a journal that does not
// match the file changes nothing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CutInPlace.h"
#include "CutJournal.h"
#include "CutRecovery.h"
#include "ExtractFixture.h"
#include "FaultPlan.h"
#include "Files.h"
#include "FileRanges.h"
#include "FlushStretchScope.h"
#include "PrivateMounts.h"
#include "Resource.h"

namespace {

using namespace testsupport;

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Fixture for journal tests: input, output and journal sit in the test's own folder, and
// `original` keeps the input's bytes from before the Cut, so every expected file can be worked out
// from it with WithoutRange or Slice.
class CutJournalTest : public ExtractFixture {
protected:
    std::string In() const { return folder / "in.bin"; }
    std::string Out() const { return folder / "out.bin"; }
    std::string Journal() const { return CutJournalPath(In()); }

    // The size is also passed as the second argument, so equal sizes ask for equal content.
    // `original` is what the crash loops write back before each new run.
    void MakeRandomInput(std::size_t size) {
        original = RandomBytes(size, static_cast<unsigned>(size));
        WriteBytes(In(), original);
    }

    // Runs one Cut on in.bin and keeps its messages in `told`, which MessageIds() reports on. The
    // output is deleted first because the tests cut again and again to the same name, and a run
    // ended by a crash can leave its output behind.
    ExtractOutcome Cut(std::size_t start, std::size_t length) {
        unlink(Out().c_str());
        FillInToOut(kModeCut, start, length);
        const ExtractOutcome outcome = ExtractRange(request);
        told = outcome.messages;
        return outcome;
    }

    // Counts the calls of the file layer that change or flush a file during a Cut, in this
    // process; `crashAt` > 0 ends the process at once before that call.
    int CountOrCrash(std::size_t start, std::size_t length, int crashAt,
                     const std::function<void(FaultPlan&)>& faults = nullptr) {
        // Counting starts at 1 with the first call that is not a Read, so a `crashAt` of 0 matches
        // no call and the Cut runs to its end. Reads are left out because a crash before one
        // leaves the files as they are at the next counted call.
        int calls = 0;
        FaultPlan plan;
        if (faults) faults(plan);
        // Setting a null hook hands back the one the plan installed, so that the counting hook can
        // be put in front of it and still pass each call on.
        const FileFaultHook planHook = SetFileFaultHook(nullptr);
        SetFileFaultHook([&](FileStep step, HANDLE file, LONGLONG offset, LONGLONG count) {
            // The crash is tested before the plan is asked, so a call that the plan makes fail is
            // counted like the others. _exit runs no destructors, which means no cleanup code can
            // tidy up the journal or the input on the way out.
            if (step != FileStep::Read && ++calls == crashAt) _exit(0);
            return planHook(step, file, offset, count);
        });
        Cut(start, length);
        // The counting hook refers to `calls` and `planHook`, both locals of this method, so it
        // has to be replaced before they go out of scope.
        SetFileFaultHook(planHook);
        return calls;
    }
};

// Drives CutJournal directly, without a Cut: the input keeps its bytes throughout, so each stretch
// read back from a record can be compared with `original`. Both layouts go through the same steps,
// and the checks of block images, digests and marks apply to the Blocks layout.
TEST_F(CutJournalTest, RecordsAlternateBetweenTwoSlotsAndTheNewestWholeOneWins) {
    MakeRandomInput(10000);
    const HANDLE input = CreateFileA(In().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, INVALID_HANDLE_VALUE);
    ASSERT_NE(input, INVALID_HANDLE_VALUE);
    const FileIdentity identity = IdentityOf(input);
    // Opens the journal by its path each time, so the checks see what is in the file and not what
    // the CutJournal object remembers. EXPECT is used here because gtest's ASSERT macros cannot
    // stand in a function that returns a value.
    const auto newestRecord = [&] {
        const JournalFile file = JournalFile::Open(Journal(), geteuid(), false);
        EXPECT_EQ(file.trust, JournalTrust::Trusted) << file.reason;
        return ReadJournal(file.file).newest;
    };
    for (const JournalLayout layout : {JournalLayout::Blocks, JournalLayout::First}) {
        const std::string what = layout == JournalLayout::Blocks ? "blocks" : "first layout";
        CutJournal journal;
        // The range is the 50 bytes from 100 in a file of 10000, with stretches of at most 1000
        // bytes. The tail that would move therefore begins at 150.
        ASSERT_TRUE(journal.Create(In(), input, 100, 50, 10000, 1000, layout)) << what;
        struct stat info;
        ASSERT_EQ(lstat(Journal().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0600u) << what << ": the journal holds the input's bytes";
        CutJournal second;
        // The first journal still exists here, so creating the second must fail on the name. errno
        // is checked at once, before another call can change it.
        EXPECT_FALSE(second.Create(In(), input, 100, 50, 10000, 1000)) << "one journal per file";
        EXPECT_EQ(errno, EEXIST);
        std::optional<JournalRecord> newest = newestRecord();
        ASSERT_TRUE(newest) << what;
        EXPECT_EQ(newest->step, JournalStep::Start);
        // The three records describe 150 to 100, 1150 to 1100 and 2150 to 2100, each 50 bytes
        // towards the start, with 1000, 2000 and 3000 bytes moved after them. Record is given
        // offsets and no bytes, so the content checked below must have been fetched from the
        // input.
        for (LONGLONG stretch = 0; stretch < 3; ++stretch) {
            const LONGLONG from = 150 + stretch * 1000;
            ASSERT_TRUE(journal.Record(JournalStep::Forward, from, from - 50, 1000, (stretch + 1) * 1000, 10000));
        }
        // One byte over the 1000 given to Create. The refused record must not use up a sequence
        // number or a slot: the newest is still number 3 below, counting the Start record as 0.
        EXPECT_FALSE(journal.Record(JournalStep::Forward, 0, 0, 1001, 0, 10000)) << "more than a slot holds";
        EXPECT_EQ(errno, EFBIG);
        newest = newestRecord();
        ASSERT_TRUE(newest) << what;
        EXPECT_EQ(newest->layout, layout);
        EXPECT_EQ(newest->sequence, 3u);
        EXPECT_TRUE(newest->identity.Names(identity)) << what;
        EXPECT_EQ(newest->sizeBefore, 10000);
        EXPECT_EQ(newest->start, 100);
        EXPECT_EQ(newest->length, 50);
        EXPECT_EQ(newest->from, 2150);
        EXPECT_EQ(newest->to, 2100);
        EXPECT_EQ(newest->movedAfter, 3000);
        EXPECT_EQ(Bytes(newest->Source(), newest->Source() + 1000), Slice(original, 2150, 1000)) << what;
        if (layout == JournalLayout::Blocks) {
            // Every block the stretch reads or writes, and the last stretch's new place digested.
            const LONGLONG block = newest->block;
            // With a block of 4096, the stretch reads up to 3150 and writes from 2100. Rounded
            // outwards to whole blocks that is 0 to 4096, so the image holds the first block. The
            // end is capped at the file size of 10000 for larger blocks. The digest covers 1100 to
            // 2100, where the stretch before this one was to go.
            EXPECT_GE(block, 4096);
            const LONGLONG imageFrom = 2100 - 2100 % block;
            const LONGLONG imageEnd = std::min<LONGLONG>(10000, (3150 + block - 1) / block * block);
            EXPECT_EQ(newest->imageFrom, imageFrom);
            EXPECT_EQ(newest->image, Slice(original, imageFrom, imageEnd - imageFrom));
            EXPECT_EQ(newest->digestFrom, 1100);
            EXPECT_EQ(newest->digestCount, 1000);
            EXPECT_EQ(newest->digest, JournalChecksum(0, original.data() + 1100, 1000));
        }
        // The newest record torn (its slot is the second one, sequence 3): the one before it.
        const Bytes whole = ReadBytes(Journal());
        // The slot's offset plus the encoded length less one is the last byte of the newest
        // record. A single flipped bit there must be enough for the whole record to be passed
        // over.
        const auto size = static_cast<LONGLONG>(whole.size());
        Bytes torn = whole;
        torn[JournalSlotOffset(*newest, size) + EncodeJournalRecord(*newest).size() - 1] ^= 1;
        WriteBytes(Journal(), torn);
        newest = newestRecord();
        ASSERT_TRUE(newest) << what;
        // Falling back gives the second stretch, from 1150, with its bytes intact: writing record
        // 3 must have left the other slot untouched.
        EXPECT_EQ(newest->sequence, 2u);
        EXPECT_EQ(Bytes(newest->Source(), newest->Source() + 1000), Slice(original, 1150, 1000)) << what;
        if (layout == JournalLayout::Blocks) {
            // A torn header of the first slot does not hide the second: garbage over its first block.
            torn = whole;
            // Starts again from the undamaged copy, so the second slot is whole once more and the
            // damage is now in the first. The reader must find the second slot without relying on
            // anything in the first 4096 bytes.
            for (std::size_t i = 0; i < 4096; ++i) torn[i] = static_cast<unsigned char>(i * 7 + 3);
            WriteBytes(Journal(), torn);
            newest = newestRecord();
            ASSERT_TRUE(newest);
            EXPECT_EQ(newest->sequence, 3u);
            // The records without a stretch that keep blocks a write changes: the Start before 30
            // bytes of the range go back, the Moved before the truncation to 9950 bytes.
            const LONGLONG block = newest->block;
            // Expected values with a block of 4096. The Start with 30 bytes going back covers 100
            // to 130, which lies in the first block, so the image is 0 to 4096. The Moved is for
            // the new size 9950: 9950 % 4096 is 1758, so it keeps 8192 to 9950, the part of the
            // last block that stays. PutBack keeps no bytes.
            const struct {
                JournalStep step;
                LONGLONG rangeBack;
                LONGLONG from;
                LONGLONG count;
                LONGLONG imageFrom;
                LONGLONG imageEnd;
            } marks[] = {
                {JournalStep::Start, 30, 100, 30, 0, std::min<LONGLONG>(10000, block)},
                {JournalStep::Moved, 0, 9950 - 9950 % block, 9950 % block, 9950 - 9950 % block, 9950},
                {JournalStep::PutBack, 30, 0, 0, 0, 0},
            };
            for (const auto& m : marks) {
                ASSERT_TRUE(journal.Mark(m.step, 10000, m.rangeBack));
                newest = newestRecord();
                ASSERT_TRUE(newest);
                EXPECT_EQ(newest->step, m.step);
                EXPECT_EQ(newest->from, m.from);
                // A mark moves nothing, so its source and its target are the same place.
                EXPECT_EQ(newest->to, m.from);
                EXPECT_EQ(newest->count, m.count);
                EXPECT_EQ(newest->imageFrom, m.imageFrom);
                EXPECT_EQ(newest->image, Slice(original, static_cast<std::size_t>(m.imageFrom),
                                               static_cast<std::size_t>(m.imageEnd - m.imageFrom)));
            }
        }
        // The journal must be gone before the next layout's turn, as Create refuses a name that is
        // taken.
        EXPECT_TRUE(journal.Remove());
        EXPECT_FALSE(Exists(Journal())) << what;
    }
    CloseHandle(input);
}

// Each case first runs without a crash to learn how many counted calls its Cut makes. Then, for
// each chosen call, the input is restored, a child process cuts and ends just before that call,
// and the parent completes from what is left on the disk. The journal and the input are the link
// between the two processes.
TEST_F(CutJournalTest, ACutInterruptedAtAnyPointIsCompletedExactlyFromItsJournal) {
    // Stretches of 64 KiB: each short range moves in many of them, each recorded first.
    FlushStretchScope stretch(64 << 10);
    // Each range is shorter than the 64 KiB stretch, which is what makes the Cut keep a journal;
    // the third is the longest such range, 65535 bytes. In the last case copying ranges within the
    // input fails with ENOSYS from the first call and the fourth write fails with EIO, so the
    // crash points also fall in the way back.
    const struct {
        const char* what;
        std::size_t size;
        std::size_t start;
        std::size_t length;
        std::function<void(FaultPlan&)> faults;
        Ids messages;  // of the Cut that no crash ends
    } cases[] = {
        {"unaligned", 300000, 1000, 4096 + 7, nullptr, {118}},
        {"at the start, one byte", 200000, 0, 1, nullptr, {118}},
        {"the stretch less one", 400000, 5000, (64 << 10) - 1, nullptr, {118}},
        {"a failed write in the fourth stretch: put back, each stretch back recorded too", 300000, 777, 3000,
         [this](FaultPlan& p) { p.Fail(FileStep::Write, In(), 4, 4, EIO).FailFrom(FileStep::CopyRange, In(), 1, ENOSYS); },
         {113, 128}},
    };
    for (const auto& c : cases) {
        MakeRandomInput(c.size);
        const Bytes cut = WithoutRange(c.start, c.length);
        const int calls = CountOrCrash(c.start, c.length, 0, c.faults);
        ASSERT_EQ(MessageIds(), c.messages) << c.what;
        // A Cut that runs to its end, put back or not, must have deleted its journal; the crash
        // runs rely on starting without one.
        ASSERT_FALSE(Exists(Journal())) << c.what;
        int completed = 0;
        // Every call up to 300 of them, then a spread of them.
        const int step = std::max(1, calls / 300);
        // The step is a whole division: 599 calls still give 1, so every call is tried, while 900
        // give 3 and the crashes come before calls 1, 4, 7 and so on.
        for (int crashAt = 1; crashAt <= calls; crashAt += step) {
            WriteBytes(In(), original);
            // The child is needed because the crash ends the process that runs the Cut. Its fault
            // plan ends with it, so the completion in the parent meets no injected errors.
            RunInChild([&] { CountOrCrash(c.start, c.length, crashAt, c.faults); });
            // Must be read before the recovery, which deletes the journal in the outcomes accepted
            // below.
            const bool hadJournal = Exists(Journal());
            const CutRecovery recovery = RecoverInterruptedCut(In());
            const Bytes now = ReadBytes(In());
            const std::string where = std::string(c.what) + ", crash before call " + std::to_string(crashAt);
            EXPECT_FALSE(Exists(Journal())) << where;
            switch (recovery.result) {
                // The result is the cut file even in the case whose Cut was being put back when it
                // ended: the completion goes forward and does not resume the way back.
                case CutRecoveryResult::Completed:
                    ++completed;
                    EXPECT_EQ(now, cut) << where;
                    ASSERT_FALSE(recovery.messages.empty()) << where;
                    EXPECT_EQ(recovery.messages.back().stringId, static_cast<UINT>(IDS_INTERRUPTED_CUT_COMPLETED))
                        << where;
                    break;
                // With nothing to complete, the file must be wholly cut or wholly as it was, and
                // no message is given. NoJournal has to agree with what was seen before the
                // recovery; a journal that was there and had no work left is reported as Removed.
                case CutRecoveryResult::Removed:
                case CutRecoveryResult::NoJournal:
                    EXPECT_TRUE(now == cut || now == original) << where;
                    EXPECT_TRUE(recovery.messages.empty()) << where;
                    EXPECT_EQ(recovery.result == CutRecoveryResult::NoJournal, !hadJournal) << where;
                    break;
                default:
                    ADD_FAILURE() << where << ": result " << static_cast<int>(recovery.result);
                    // Clears away a journal the recovery did not deal with, so that one failure
                    // does not spoil the crash points after it.
                    unlink(Journal().c_str());
            }
        }
        // Without this the loop could pass with every crash falling before the journal was made or
        // after it was deleted, and no completion tested at all.
        EXPECT_GT(completed, 10) << c.what << ": most crash points leave a Cut to complete";
    }
}

// Runs a Cut to its end, once succeeding and once put back after a failed third write, then puts
// back a late copy of its journal. The recovery must see that the work is over; moving the tail
// again would damage a file that is already right.
TEST_F(CutJournalTest, AJournalThatOutlivedItsCutIsRemovedWithoutAWord) {
    FlushStretchScope stretch(64 << 10);
    const std::size_t start = 100;
    const std::size_t length = 5000;
    for (const bool failed : {false, true}) {
        MakeRandomInput(250000);
        // The journal as it was just before its deletion, which a power loss could undo.
        const std::string kept = folder / "kept";
        FaultPlan plan;
        if (failed) plan.Fail(FileStep::Write, In(), 3, 3, EIO).FailFrom(FileStep::CopyRange, In(), 1, ENOSYS);
        const FileFaultHook planHook = SetFileFaultHook(nullptr);
        // The hook runs before the call it is told of. Each data flush met while the journal
        // exists overwrites `kept`, so what remains after the Cut is the journal as of the last
        // such flush.
        SetFileFaultHook([&](FileStep step, HANDLE file, LONGLONG offset, LONGLONG count) {
            const int error = planHook(step, file, offset, count);
            if (step == FileStep::FlushData && Exists(Journal())) {
                WriteBytes(kept, ReadBytes(Journal()));
            }
            return error;
        });
        const ExtractOutcome outcome = Cut(start, length);
        SetFileFaultHook(planHook);
        ASSERT_EQ(outcome.result, failed ? ExtractResult::Restored : ExtractResult::Succeeded);
        ASSERT_TRUE(Exists(kept)) << "the journal was not seen before its deletion";
        ASSERT_FALSE(Exists(Journal()));
        // The rename also takes `kept` away, so its existence in the second pass proves that the
        // second Cut wrote a copy of its own.
        ASSERT_EQ(rename(kept.c_str(), Journal().c_str()), 0);
        const Bytes before = ReadBytes(In());
        EXPECT_EQ(before, failed ? original : WithoutRange(start, length));
        const CutRecovery recovery = RecoverInterruptedCut(In());
        EXPECT_EQ(recovery.result, CutRecoveryResult::Removed) << (failed ? "put back" : "cut");
        EXPECT_TRUE(recovery.messages.empty());
        EXPECT_EQ(ReadBytes(In()), before);
        EXPECT_FALSE(Exists(Journal()));
    }
}

// One interrupted Cut is made and kept in memory as two byte strings, the input and the journal.
// Each case starts from that pair, damages one thing, and expects the recovery to stop the command
// and leave both files as it found them.
TEST_F(CutJournalTest, AJournalThatDoesNotMatchTheFileChangesNothing) {
    FlushStretchScope stretch(64 << 10);
    const std::size_t start = 2000;
    const std::size_t length = 3000;
    MakeRandomInput(300000);
    // A Cut interrupted in its move: its journal and its input as the crash left them.
    const int calls = CountOrCrash(start, length, 0);
    // The counting run completed its Cut, so the input has to be restored before the run that
    // crashes. Half of the calls is meant to land in the move, which the check for a Forward
    // record below confirms.
    WriteBytes(In(), original);
    RunInChild([&] { CountOrCrash(start, length, calls / 2); });
    ASSERT_TRUE(Exists(Journal()));
    const Bytes interrupted = ReadBytes(In());
    const Bytes journal = ReadBytes(Journal());
    const std::optional<JournalRecord> newest = [&] {
        const JournalFile file = JournalFile::Open(Journal(), geteuid(), false);
        return ReadJournal(file.file).newest;
    }();
    ASSERT_TRUE(newest);
    ASSERT_EQ(newest->step, JournalStep::Forward);
    // WrittenEnd must lie at or before the stretch's last byte. Were that byte one a stretch
    // writes, a different value there could be a half-done write and would not prove that the file
    // had changed.
    ASSERT_GE(newest->from + newest->count - 1, newest->WrittenEnd()) << "the byte changed below is one no stretch writes";

    const std::string other = folder / "other.bin";
    const struct {
        const char* what;
        std::function<std::string()> damage;  // yields the file the command is given
    } cases[] = {
        {"another file's journal",
         [&] {
             // The other file has the very same bytes and size, so its identity is what tells it
             // from the file the journal was made for.
             WriteBytes(other, interrupted);
             WriteBytes(CutJournalPath(other), journal);
             return other;
         }},
        {"both records damaged",
         [&] {
             // One byte is flipped at the same place in each half of the journal, since the two
             // slots share the file. With a single half damaged, the other record would still be
             // found and used.
             Bytes bad = journal;
             bad[200] ^= 1;
             bad[bad.size() / 2 + 200] ^= 1;
             WriteBytes(Journal(), bad);
             return In();
         }},
        {"a byte of the stretch that no stretch had reached changed since",
         [&] {
             Bytes changed = interrupted;
             changed[static_cast<std::size_t>(newest->from + newest->count - 1)] ^= 0x40;
             WriteBytes(In(), changed);
             return In();
         }},
        {"another size",
         [&] {
             Bytes longer = interrupted;
             longer.push_back(7);
             WriteBytes(In(), longer);
             return In();
         }},
    };
    for (const auto& c : cases) {
        WriteBytes(In(), interrupted);
        WriteBytes(Journal(), journal);
        const std::string path = c.damage();
        // Taken after the damage, because the comparison is with the files as the recovery met
        // them, not with the undamaged pair.
        const Bytes file = ReadBytes(path);
        const Bytes journalBefore = ReadBytes(CutJournalPath(path));
        const CutRecovery recovery = RecoverInterruptedCut(path);
        EXPECT_EQ(recovery.result, CutRecoveryResult::Mismatch) << c.what;
        EXPECT_TRUE(recovery.StopsTheCommand()) << c.what;
        ASSERT_EQ(recovery.messages.size(), 1u) << c.what;
        EXPECT_EQ(recovery.messages[0].stringId, static_cast<UINT>(IDS_JOURNAL_MISMATCH)) << c.what;
        // The text must name the journal, so that the user knows which file stands in the way.
        EXPECT_NE(recovery.messages[0].Text().find(CutJournalPath(path)), std::string::npos) << c.what;
        EXPECT_EQ(ReadBytes(path), file) << c.what;
        EXPECT_EQ(ReadBytes(CutJournalPath(path)), journalBefore) << c.what;
    }
    // The matching journal completes the Cut.
    WriteBytes(In(), interrupted);
    // The same pair without damage is the control: it shows that the refusals above came from the
    // damage and not from the way the files were written back.
    WriteBytes(Journal(), journal);
    EXPECT_EQ(RecoverInterruptedCut(In()).result, CutRecoveryResult::Completed);
    EXPECT_EQ(ReadBytes(In()), WithoutRange(start, length));
}

// Leaves a Cut interrupted halfway, then asks for a Copy of the same file twice, answering No and
// then Yes, to check that the state of the file is settled before the request is looked at any
// further.
TEST_F(CutJournalTest, AnyCommandOnTheFileAsksFirstAndCompletesTheCutOnYes) {
    FlushStretchScope stretch(64 << 10);
    MakeRandomInput(300000);
    const Bytes cut = WithoutRange(2000, 3000);
    const int calls = CountOrCrash(2000, 3000, 0);
    WriteBytes(In(), original);
    RunInChild([&] { CountOrCrash(2000, 3000, calls / 2); });
    ASSERT_TRUE(Exists(Journal()));
    const Bytes interrupted = ReadBytes(In());
    const Bytes journal = ReadBytes(Journal());
    // A Copy of the file: the question comes before the request's own questions and tests.
    Fill("in.bin", "copy.bin", kModeCopy, "0x1O", "99");
    // The start is typed as 0x1O, ending in the letter O, which raises a question of its own. The
    // question about the interrupted Cut must still be the one that comes back.
    const RangeValidation validation = ValidateRangeRequest(request);
    ASSERT_TRUE(validation.AsksQuestion());
    EXPECT_EQ(*validation.message, CompleteInterruptedCutQuestion(In()));
    EXPECT_EQ(validation.message->Text(), "A Cut of " + In() + " was interrupted; its journal " + Journal() +
                                              " holds what it needs to complete.\nDo you want to complete the "
                                              "interrupted Cut now?");
    // No: nothing changes.
    std::vector<UINT> asked;
    // Answering No ends the command at once: one question is asked, and the one about the number
    // is not reached.
    ExtractOutcome outcome = ExtractRange(request, {}, NoProgress(), [&](const ExtractMessage& question) {
        asked.push_back(question.stringId);
        return false;
    });
    EXPECT_EQ(asked, Ids{IDS_COMPLETE_INTERRUPTED_CUT});
    EXPECT_EQ(outcome.result, ExtractResult::Refused);
    EXPECT_EQ(ReadBytes(In()), interrupted);
    EXPECT_EQ(ReadBytes(Journal()), journal);
    EXPECT_FALSE(Exists(folder / "copy.bin"));
    // Yes: completed (176), then the command runs on the file as cut.
    asked.clear();
    outcome = ExtractRange(request, {}, NoProgress(), [&](const ExtractMessage& question) {
        asked.push_back(question.stringId);
        return true;
    });
    // Two questions in this order: the completion, then the number, of which 0x1 is read and the O
    // is taken as text after it.
    EXPECT_EQ(asked, (Ids{IDS_COMPLETE_INTERRUPTED_CUT, IDS_NUMBER_READ_BEFORE_TEXT}));
    told = outcome.messages;
    EXPECT_EQ(MessageIds(), (Ids{IDS_INTERRUPTED_CUT_COMPLETED, 115}));
    EXPECT_EQ(ReadBytes(In()), cut);
    // The copy starts at 1, the value read from 0x1O, and its 99 bytes come from the cut content,
    // so the completion must have ended before the Copy read the file.
    EXPECT_EQ(ReadBytes(folder / "copy.bin"), Slice(cut, 1, 99));
    EXPECT_FALSE(Exists(Journal()));
}

// The file itself may be written by anyone, but its folder has no write permission, so the input
// could be changed while no journal can be created beside it.
TEST_F(CutJournalTest, AShortRangeInAFolderThatIsNotWritableIsRefusedBeforeAnythingChanges) {
    const std::string locked = folder / "locked";
    ASSERT_EQ(mkdir(locked.c_str(), 0777), 0);
    const std::string in = locked + "/in.bin";
    MakeRandomInput(100000);
    WriteBytes(in, original);
    ASSERT_EQ(chmod(in.c_str(), 0666), 0);
    ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
    const std::string out = folder / "tmp/out.bin";  // a folder anyone may write in
    // Root is not held back by a folder's mode, so the privileges have to be dropped for the
    // refusal to occur. That happens in a child, which leaves the test process with its own.
    RunInChild([&] {
        BecomeUnprivileged();
        Fill(in, out, kModeCut, "10", "500", kEndOffset);
        ExtractOutcome outcome = ExtractRange(request);
        ASSERT_EQ(outcome.messages.size(), 1u);
        EXPECT_EQ(outcome.messages[0].stringId, static_cast<UINT>(IDS_CUT_NEEDS_JOURNAL));
        EXPECT_EQ(outcome.messages[0].kind, MessageKind::RefusedEntry);
        EXPECT_EQ(outcome.result, ExtractResult::Refused);
        EXPECT_EQ(ReadBytes(in), original);
        EXPECT_FALSE(Exists(out)) << "the output is not created";
        // A range at the end needs no journal: cut there.
        Fill(in, out, kModeCut, "99000", "1000", kEndOffset);
        // 99000 plus 1000 is the file's size of 100000: no bytes follow the range, so nothing
        // moves and shortening the file is enough.
        outcome = ExtractRange(request);
        EXPECT_EQ(outcome.result, ExtractResult::Succeeded);
        EXPECT_EQ(ReadBytes(in), Slice(original, 0, 99000));
    });
    // Write permission on the folder is needed to delete the file in it, so without this a run
    // that is not root could not clear up the test's folder.
    chmod(locked.c_str(), 0755);
}

TEST_F(CutJournalTest, AJournalThatItsFileSystemMakesAnyonesIsRefusedBeforeTheInputChanges) {
    // A file system that gives every file mode 0777 (a FAT one mounted with umask=000; here a
    // folder mounted again through bindfs with every permission): the journal just made there
    // would let anyone read and change the input's bytes, so the Cut does not keep it.
    const std::string real = folder / "real";
    const std::string mounted = folder / "anyones";
    // The first function prepares the mount and returns why it cannot, or an empty string when it
    // is ready; the second holds the checks that need the mount.
    RunWithPrivateMounts(
        [&] {
            if (geteuid() != 0 || !Quietly("command -v bindfs")) return std::string("needs root and bindfs");
            mkdir(real.c_str(), 0700);
            mkdir(mounted.c_str(), 0700);
            if (!Quietly("bindfs -p a=rwx '" + real + "' '" + mounted + "'")) return std::string("bindfs cannot mount here");
            return std::string();
        },
        [&] {
            const std::string in = mounted + "/in.bin";
            MakeRandomInput(100000);
            WriteBytes(in, original);
            // The output goes to the test's own folder, outside the mount, so the mode seen in the
            // refusal is that of the journal, which is made beside the input.
            Fill(in, Out(), kModeCut, "10", "500", kEndOffset);
            const ExtractOutcome outcome = ExtractRange(request);
            ASSERT_EQ(outcome.messages.size(), 1u);
            EXPECT_EQ(outcome.messages[0].stringId, static_cast<UINT>(IDS_CUT_JOURNAL_NAME_TAKEN));
            EXPECT_NE(outcome.messages[0].Text().find("mode 0777"), std::string::npos) << outcome.messages[0].Text();
            EXPECT_FALSE(outcome.Succeeded());
            EXPECT_EQ(ReadBytes(in), original);
            EXPECT_FALSE(Exists(CutJournalPath(in))) << "the journal goes again";
            // bindfs serves the mount from a process of its own, which ends when the folder is
            // unmounted.
            Quietly("fusermount -u '" + mounted + "'");
        });
}

}  // namespace
