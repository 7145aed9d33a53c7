// A stop asked for in each phase of a Copy or Cut: what the input, the output and the messages
// say afterwards, and the phases the progress went through.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "ExtractFixture.h"
#include "FaultPlan.h"
#include "FileRanges.h"
#include "StopInPhase.h"

namespace {

using namespace testsupport;

// A range of 1 MiB and a byte (no multiple of any block size: the move in place runs), 6 MiB
// behind it, all copied in read/write pieces of 1 MiB so that each phase has several pieces.
constexpr std::size_t kStart = 1000;
constexpr std::size_t kLength = (1u << 20) + 1;
constexpr std::size_t kTail = 6u << 20;
constexpr std::size_t kSize = kStart + kLength + kTail;

class CutCancel : public ExtractFixture {
protected:
    ExtractOutcome RunWith(int mode, IExtractProgress& progress) {
        unlink((folder / "out.bin").c_str());
        FillInToOut(mode, kStart, kLength);
        const ExtractOutcome outcome = ExtractRange(request, OutputTarget(), progress);
        told = outcome.messages;
        return outcome;
    }
};

enum class Left { Original, Cut };
using P = ExtractPhase;

TEST_F(CutCancel, AStopInEachPhaseLeavesTheInputUnchangedOrExactlyCut) {
    const struct {
        const char* what;
        int mode;
        ExtractPhase phase;
        int nth;  // the update of that phase from which on the stop is asked for
        ExtractResult result;
        Ids messages;
        Left left;
        std::size_t outputSize;
        std::vector<ExtractPhase> phases;
        ExtractStop stop;  // what the stop turned into; None: no stop was seen
    } cases[] = {
        {"Copy, after the first piece", kModeCopy, P::Copying, 2, ExtractResult::Cancelled, {150}, Left::Original,
         1u << 20, {P::Copying}, ExtractStop::Stopping},
        {"Cut, after the first piece of the copy", kModeCut, P::Copying, 2, ExtractResult::Cancelled, {150},
         Left::Original, 1u << 20, {P::Copying}, ExtractStop::Stopping},
        {"Cut, while flushing the output", kModeCut, P::Flushing, 1, ExtractResult::Cancelled, {150}, Left::Original,
         kLength, {P::Copying, P::Flushing}, ExtractStop::Stopping},
        {"Cut, while reserving", kModeCut, P::Reserving, 1, ExtractResult::Cancelled, {150}, Left::Original, kLength,
         {P::Copying, P::Flushing, P::Reserving}, ExtractStop::Stopping},
        {"Cut, after the first piece of the move: undone", kModeCut, P::Moving, 2, ExtractResult::Interrupted,
         {151}, Left::Original, kLength, {P::Copying, P::Flushing, P::Reserving, P::Moving, P::Restoring},
         ExtractStop::Undoing},
        {"Cut, with most of the move done: finished", kModeCut, P::Moving, 6, ExtractResult::Succeeded, {118},
         Left::Cut, kLength, {P::Copying, P::Flushing, P::Reserving, P::Moving, P::Truncating},
         ExtractStop::Finishing},
        {"Cut, while truncating: runs to its end", kModeCut, P::Truncating, 1, ExtractResult::Succeeded, {118},
         Left::Cut, kLength, {P::Copying, P::Flushing, P::Reserving, P::Moving, P::Truncating}, ExtractStop::None},
    };
    for (const auto& c : cases) {
        MakeInput(kSize);
        FaultPlan plan;
        plan.FailFrom(FileStep::CopyRange, folder / "in.bin", 1, ENOSYS);
        plan.FailFrom(FileStep::CopyRange, folder / "out.bin", 1, ENOSYS);
        StopInPhase progress(c.phase, c.nth);
        const ExtractOutcome outcome = RunWith(c.mode, progress);
        EXPECT_EQ(outcome.result, c.result) << c.what;
        EXPECT_EQ(MessageIds(), c.messages) << c.what;
        EXPECT_EQ(progress.phases, c.phases) << c.what;
        EXPECT_EQ(progress.stops.empty() ? ExtractStop::None : progress.stops.back(), c.stop) << c.what;
        EXPECT_EQ(ReadBytes(folder / "in.bin"), c.left == Left::Original ? original : WithoutRange(kStart, kLength))
            << c.what;
        // The output keeps what was copied: the range's first bytes, or all of it.
        EXPECT_EQ(ReadBytes(folder / "out.bin"), Slice(original, kStart, c.outputSize)) << c.what;
        if (c.messages == Ids{150}) {
            EXPECT_EQ(told[0].Text(), "Cancelled. The input file is unchanged.\nThe output file " +
                                                     (folder / "out.bin") + " keeps what was copied into it so far.")
                << c.what;
        }
        if (c.messages == Ids{151}) {
            EXPECT_EQ(told[0].Text(),
                      "Cancelled. The input file was put back as it was before the Cut.\nThe range is also in the "
                      "output file " + (folder / "out.bin"))
                << c.what;
        }
        if (c.result == ExtractResult::Succeeded) {
            EXPECT_EQ(progress.last.done, progress.last.total) << c.what;
        }
    }
}

TEST_F(CutCancel, AFailureWhileUndoingAStopStillEndsWithTheInputWholeOrCut) {
    // The undo cannot read the range back from the output: the move is completed instead.
    MakeInput(kSize);
    FaultPlan plan;
    plan.FailFrom(FileStep::CopyRange, folder / "in.bin", 1, ENOSYS);
    plan.FailFrom(FileStep::CopyRange, folder / "out.bin", 1, ENOSYS);
    plan.FailFrom(FileStep::Read, folder / "out.bin", 1, EIO);
    StopInPhase progress(P::Moving, 2);
    const ExtractOutcome outcome = RunWith(kModeCut, progress);
    EXPECT_EQ(outcome.result, ExtractResult::Succeeded);
    EXPECT_EQ(MessageIds(), Ids{118});
    EXPECT_EQ(ReadBytes(folder / "in.bin"), WithoutRange(kStart, kLength));
}

}  // namespace
