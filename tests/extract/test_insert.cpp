// The Insert: a piece file's bytes go into the input at the start address, the bytes from there
// on move up. Its placements, the Cut it takes back, its validation, its failures, stops and
// recovery, and the states a power loss could leave during it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/falloc.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "CutJournal.h"
#include "CutRecovery.h"
#include "ExtractFixture.h"
#include "FaultPlan.h"
#include "InsertPiece.h"
#include "PowerLoss.h"
#include "PrivateMounts.h"
#include "Resource.h"
#include "StopInPhase.h"

namespace {

using namespace testsupport;

// The most the move up writes between two flushes, lowered for a scope.
class InsertStretchScope {
public:
    // The setter hands back the value it replaces, so the scope can restore whatever was in force,
    // including the value of an enclosing scope.
    explicit InsertStretchScope(LONGLONG bytes) : m_previous(SetInsertFlushStretch(bytes)) {}
    ~InsertStretchScope() { SetInsertFlushStretch(m_previous); }

private:
    LONGLONG m_previous;
};

// FALLOC_FL_INSERT_RANGE allowed or not for a scope.
class InsertRangeScope {
public:
    explicit InsertRangeScope(bool allowed) : m_previous(SetInsertRangeAllowed(allowed)) {}
    // Restoring in the destructor also covers a test left early by a failed ASSERT, which returns
    // from the test function, so the next test does not inherit the setting.
    ~InsertRangeScope() { SetInsertRangeAllowed(m_previous); }

private:
    bool m_previous;
};

// Fixture for an Insert of piece.bin into in.bin. MakeFiles keeps the bytes of both files in
// memory, RunInsert works on the files on disk, and Inserted builds the expected result from the
// kept bytes. A test that writes the files itself has to set original or piece before it relies on
// Inserted.
class Insert : public ExtractFixture {
protected:
    std::string In() const { return folder / "in.bin"; }
    std::string Piece() const { return folder / "piece.bin"; }
    std::string Journal() const { return CutJournalPath(In()); }

    // in.bin of `size` random bytes and piece.bin of `length` others.
    void MakeFiles(std::size_t size, std::size_t length) {
        // The seeds are derived from the lengths, so a case gets the same bytes on each run: a
        // size of 1000 gives seed 7001, a piece of 10 bytes gives seed 135.
        original = RandomBytes(size, static_cast<unsigned>(size * 7 + 1));
        piece = RandomBytes(length, static_cast<unsigned>(length * 13 + 5));
        WriteBytes(In(), original);
        WriteBytes(Piece(), piece);
    }

    // The expected input after an Insert at start, which must not exceed the original's size. With
    // 100000 original bytes, start 4097 and a piece of 5000, it is 4097 bytes, the 5000 of the
    // piece, then the remaining 95903, 105000 in all. A start equal to the size leaves the last
    // part empty, which is an append.
    Bytes Inserted(std::size_t start) const {
        Bytes bytes = Slice(original, 0, start);
        bytes.insert(bytes.end(), piece.begin(), piece.end());
        bytes.insert(bytes.end(), original.begin() + static_cast<std::ptrdiff_t>(start), original.end());
        return bytes;
    }

    // Fills the request with an empty End field and runs it. The request stays filled afterwards,
    // so a test can validate the same one again, and the messages are kept in told for checks made
    // after the outcome has gone out of scope.
    ExtractOutcome RunInsert(std::size_t start, IExtractProgress& progress = NoProgress()) {
        Fill("in.bin", "piece.bin", kModeInsert, std::to_string(start), "");
        const ExtractOutcome outcome = ExtractRange(request, OutputTarget(), progress);
        told = outcome.messages;
        return outcome;
    }

    Bytes piece;
};

constexpr std::size_t kStretch = 16 << 10;  // four blocks of 4 KiB

TEST_F(Insert, PutsThePieceAtEveryKindOfPlaceWithTheSuccessMessage) {
    // Starts at the beginning, aligned and unaligned in the middle, at the end; pieces shorter and
    // longer than a block and than the stretch (the long ones keep no stretch in the journal);
    // both ways on ext4 and xfs: FALLOC_FL_INSERT_RANGE and the move in place.
    InsertStretchScope stretch(kStretch);
    const std::size_t sizes[] = {0, 1, 4096, 100000};
    const std::size_t lengths[] = {1, 4095, 4096, 5000, kStretch + 1, 3 * kStretch, 3 * kStretch + 8191};
    for (const bool insertRange : {true, false}) {
        InsertRangeScope allowed(insertRange);
        for (const std::size_t size : sizes) {
            for (const std::size_t length : lengths) {
                // A size of 0 gives start 0 three times and a size of 1 gives 0, 0 and 1; 8192 and
                // 4097 come in only for the size of 100000, as a start on a 4 KiB boundary and one
                // just past it. That makes 14 starts over the four sizes, so with seven lengths
                // and both ways 196 Inserts.
                std::vector<std::size_t> starts = {0, size / 2, size};
                if (size >= 8192) starts.push_back(8192);
                if (size > 4097) starts.push_back(4097);
                for (const std::size_t start : starts) {
                    // Made anew for each start, because the Insert before it has changed in.bin.
                    MakeFiles(size, length);
                    const ExtractOutcome outcome = RunInsert(start);
                    const std::string what = "size " + std::to_string(size) + ", piece " + std::to_string(length) +
                                             " at " + std::to_string(start) + (insertRange ? "" : ", in place");
                    ASSERT_TRUE(outcome.Succeeded()) << what << ": " << (told.empty() ? "" : told.back().Text());
                    EXPECT_TRUE(ReadBytes(In()) == Inserted(start)) << what;
                    EXPECT_TRUE(ReadBytes(Piece()) == piece) << what << ": the piece is only read";
                    EXPECT_FALSE(Exists(Journal())) << what;
                    // Has to be an ASSERT: the lines below read told[0], which does not exist if
                    // no message was given.
                    ASSERT_EQ(told.size(), 1u) << what;
                    EXPECT_EQ(told[0].stringId, kInsertSucceededStringId);
                    EXPECT_EQ(told[0].kind, MessageKind::Success);
                    // The last value is the size after the Insert, so a piece of 5000 bytes into
                    // 100000 has to be reported as 105000, grouped like the piece's length.
                    const std::vector<std::string> values = {
                        GroupedDecimal(length), Piece(), In(), start == 0 ? "0x0" : "", std::to_string(start),
                        GroupedDecimal(size + length)};
                    ASSERT_EQ(told[0].values.size(), values.size());
                    for (std::size_t v : {0u, 1u, 2u, 4u, 5u}) EXPECT_EQ(told[0].values[v], values[v]) << what;
                }
            }
        }
    }
}

TEST_F(Insert, ACutFollowedByItsInsertGivesBackTheOriginal) {
    // Aligned, unaligned, the whole file and the end of the file: the Cut's output inserted at the
    // Cut's start address gives the input back byte for byte.
    InsertStretchScope stretch(kStretch);
    // 8192 with 20480 bytes lies on 4 KiB boundaries at both ends, 1001 with 3333 at neither, and
    // 4096 with 100000 only at its start. The whole-file Cut leaves an empty input for the Insert
    // to fill. 150000 with 50000 and 69999 with 1 reach the end of the file, so their Inserts are
    // appends.
    const struct {
        std::size_t size, start, length;
    } cases[] = {
        {200000, 8192, 4096 * 5}, {200000, 1001, 3333}, {200000, 0, 200000}, {200000, 150000, 50000},
        {300000, 4096, 100000},   {70000, 69999, 1},
    };
    for (const bool insertRange : {true, false}) {
        InsertRangeScope allowed(insertRange);
        for (const auto& c : cases) {
            original = RandomBytes(c.size, static_cast<unsigned>(c.start + 3));
            WriteBytes(In(), original);
            // The piece of the round before must be gone, so that the bytes inserted below can
            // come only from this round's Cut.
            unlink(Piece().c_str());
            // With kEndOffset the fifth field counts from the start address: start 1001 and 3333
            // take the bytes from 1001 up to, but not including, 4334.
            Fill("in.bin", "piece.bin", kModeCut, std::to_string(c.start), std::to_string(c.length), kEndOffset);
            ASSERT_TRUE(ExtractRange(request).Succeeded());
            // The member piece is not set in this test, since the piece comes from the Cut, so the
            // result is compared with original and not with Inserted.
            ASSERT_TRUE(RunInsert(c.start).Succeeded()) << c.start << " " << c.length;
            const Bytes now = ReadBytes(In());
            // On a failure EXPECT_EQ prints both checksums, which stay short where 200000 bytes
            // would not. The comparison of the bytes themselves follows, because equal checksums
            // alone do not prove equal files.
            EXPECT_EQ(JournalChecksum(0, now.data(), now.size()), JournalChecksum(0, original.data(), original.size()))
                << c.start << ", " << c.length << (insertRange ? "" : " in place");
            EXPECT_TRUE(now == original);
        }
    }
}

TEST_F(Insert, TheValidationRefusesInTheDialogsOrder) {
    // With 1000 bytes in the input, 1000 is the last start accepted, as an append, and 1001 the
    // first one beyond the end.
    MakeFiles(1000, 10);
    WriteBytes(folder / "empty.bin", {});
    mkdir((folder / "folder").c_str(), 0755);
    // Each row has one thing wrong and is otherwise a usable request, so the message can be traced
    // to that field. The row with ./in.bin names the same file in another spelling, which a plain
    // comparison of the two texts would miss.
    const struct {
        const char* input;
        const char* piece;
        const char* start;
        UINT id;
    } cases[] = {
        {"", "piece.bin", "0", IDS_EMPTY_FIELDS},
        {"in.bin", "", "0", IDS_EMPTY_FIELDS},
        {"in.bin", "piece.bin", "", IDS_EMPTY_FIELDS},
        {"in.bin", "in.bin", "0", IDS_SAME_FILE},
        {"in.bin", "./in.bin", "0", IDS_SAME_FILE},
        {"in.bin", "piece.bin", "zz", IDS_INVALID_START},
        {"in.bin", "piece.bin", "-1", IDS_NEGATIVE_ADDRESS},
        {"in.bin", "empty.bin", "0", IDS_PIECE_UNUSABLE},
        {"in.bin", "folder", "0", IDS_PIECE_UNUSABLE},
        {"folder", "piece.bin", "0", IDS_OPEN_INPUT_FAILED},
        {"in.bin", "piece.bin", "1001", IDS_START_BEYOND_END},
    };
    for (const auto& c : cases) {
        Fill(c.input, c.piece, kModeInsert, c.start, "");
        const RangeValidation validation = ValidateRangeRequest(request);
        ASSERT_TRUE(validation.message) << c.input << " " << c.piece << " " << c.start;
        EXPECT_EQ(validation.message->stringId, c.id) << c.input << " " << c.piece << " " << c.start;
        // A refusal and a question both arrive in message; AsksQuestion tells them apart, and
        // these rows have to be refusals that no answer can get past.
        EXPECT_FALSE(validation.AsksQuestion());
    }
    // End and Offset are neither read nor tested; the start may equal the size (an append).
    Fill("in.bin", "piece.bin", kModeInsert, "1000", "nonsense");
    RangeValidation validation = ValidateRangeRequest(request);
    ASSERT_TRUE(validation.range);
    // For an Insert the range's length is the size of the piece, here 10, and outputPath names the
    // piece, although the command reads from it.
    EXPECT_EQ(validation.range->mode, kModeInsert);
    EXPECT_EQ(validation.range->length, 10);
    EXPECT_EQ(validation.range->outputPath, Piece());
    // Text after the start's number asks, as for a Cut.
    Fill("in.bin", "piece.bin", kModeInsert, "12abc", "");
    validation = ValidateRangeRequest(request);
    ASSERT_TRUE(validation.AsksQuestion());
    EXPECT_EQ(validation.message->stringId, IDS_NUMBER_READ_BEFORE_TEXT);

    // A journal's name taken by a link is named, and the Insert that needs it refused.
    ASSERT_EQ(symlink("/etc/passwd", Journal().c_str()), 0);
    Fill("in.bin", "piece.bin", kModeInsert, "5", "");
    validation = ValidateRangeRequest(request);
    ASSERT_TRUE(validation.message);
    // The refusal itself says that the Insert needs its journal, while the cause, the link in the
    // journal's place, comes separately as a note.
    EXPECT_EQ(validation.message->stringId, IDS_INSERT_NEEDS_JOURNAL);
    ASSERT_EQ(validation.notes.size(), 1u);
    EXPECT_EQ(validation.notes[0].stringId, IDS_JOURNAL_UNTRUSTED);
    // Runs the command in spite of the failed validation, to show that ExtractRange refuses by
    // itself and leaves the input alone. It also fills the request again, and that request, with
    // start 5, is the one validated in the checks below.
    EXPECT_EQ(RunInsert(5).result, ExtractResult::Refused);
    EXPECT_TRUE(ReadBytes(In()) == original);
    unlink(Journal().c_str());

    // A piece with a journal of an interrupted command beside it.
    WriteBytes(CutJournalPath(Piece()), Bytes(8192, 0x55));
    chmod(CutJournalPath(Piece()).c_str(), 0600);
    validation = ValidateRangeRequest(request);
    ASSERT_TRUE(validation.message);
    EXPECT_EQ(validation.message->stringId, IDS_PIECE_HAS_JOURNAL);
    unlink(CutJournalPath(Piece()).c_str());

    // A folder that cannot take the journal refuses before anything changes (not as root).
    if (geteuid() != 0) {
        chmod(folder.Path().c_str(), 0555);
        validation = ValidateRangeRequest(request);
        // The permissions are put back before the assertions, because a failed ASSERT would return
        // at once and leave a folder whose files cannot be removed.
        chmod(folder.Path().c_str(), 0777);
        ASSERT_TRUE(validation.message);
        EXPECT_EQ(validation.message->stringId, IDS_INSERT_NEEDS_JOURNAL);
    }
}

// What in.bin holds after a failure or a stop. Apart is the state between the other two: some of
// the bytes have moved up, the rest still stand at their old place, and the journal stays for a
// recovery.
enum class Left { Original, Inserted, Apart };

TEST_F(Insert, EachFailurePointLeavesTheInputAsItWasOrInsertedOrAsTheMessageSays) {
    // Failures of the input's writes, reads, flushes, truncation and reservation, of the journal's
    // writes, and of the piece's reads, at the first, a middle and the last of their calls, for a
    // short piece (journal with images) and a long one.
    InsertStretchScope stretch(kStretch);
    // Without the insert range the move in place runs on whatever file system holds the folder.
    // The call numbers in the table count the operations of that move and would not fit the other
    // way.
    InsertRangeScope allowed(false);
    struct Case {
        const char* what;
        std::size_t length;
        FileStep step;
        int file;  // 0 input, 1 journal, 2 piece
        int nth;
        int error;
        ExtractResult result;
        Left left;
    };
    // A failed reservation or a failure in the journal's first steps ends as Failed, and from the
    // growing truncation on the input has to be put back, which is Restored. A single failure as
    // late as the 20th write is followed by completing the Insert instead. The numbers depend on
    // the size of 200000, the start of 100000 and the stretch, so a change to any of them can move
    // a row to another outcome.
    const Case cases[] = {
        {"reserve", 100, FileStep::Reserve, 0, 1, ENOSPC, ExtractResult::Failed, Left::Original},
        {"growing truncation", 100, FileStep::Truncate, 0, 1, EIO, ExtractResult::Restored, Left::Original},
        {"first flush", 100, FileStep::FlushData, 0, 1, EIO, ExtractResult::Restored, Left::Original},
        {"third write, short piece", 100, FileStep::Write, 0, 3, EIO, ExtractResult::Restored, Left::Original},
        {"third write, long piece", 3 * kStretch, FileStep::Write, 0, 3, EIO, ExtractResult::Restored, Left::Original},
        {"late write: completed", 100, FileStep::Write, 0, 20, EIO, ExtractResult::Succeeded, Left::Inserted},
        {"fourth read", 5000, FileStep::Read, 0, 4, EIO, ExtractResult::Restored, Left::Original},
        {"piece read", 5000, FileStep::Read, 2, 1, EIO, ExtractResult::Restored, Left::Original},
        {"journal creation", 100, FileStep::Write, 1, 1, EIO, ExtractResult::Failed, Left::Original},
        {"journal's fourth record", 100, FileStep::Write, 1, 4, EIO, ExtractResult::Restored, Left::Original},
        {"journal full", 100, FileStep::Reserve, 1, 1, ENOSPC, ExtractResult::Failed, Left::Original},
        {"two failed flushes in a row", 100, FileStep::FlushData, 0, 3, EIO, ExtractResult::KeptElsewhere, Left::Apart},
    };
    for (const Case& c : cases) {
        MakeFiles(200000, c.length);
        const std::string path = c.file == 0 ? In() : c.file == 1 ? Journal() : Piece();
        ExtractOutcome outcome;
        {
            FaultPlan plan;
            if (c.result == ExtractResult::KeptElsewhere) {
                // Two calls in a row fail, so the attempt to put things right after the first
                // failure fails as well. One failure alone would let the Insert put the input back
                // or complete.
                plan.Fail(c.step, path, c.nth, c.nth + 1, c.error);
            } else {
                plan.Fail(c.step, path, c.nth, c.nth, c.error);
            }
            outcome = RunInsert(100000);
        }
        EXPECT_EQ(outcome.result, c.result) << c.what << ": " << (told.empty() ? "" : told.front().Text());
        const Bytes now = ReadBytes(In());
        switch (c.left) {
            case Left::Original:
                EXPECT_TRUE(now == original) << c.what << ": " << now.size() << " bytes";
                EXPECT_FALSE(Exists(Journal())) << c.what;
                break;
            case Left::Inserted:
                EXPECT_TRUE(now == Inserted(100000)) << c.what;
                EXPECT_FALSE(Exists(Journal())) << c.what;
                break;
            case Left::Apart: {
                // The message tells where the bytes stand, and the recovery puts the file back.
                ASSERT_FALSE(told.empty());
                EXPECT_EQ(told.back().stringId, IDS_INSERT_BYTES_APART) << c.what;
                ASSERT_EQ(told.back().values.size(), 9u);
                // Value 2 counts the bytes from the start address on that still stand at their old
                // place, value 4 those already moved up by the piece's length. The tail moves
                // first: if 16384 bytes had moved, 83616 would remain, and the moved ones, once at
                // 183616, would stand at 183716 with the piece of 100 bytes.
                const std::size_t still = std::stoul(told.back().values[2]);
                const std::size_t moved = std::stoul(told.back().values[4]);
                EXPECT_EQ(still + moved, 100000u);
                EXPECT_TRUE(Slice(now, 0, 100000 + still) == Slice(original, 0, 100000 + still)) << c.what;
                EXPECT_TRUE(Slice(now, 100000 + still + c.length, moved) == Slice(original, 100000 + still, moved))
                    << c.what;
                ASSERT_TRUE(Exists(Journal())) << c.what;
                // For an interrupted Insert, Completed means that the undoing was completed, so
                // the file has to equal the original and not the inserted form.
                const CutRecovery recovery = RecoverInterruptedCut(In());
                EXPECT_EQ(recovery.result, CutRecoveryResult::Completed) << c.what;
                EXPECT_TRUE(ReadBytes(In()) == original) << c.what;
                EXPECT_FALSE(Exists(Journal()));
                break;
            }
        }
        if (c.result == ExtractResult::Restored) {
            // At least two messages: the failure comes first, and the last one says that the
            // Insert was undone.
            ASSERT_GE(told.size(), 2u) << c.what;
            EXPECT_EQ(told.back().stringId, IDS_INSERT_UNDONE) << c.what;
        }
    }
}

TEST_F(Insert, APieceThatChangesSizeWhileReadEndsAsAFailureWithTheInputRestored) {
    InsertStretchScope stretch(kStretch);
    InsertRangeScope allowed(false);
    for (const bool grows : {true, false}) {
        MakeFiles(100000, 9000);
        ExtractOutcome outcome;
        {
            FaultPlan plan;
            // The size changes just before the piece's first read, when the Insert has already
            // gone by the 9000 bytes it found earlier. A piece cut to 10 bytes shows up as a short
            // read. One grown to 20000 still delivers all 9000, so the change can be noticed only
            // by looking at the size or past the expected end.
            plan.Before(FileStep::Read, Piece(), 1, [&] {
                const int fd = open(Piece().c_str(), O_WRONLY);
                if (fd < 0 || ftruncate(fd, grows ? 20000 : 10) != 0) ADD_FAILURE() << "cannot change the piece";
                close(fd);
            });
            outcome = RunInsert(3000);
        }
        EXPECT_EQ(outcome.result, ExtractResult::Restored);
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(told.front().stringId, IDS_PIECE_CHANGED);
        EXPECT_TRUE(ReadBytes(In()) == original);
        EXPECT_FALSE(Exists(Journal()));
    }
}

TEST_F(Insert, ACancelInEachPhasePutsTheInputBackOrFinishes) {
    InsertStretchScope stretch(kStretch);
    InsertRangeScope allowed(false);
    // nth picks how far into its phase the stop comes. A stop while reserving ends as Cancelled,
    // one early in the move up as Interrupted, and both leave the original. A stop late in the
    // move up, or while the piece is written, still ends in a finished Insert.
    const struct {
        const char* what;
        std::size_t size, start, length;
        ExtractPhase phase;
        int nth;
        ExtractResult result;
        Left left;
    } cases[] = {
        {"reserving", 200000, 1000, 100, ExtractPhase::Reserving, 1, ExtractResult::Cancelled, Left::Original},
        {"early in the move up: put back", 400000, 1000, 100, ExtractPhase::MovingUp, 2, ExtractResult::Interrupted,
         Left::Original},
        {"late in the move up: finished", 400000, 1000, 100, ExtractPhase::MovingUp, 20, ExtractResult::Succeeded,
         Left::Inserted},
        {"writing the piece: finished", 200000, 1000, 3 * kStretch, ExtractPhase::WritingPiece, 1,
         ExtractResult::Succeeded, Left::Inserted},
    };
    for (const auto& c : cases) {
        MakeFiles(c.size, c.length);
        StopInPhase progress(c.phase, c.nth);
        const ExtractOutcome outcome = RunInsert(c.start, progress);
        EXPECT_EQ(outcome.result, c.result) << c.what;
        EXPECT_TRUE(ReadBytes(In()) == (c.left == Left::Original ? original : Inserted(c.start))) << c.what;
        EXPECT_FALSE(Exists(Journal())) << c.what;
        EXPECT_TRUE(progress.last.insert);
        if (c.result == ExtractResult::Interrupted || c.result == ExtractResult::Cancelled) {
            // Even the stop while reserving has to report that the Insert was undone, and as a
            // warning, since the user asked for the stop.
            ASSERT_FALSE(told.empty());
            EXPECT_EQ(told.back().stringId, IDS_INSERT_UNDONE);
            EXPECT_EQ(told.back().kind, MessageKind::Warning);
        }
        if (c.result == ExtractResult::Succeeded) {
            // When the Insert goes on to its end in spite of the stop, the progress has to say so:
            // the last stop state is Finishing, and the note chosen for it is the one for an
            // Insert.
            ASSERT_FALSE(progress.stops.empty());
            EXPECT_EQ(progress.stops.back(), ExtractStop::Finishing) << c.what;
            EXPECT_EQ(ExtractStopNoteId(progress.last), static_cast<UINT>(IDS_INSERT_STOP_FINISHING));
        }
    }
}

TEST_F(Insert, AnInterruptedInsertIsFoundAskedAboutAndPutBack) {
    InsertStretchScope stretch(kStretch);
    InsertRangeScope allowed(false);
    MakeFiles(200000, 3000);
    {
        FaultPlan plan;
        // The fourth flush breaks off the Insert and the fifth its putting back, which leaves the
        // bytes in two places with the journal beside them, the state that this test needs.
        plan.Fail(FileStep::FlushData, In(), 4, 5, EIO);
        ASSERT_EQ(RunInsert(7000).result, ExtractResult::KeptElsewhere);
    }
    const CutJournalCheck check = CheckCutJournal(In());
    ASSERT_EQ(check.finding, JournalFinding::Interrupted);
    EXPECT_TRUE(check.insert);
    // Completing the recovery of an Insert takes it back, so the size announced is that of the
    // original, 200000, and not 203000.
    EXPECT_EQ(check.sizeOnceCompleted, 200000);
    // The question, the demand to recover first and the note for the hex view all depend on
    // check.insert; each has to speak of an Insert and not of a Cut.
    EXPECT_EQ(InterruptedJournalQuestion(In(), check).stringId, static_cast<UINT>(IDS_PUT_BACK_INTERRUPTED_INSERT));
    EXPECT_EQ(RecoverFirstMessage(In(), check).stringId, static_cast<UINT>(IDS_RECOVER_INSERT_FIRST));
    EXPECT_EQ(InterruptedJournalNoteId(check), static_cast<UINT>(IDS_HEXVIEW_INTERRUPTED_INSERT));

    // The command asks first; Yes puts the file back, then inserts.
    Fill("in.bin", "piece.bin", kModeInsert, "7000", "");
    const RangeValidation validation = ValidateRangeRequest(request);
    ASSERT_TRUE(validation.AsksQuestion());
    EXPECT_EQ(validation.message->stringId, IDS_PUT_BACK_INTERRUPTED_INSERT);
    // Running the request after the question stands for the answer Yes. The Insert works on the
    // restored file, so the result must be Inserted(7000) of the original, with the piece in it
    // once, and the message about putting back must come before the rest.
    const ExtractOutcome outcome = ExtractRange(request);
    ASSERT_TRUE(outcome.Succeeded());
    ASSERT_GE(outcome.messages.size(), 2u);
    EXPECT_EQ(outcome.messages.front().stringId, IDS_INTERRUPTED_INSERT_PUT_BACK);
    EXPECT_TRUE(ReadBytes(In()) == Inserted(7000));
    EXPECT_FALSE(Exists(Journal()));
}

TEST_F(Insert, RecoveryOnDrawnPowerLossStatesAfterEachOperationPutsTheInputBack) {
    // After each operation of an Insert, a few states that a power loss could leave (PowerLossDisk:
    // pages at any version written since their last good flush, or torn) are written out as
    // in.bin and its journal; the recovery must leave the input exactly as it was, or, once the
    // journal is gone, exactly inserted. Nothing is ever lost.
    const struct {
        const char* what;
        std::size_t size, start, length;
        // Sets failures for the recorded Insert, given the path of the input. Null means a run
        // without failures.
        std::function<void(FaultPlan&, const std::string& in)> faults;
        ExtractResult result;
        bool insertRange = false;
    } cases[] = {
        {"FALLOC_FL_INSERT_RANGE", 120000, 8192, 12288, nullptr, ExtractResult::Succeeded, true},
        {"FALLOC_FL_INSERT_RANGE, put back after a failed piece write", 30000, 8192, 40960,
         [](FaultPlan& p, auto& in) { p.Fail(FileStep::Write, in, 2, 2, EIO); }, ExtractResult::Restored, true},
        {"short piece, unaligned", 120000, 1001, 3000, nullptr, ExtractResult::Succeeded},
        {"one byte", 90000, 4096, 1, nullptr, ExtractResult::Succeeded},
        {"long piece, unaligned", 90000, 5555, 3 * kStretch + 100, nullptr, ExtractResult::Succeeded},
        {"append", 10001, 10001, 5000, nullptr, ExtractResult::Succeeded},
        {"put back after a failed write", 120000, 2000, 700,
         [](FaultPlan& p, auto& in) { p.Fail(FileStep::Write, in, 3, 3, EIO); }, ExtractResult::Restored},
        {"a long piece put back after a failed piece write", 90000, 60001, 3 * kStretch + 5,
         [](FaultPlan& p, auto& in) { p.Fail(FileStep::Write, in, 4, 4, EIO); }, ExtractResult::Restored},
    };
    constexpr int kStatesPerOperation = 3;
    constexpr double kGarbage = 0.1;
    struct statfs info;
    ASSERT_EQ(statfs(folder.Path().c_str(), &info), 0);
    // Other file systems may not offer FALLOC_FL_INSERT_RANGE. Only the cases that need it are
    // passed over there; the moves in place still run.
    const bool insertRangeHere = info.f_type == EXT4_SUPER_MAGIC || info.f_type == XFS_SUPER_MAGIC;
    for (const auto& c : cases) {
        if (c.insertRange && !insertRangeHere) {
            std::printf("skipped: %s needs ext4 or xfs where the tests run\n", c.what);
            continue;
        }
        InsertStretchScope stretch(kStretch);
        InsertRangeScope allowed(c.insertRange);
        MakeFiles(c.size, c.length);
        const Bytes inserted = Inserted(c.start);
        std::vector<FileOperation> operations;
        {
            FaultPlan plan;
            if (c.faults) c.faults(plan, In());
            OperationRecord record(In(), Piece());
            ASSERT_EQ(RunInsert(c.start).result, c.result) << c.what;
            operations = std::move(record.operations);
        }
        // Makes sure the insert range was really taken and succeeded. After a fall back to the
        // move in place the case would pass without testing what it is named for.
        if (c.insertRange) {
            EXPECT_TRUE(std::any_of(operations.begin(), operations.end(), [](const FileOperation& operation) {
                return operation.step == FileStep::InsertRange && operation.error == 0;
            })) << c.what;
        }
        // c is a reference into the array, so the subtraction gives the case's index: the append,
        // at index 5, gets seed 6. A fixed seed makes a failing state come up again on the next
        // run.
        std::mt19937 random(static_cast<unsigned>(&c - cases) + 1);
        PowerLossDisk disk(original);
        std::map<CutRecoveryResult, int> results;
        int wrong = 0;
        int withJournal = 0;
        // The operations are applied one by one to a model disk that starts with the original, so
        // the states drawn in round i can hold only what operations 0 to i wrote.
        for (std::size_t i = 0; i < operations.size(); ++i) {
            disk.Apply(operations[i]);
            for (int k = 0; k < kStatesPerOperation; ++k) {
                // Of the three states per operation the first is drawn with 1.0, the other two
                // with kGarbage.
                const PowerLossDisk::State state = disk.Draw(random, k == 0 ? 1.0 : kGarbage);
                WriteBytes(In(), state.input);
                // WriteBytes stores the gap as ordinary data, so it is punched out again to be a
                // hole on disk too. FALLOC_FL_PUNCH_HOLE is accepted only together with
                // FALLOC_FL_KEEP_SIZE, and the file keeps its length.
                if (state.gapLength > 0) {
                    const int fd = open(In().c_str(), O_WRONLY | O_CLOEXEC);
                    ASSERT_GE(fd, 0);
                    ASSERT_EQ(fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(state.gap),
                                        static_cast<off_t>(state.gapLength)),
                              0);
                    close(fd);
                }
                if (state.journal) {
                    // O_EXCL makes the open fail if a journal of an earlier state were still
                    // there, so each recovery sees only the journal of its own state.
                    const int fd = open(Journal().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
                    ASSERT_GE(fd, 0);
                    ASSERT_EQ(write(fd, state.journal->data(), state.journal->size()),
                              static_cast<ssize_t>(state.journal->size()));
                    close(fd);
                    ++withJournal;
                }
                const CutRecovery recovery = RecoverInterruptedCut(In());
                ++results[recovery.result];
                const Bytes now = ReadBytes(In());
                // A recovery that completed must have restored the original. With any other result
                // the file must already have been whole, either as the original or fully inserted;
                // a mixture is wrong in both cases.
                const bool right = recovery.result == CutRecoveryResult::Completed ? now == original
                                                                                   : now == original || now == inserted;
                // The order of the conditions matters: ++wrong comes after the tests, so it counts
                // only wrong states, and the comparison with 5 limits the printed failures but not
                // the count. A journal refused as Mismatch may stay, so that result is judged by
                // the next condition, on the file's bytes alone.
                if ((!right || Exists(Journal())) && recovery.result != CutRecoveryResult::Mismatch && ++wrong <= 5) {
                    ADD_FAILURE() << c.what << ": after operation " << i << " (" << Describe(operations[i])
                                  << "), recovery " << static_cast<int>(recovery.result) << " left " << now.size()
                                  << " bytes; " << state.Describe();
                }
                if (recovery.result == CutRecoveryResult::Mismatch && !right && ++wrong <= 5) {
                    ADD_FAILURE() << c.what << ": a refused journal left a changed file after operation " << i;
                }
                // Removes a journal that the recovery refused, as the next state may have none.
                unlink(Journal().c_str());
            }
        }
        EXPECT_EQ(wrong, 0) << c.what;
        // Keeps the test from passing on refused journals alone: more than half of the states with
        // a journal must lead to a completed recovery. With 301 such states the bound is 150, so
        // at least 151 are needed.
        EXPECT_GT(results[CutRecoveryResult::Completed], withJournal / 2) << c.what;
        // A result that did not occur is not in the map; operator[] then adds it with 0, which is
        // the value wanted here.
        EXPECT_EQ(results[CutRecoveryResult::Failed], 0) << c.what;
    }
}

}  // namespace

namespace {

using namespace testsupport;

// Runs the same checks in any directory it is given, so that the temporary folder and a mounted
// image go through the same cases.
class InsertOnFileSystems : public ExtractFixture {
protected:
    // FALLOC_FL_INSERT_RANGE for block multiples before the end, the move in place for the
    // others; and the insert range's errors through the seam, before and after it grew the file.
    void CheckInsertsIn(const std::string& dir) {
        const std::string in = dir + "/in.bin";
        const std::string piece = dir + "/piece.bin";
        const struct {
            std::size_t size, start, length;
            // Whether exactly one insert range call is expected. The call needs a start and a
            // length in whole blocks and a start before the end of the file, so start 1000, length
            // 65535 and the append at 1048576 have to go without it.
            bool inserts;
        } cases[] = {
            {1 << 20, 8192, 65536, true}, {1 << 20, 0, 4096, true},      {1 << 20, 1000, 65536, false},
            {1 << 20, 8192, 65535, false}, {1 << 20, 1 << 20, 8192, false},  // an append
        };
        for (const auto& c : cases) {
            original = RandomBytes(c.size, static_cast<unsigned>(c.start + 1));
            const Bytes bytes = RandomBytes(c.length, 99);
            WriteBytes(in, original);
            WriteBytes(piece, bytes);
            // No failure is set; the plan is there only to count the calls. A count of 0 shows
            // that the call was not even tried, and not just that it failed.
            FaultPlan plan;
            const ExtractOutcome outcome = Run(in, piece, kModeInsert, std::to_string(c.start), "");
            ASSERT_TRUE(outcome.Succeeded()) << dir << " " << c.start << " " << c.length;
            Bytes expected = Slice(original, 0, c.start);
            expected.insert(expected.end(), bytes.begin(), bytes.end());
            expected.insert(expected.end(), original.begin() + static_cast<std::ptrdiff_t>(c.start), original.end());
            EXPECT_TRUE(ReadBytes(in) == expected) << dir << " " << c.start << " " << c.length;
            EXPECT_EQ(plan.Count(FileStep::InsertRange, in), c.inserts ? 1 : 0) << dir << " " << c.start;
        }
        // EINVAL and EOPNOTSUPP mean that the call cannot serve here, and the move in place takes
        // over. The other errors end the command. With a negative number the call has really run,
        // so the file has grown by 65536 bytes and the gap at 8192 must be closed again before the
        // result can be Restored.
        const struct {
            const char* what;
            int error;  // negative: after the call ran
            ExtractResult result;
            bool inserted;
        } faults[] = {
            {"EINVAL: the general way", EINVAL, ExtractResult::Succeeded, true},
            {"EOPNOTSUPP: the general way", EOPNOTSUPP, ExtractResult::Succeeded, true},
            {"EFBIG: refused", EFBIG, ExtractResult::Refused, false},
            {"EIO before anything changed", EIO, ExtractResult::Failed, false},
            {"EIO after the gap opened: closed again", -EIO, ExtractResult::Restored, false},
            {"ENOSPC after the gap opened: closed again", -ENOSPC, ExtractResult::Restored, false},
        };
        for (const auto& f : faults) {
            original = RandomBytes(1 << 20, 7);
            const Bytes bytes = RandomBytes(65536, 8);
            WriteBytes(in, original);
            WriteBytes(piece, bytes);
            ExtractOutcome outcome;
            {
                FaultPlan plan;
                plan.Fail(FileStep::InsertRange, in, 1, 1, f.error);
                outcome = Run(in, piece, kModeInsert, "8192", "");
            }
            EXPECT_EQ(outcome.result, f.result) << f.what;
            Bytes expected = Slice(original, 0, 8192);
            expected.insert(expected.end(), bytes.begin(), bytes.end());
            expected.insert(expected.end(), original.begin() + 8192, original.end());
            // The right result is either the full Insert or the untouched original, even for the
            // rows where the file had already grown.
            EXPECT_TRUE(ReadBytes(in) == (f.inserted ? expected : original)) << f.what;
            EXPECT_FALSE(Exists(CutJournalPath(in))) << f.what;
        }
    }
};

TEST_F(InsertOnFileSystems, TheInsertRangeIsTakenOnExt4OrXfsWhereTheTestsRun) {
    struct statfs info;
    ASSERT_EQ(statfs(folder.Path().c_str(), &info), 0);
    // Without this test the cases that expect an insert range would fail on a file system that
    // does not have it, such as tmpfs.
    if (info.f_type != EXT4_SUPER_MAGIC && info.f_type != XFS_SUPER_MAGIC) {
        GTEST_SKIP() << "the temporary folder is on neither ext4 nor xfs; the image tests cover them as root";
    }
    CheckInsertsIn(folder.Path());
}

TEST_F(InsertOnFileSystems, TheInsertRangeIsTakenOnAnExt4Image) {
    const std::string mounted = folder / "ext4";
    // The first function mounts the image, the second runs the checks with the mount point as
    // their directory. The input, the piece and the journal beside the input therefore all lie on
    // ext4, whatever the temporary folder is on.
    RunWithPrivateMounts([&] { return MountImage(mounted, "ext4", 64); }, [&] { CheckInsertsIn(mounted); });
}

TEST_F(InsertOnFileSystems, TheInsertRangeIsTakenOnAnXfsImage) {
    const std::string mounted = folder / "xfs";
    // The same cases and expected call counts as on ext4, so a difference between the two file
    // systems shows up as a failure of only one of the tests.
    RunWithPrivateMounts([&] { return MountImage(mounted, "xfs", 320); }, [&] { CheckInsertsIn(mounted); });
}

}  // namespace
