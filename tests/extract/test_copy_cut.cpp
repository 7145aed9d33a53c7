// The Proceed command on real files: copy, cut, and what each failure leaves behind. The Cut's
// failures in the middle of its work are in test_cut_faults.cpp.
#include <gtest/gtest.h>

#include <sys/file.h>

#include <fstream>

#include "ExtractFixture.h"
#include "FaultPlan.h"
#include "Files.h"
#include "ByteCopy.h"
#include "Resource.h"

namespace {

using namespace testsupport;

using CopyOrCut = ExtractFixture;

TEST_F(CopyOrCut, CopiesAcrossChunkBoundaries) {
    const std::string input = MakeInput(3 * 65535 + 17);
    for (const LONGLONG length : {1LL, 65534LL, 65535LL, 65536LL, 131070LL, 131071LL}) {
        Run("in.bin", "out.bin", kModeCopy, "7", std::to_string(length), kEndOffset);
        EXPECT_EQ(MessageIds(), Ids{115}) << length;
        EXPECT_EQ(ReadBytes(folder / "out.bin"), Slice(original, 7, static_cast<std::size_t>(length))) << length;
    }
    EXPECT_EQ(ReadBytes(input), original);
    EXPECT_EQ(told.back().Text(), "The range was successfuly copied to file " + folder / "out.bin");
    EXPECT_EQ(told.back().kind, MessageKind::Success);
}

TEST_F(CopyOrCut, ShortensARangeThatRunsPastTheEnd) {
    MakeInput(1000);
    Run("in.bin", "out.bin", kModeCopy, "0", "1009");
    EXPECT_EQ(MessageIds(), (Ids{108, 115}));
    EXPECT_EQ(told[0].kind, MessageKind::Warning);
    EXPECT_EQ(ReadBytes(folder / "out.bin"), original);

    MakeInput(50);
    Run("in.bin", "out.bin", kModeCopy, "10", "100", kEndOffset);
    EXPECT_EQ(MessageIds(), (Ids{108, 115}));
    EXPECT_EQ(ReadBytes(folder / "out.bin"), Slice(original, 10, 40));

    Run("in.bin", "out.bin", kModeCopy, "49", "49");  // the last byte alone: no warning
    EXPECT_EQ(MessageIds(), Ids{115});
    EXPECT_EQ(ReadBytes(folder / "out.bin"), Slice(original, 49, 1));
}

TEST_F(CopyOrCut, StartAtOrBeyondTheEndLeavesBothFilesAsTheyWere) {
    const struct {
        std::size_t size;
        const char* start;
    } cases[] = {{0, "0"}, {0, "5"}, {50, "50"}, {50, "0x7fffffffffffff00"}};
    for (const auto& c : cases) {
        MakeInput(c.size);
        // The output holds what an earlier command put there; a refused request keeps it.
        WriteBytes(folder / "out.bin", PatternBytes(10));
        const int begunBefore = waitCursor.begun;
        Run("in.bin", "out.bin", kModeCut, c.start, "1", kEndOffset);
        EXPECT_EQ(MessageIds(), Ids{121}) << c.size << " " << c.start;
        EXPECT_EQ(told[0].kind, MessageKind::RefusedEntry);
        EXPECT_EQ(ReadBytes(folder / "out.bin"), PatternBytes(10));
        EXPECT_EQ(ReadBytes(folder / "in.bin"), original);
        EXPECT_EQ(waitCursor.begun, begunBefore) << "no wait cursor before the copy starts";
    }
    // An output that did not exist is not created.
    for (const int mode : {kModeCopy, kModeCut}) {
        Run("in.bin", "new.bin", mode, "50", "1", kEndOffset);
        EXPECT_EQ(MessageIds(), Ids{121});
        EXPECT_FALSE(Exists(folder / "new.bin"));
    }
}

// A failure before the first byte reached a new output removes it again; an output that existed
// stays.
TEST_F(CopyOrCut, ANewOutputThatAFailureLeftEmptyIsRemoved) {
    MakeInput(100000);
    for (const bool existed : {false, true}) {
        std::remove((folder / "out.bin").c_str());
        if (existed) WriteBytes(folder / "out.bin", PatternBytes(10));
        FaultPlan faults;
        faults.FailFrom(FileStep::CopyRange, folder / "out.bin", 1, ENOSPC)
            .FailFrom(FileStep::Write, folder / "out.bin", 1, ENOSPC);
        const ExtractOutcome outcome = Run("in.bin", "out.bin", kModeCopy, "0", "99");
        EXPECT_EQ(outcome.result, ExtractResult::Failed) << existed;
        EXPECT_EQ(MessageIds(), Ids{116}) << existed;
        EXPECT_EQ(Exists(folder / "out.bin"), existed);
        EXPECT_EQ(ReadBytes(folder / "in.bin"), original) << existed;
    }
}

TEST_F(CopyOrCut, CutsAreExactOnBothSidesOfTheBlockSize) {
    // 4096 is the block size of ext4 and xfs as made by default; lengths that are multiples of it
    // take the collapse where the file system has it, the others the move in place.
    const struct {
        std::size_t size;
        std::size_t start;
        std::size_t length;
        const char* end;
        int endKind;
        Ids expected;
    } cases[] = {
        {200000, 70000, 65536, "65536", kEndOffset, {118}},       // middle, unaligned start, aligned length
        {200000, 8192, 65536, "65536", kEndOffset, {118}},        // aligned start and length
        {200000, 8191, 4096, "4096", kEndOffset, {118}},          // fix-up of one byte less than a block
        {200000, 4097, 4096, "4096", kEndOffset, {118}},          // fix-up of a block less one byte
        {12289, 4097, 4096, "4096", kEndOffset, {118}},           // tail of exactly the fix-up: moved in place
        {12290, 4097, 4096, "4096", kEndOffset, {118}},           // one byte more than the fix-up
        {200000, 4096, 4095, "4095", kEndOffset, {118}},          // unaligned length
        {200000, 4095, 4097, "4097", kEndOffset, {118}},
        {3 << 20, 1000, 1 << 20, "1048576", kEndOffset, {118}},   // tail of several pieces, kernel copy
        {3 << 20, 1000, 12345, "12345", kEndOffset, {118}},       // tail of several pieces through the buffer
        {200000, 150000, 50000, "199999", kEndAddress, {118}},    // ends at the last byte
        {200000, 150000, 50000, "60000", kEndOffset, {108, 118}},  // shortened to the end
        {196608, 0, 196608, "196607", kEndAddress, {118}},        // the whole file, a block multiple
        {1000, 0, 1000, "999", kEndAddress, {118}},               // the whole file
        {1000, 0, 1, "0", kEndAddress, {118}},
        {1000, 999, 1, "999", kEndAddress, {118}},                // the last byte
        {8192, 0, 4096, "4095", kEndAddress, {118}},              // a block from the start
    };
    for (const auto& c : cases) {
        MakeInput(c.size);
        const ExtractOutcome outcome = Run("in.bin", "out.bin", kModeCut, std::to_string(c.start), c.end, c.endKind);
        EXPECT_EQ(MessageIds(), c.expected) << c.start << " " << c.end;
        EXPECT_EQ(outcome.result, ExtractResult::Succeeded) << c.start << " " << c.end;
        EXPECT_EQ(ReadBytes(folder / "out.bin"), Slice(original, c.start, c.length)) << c.start << " " << c.end;
        EXPECT_EQ(ReadBytes(folder / "in.bin"), WithoutRange(c.start, c.length)) << c.start << " " << c.end;
    }
    // Nothing but the two files: no temporary file anywhere.
    EXPECT_TRUE(FolderEntries(folder / "tmp").empty());
    EXPECT_EQ(FolderEntries(folder.Path()).size(), 3u);
}

// A device keeps nothing the user could read back: a Cut into it would lose the range.
TEST_F(CopyOrCut, ACutIntoDevNullIsRefusedAndTheInputKept) {
    MakeInput(100000);
    const ExtractOutcome outcome = Run("in.bin", "/dev/null", kModeCut, "1000", "1999");
    EXPECT_EQ(MessageIds(), Ids{IDS_CUT_INTO_DEVICE});
    EXPECT_EQ(outcome.result, ExtractResult::Refused);
    EXPECT_EQ(ReadBytes(folder / "in.bin"), original);
}

// The engine makes the validation's tests of the files again once they are open: a path that
// passed validation may name something else by then. Each refusal leaves every file as it was.
// Run as a plain user, so that a folder's mode holds.
TEST_F(CopyOrCut, TheEngineRefusesAgainWhatTheValidationRefusesFromThePaths) {
    RunInChild([&] {
        BecomeUnprivileged();
        MakeInput(1000);
        const Bytes earlier = PatternBytes(10, 3);
        WriteBytes("shared.bin", earlier);
        ASSERT_EQ(chmod("shared.bin", 0666), 0);
        WriteBytes("linked.bin", original);
        ASSERT_EQ(symlink("notes.txt", "linked.bin.kelto-journal"), 0);
        ASSERT_EQ(mkdir("locked", 0700), 0);
        WriteBytes("locked/in.bin", original);
        ASSERT_EQ(chmod("locked", 0500), 0);
        const struct {
            const char* input;
            const char* output;
            int mode;
            LONGLONG start;
            Ids told;
        } cases[] = {
            {"in.bin", "/dev/null", kModeCut, 10, {IDS_CUT_INTO_DEVICE}},
            {"in.bin", "new.bin", kModeCopy, 1000, {IDS_START_BEYOND_END}},
            {"/dev/zero", "new.bin", kModeCut, 0, {IDS_OPEN_INPUT_FAILED}},
            {"in.bin", "shared.bin", kModeCut, 10, {IDS_CUT_INTO_SHARED_OUTPUT}},
            {"linked.bin", "new.bin", kModeCut, 10, {IDS_JOURNAL_UNTRUSTED, IDS_CUT_JOURNAL_NAME_TAKEN}},
            {"locked/in.bin", "new.bin", kModeCut, 10, {IDS_CUT_NEEDS_JOURNAL}},
        };
        for (const auto& c : cases) {
            ValidatedRange range;
            range.inputPath = c.input[0] == '/' ? std::string(c.input) : folder / c.input;
            range.outputPath = c.output[0] == '/' ? std::string(c.output) : folder / c.output;
            range.mode = c.mode;
            range.start = c.start;
            range.length = 20;
            FileHandles handles;
            WaitCursorScope wait;
            const ExtractOutcome outcome = CopyOrCutRange(range, handles, wait);
            told = outcome.messages;
            EXPECT_EQ(MessageIds(), c.told) << c.input << " " << c.output;
            EXPECT_EQ(outcome.result, ExtractResult::Refused) << c.input << " " << c.output;
        }
        for (const char* name : {"in.bin", "linked.bin", "locked/in.bin"}) EXPECT_EQ(ReadBytes(name), original) << name;
        EXPECT_EQ(ReadBytes("shared.bin"), earlier);
        EXPECT_FALSE(Exists("new.bin")) << "no output is made before a refusal";
        chmod("locked", 0700);
    });
}

// A new output is as private as the input: its read and write bits, less the umask, as cp gives
// them. An output that exists keeps its mode.
TEST_F(CopyOrCut, ANewOutputGetsTheInputsReadAndWriteBitsLessTheUmask) {
    const struct {
        mode_t umask;
        mode_t input;
        int output;
    } cases[] = {
        {022, 0600, 0600}, {022, 0644, 0644}, {022, 0640, 0640}, {022, 0400, 0400},
        {022, 0755, 0644}, {022, 0666, 0644}, {077, 0644, 0600}, {002, 0664, 0664},
    };
    for (const auto& c : cases) {
        for (const int mode : {kModeCopy, kModeCut}) {
            const UmaskScope mask(c.umask);
            MakeInput(10000);
            ASSERT_EQ(chmod("in.bin", c.input), 0);
            std::remove("out.bin");
            const ExtractOutcome outcome = Run("in.bin", "out.bin", mode, "9000", "9999");
            EXPECT_TRUE(outcome.Succeeded()) << std::oct << c.input << " " << mode;
            EXPECT_EQ(PermissionsOf(folder / "out.bin"), c.output) << std::oct << c.umask << " " << c.input << " " << mode;
            EXPECT_EQ(ReadBytes(folder / "out.bin"), Slice(original, 9000, 1000));
        }
    }
    // An existing output of one's own is only emptied: its mode stays.
    const UmaskScope mask(022);
    for (const mode_t existing : {0600, 0640, 0644}) {
        for (const int mode : {kModeCopy, kModeCut}) {
            MakeInput(10000);
            ASSERT_EQ(chmod("in.bin", 0600), 0);
            WriteBytes(folder / "out.bin", PatternBytes(10));
            ASSERT_EQ(chmod("out.bin", existing), 0);
            const ExtractOutcome outcome = Run("in.bin", "out.bin", mode, "9000", "9999");  // 133 answered Yes
            EXPECT_TRUE(outcome.Succeeded()) << std::oct << existing << " " << mode;
            EXPECT_EQ(PermissionsOf(folder / "out.bin"), static_cast<int>(existing)) << std::oct << existing << " " << mode;
            EXPECT_EQ(ReadBytes(folder / "out.bin"), Slice(original, 9000, 1000));
        }
    }
}

// A Cut leaves the range's only copy in its output: one that another user may write (or that
// another user owns, below) lets that user read it and empty it, and the range is gone from both
// places. Such a Cut is refused before any file changes; a Copy, which keeps the input, works.
TEST_F(CopyOrCut, ACutIntoAnOutputThatOthersMayWriteIsRefusedAndACopyWorks) {
    for (const mode_t shared : {0666, 0620, 0602}) {
        for (const std::size_t held : {0u, 10u}) {
            MakeInput(100000);
            WriteBytes(folder / "out.bin", PatternBytes(held));
            ASSERT_EQ(chmod("out.bin", shared), 0);
            const ExtractOutcome outcome = Run("in.bin", "out.bin", kModeCut, "1000", "1999");
            EXPECT_EQ(MessageIds(), Ids{IDS_CUT_INTO_SHARED_OUTPUT}) << std::oct << shared << " " << held;
            ASSERT_EQ(told.size(), 1u);
            EXPECT_EQ(told[0].kind, MessageKind::RefusedEntry);
            EXPECT_EQ(told[0].Text(), "The range cannot be cut into " + folder / "out.bin" +
                                          ": another user owns it or may write it, and could take the range's only copy "
                                          "from it. Nothing was changed.\nChoose an output file of your own that only "
                                          "you may write.");
            EXPECT_EQ(outcome.result, ExtractResult::Refused);
            EXPECT_EQ(ReadBytes(folder / "in.bin"), original) << std::oct << shared;
            EXPECT_EQ(ReadBytes(folder / "out.bin"), PatternBytes(held)) << std::oct << shared;
            EXPECT_EQ(PermissionsOf(folder / "out.bin"), static_cast<int>(shared));

            EXPECT_TRUE(Run("in.bin", "out.bin", kModeCopy, "1000", "1999").Succeeded());
            EXPECT_EQ(ReadBytes(folder / "out.bin"), Slice(original, 1000, 1000));
            EXPECT_EQ(ReadBytes(folder / "in.bin"), original);
        }
    }
    EXPECT_FALSE(Exists(folder / "in.bin.kelto-journal"));
}

TEST_F(CopyOrCut, ACutIntoAnEmptyOutputThatAnotherUserPlantedIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "files of two users need root (CI runs as root)";
    MakeInput(100000);
    // The victim (nobody, in the child) owns the input; the output is another user's (root's),
    // made empty and writable by everyone for the victim to fill.
    ASSERT_EQ(chown("in.bin", 65534, 65534), 0);
    WriteBytes(folder / "planted.bin", Bytes());
    ASSERT_EQ(chmod("planted.bin", 0666), 0);
    RunInChild([&] {
        BecomeUnprivileged();
        ASSERT_NE(geteuid(), 0u);
        Run("in.bin", "planted.bin", kModeCut, "1000", "1999");
        EXPECT_EQ(MessageIds(), Ids{IDS_CUT_INTO_SHARED_OUTPUT});
        EXPECT_EQ(ReadBytes(folder / "in.bin"), original);
        EXPECT_TRUE(ReadBytes(folder / "planted.bin").empty());
        Run("in.bin", "planted.bin", kModeCopy, "1000", "1999");
        EXPECT_EQ(MessageIds(), Ids{115});
        EXPECT_EQ(ReadBytes(folder / "planted.bin"), Slice(original, 1000, 1000));
    });
    EXPECT_EQ(ReadBytes(folder / "in.bin"), original);

    // Root may write any file: another user's file that only its owner may write is refused too,
    // as its owner can read it and empty it.
    WriteBytes(folder / "theirs.bin", Bytes());
    ASSERT_EQ(chmod("theirs.bin", 0600), 0);
    ASSERT_EQ(chown("theirs.bin", 65534, 65534), 0);
    Run("in.bin", "theirs.bin", kModeCut, "1000", "1999");
    EXPECT_EQ(MessageIds(), Ids{IDS_CUT_INTO_SHARED_OUTPUT});
    EXPECT_EQ(ReadBytes(folder / "in.bin"), original);
    EXPECT_TRUE(ReadBytes(folder / "theirs.bin").empty());
}

TEST_F(CopyOrCut, NoRoomForTheTailShows119AndLeavesTheInputUnchanged) {
    // A sparse terabyte: moving its tail writes into holes that no disk here can hold.
    WriteBytes(folder / "big.bin", Bytes{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'});
    ASSERT_EQ(truncate((folder / "big.bin").c_str(), 1LL << 40), 0);
    const ExtractOutcome outcome = Run("big.bin", "head.bin", kModeCut, "0", "9");
    EXPECT_EQ(MessageIds(), Ids{119});
    EXPECT_EQ(told[0].kind, MessageKind::Failure);
    EXPECT_EQ(told[0].failedFile, ExtractFile::Input);
    EXPECT_EQ(FailureReasonText(told[0], "big.bin", "head.bin"), "") << "119 says why itself";
    EXPECT_EQ(outcome.result, ExtractResult::Failed);
    EXPECT_EQ(outcome.systemError, ENOSPC);
    EXPECT_EQ(outcome.failedFile, ExtractFile::Input);
    EXPECT_EQ(ReadBytes(folder / "head.bin"), (Bytes{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}));
    struct stat info;
    ASSERT_EQ(stat((folder / "big.bin").c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 1LL << 40);
    EXPECT_LE(info.st_blocks, 64) << "nothing was allocated for the holes";
}

TEST_F(CopyOrCut, FullDiskShows116AndACutLeavesTheInputUnchanged) {
    MakeInput(200000);
    Run("in.bin", "/dev/full", kModeCopy, "0", "70000", kEndOffset);
    EXPECT_EQ(MessageIds(), Ids{116});
    EXPECT_EQ(told[0].kind, MessageKind::Failure);
    EXPECT_EQ(told[0].Text(),
              "Failed to operate with output file. The file maybe corrupted.\n"
              "If it is located on network, there could be not enough space on target machine.");
    // /dev/full is a device: a Cut into it is refused before anything is written.
    Run("in.bin", "/dev/full", kModeCut, "0", "70000", kEndOffset);
    EXPECT_EQ(MessageIds(), Ids{IDS_CUT_INTO_DEVICE});
    EXPECT_EQ(ReadBytes(folder / "in.bin"), original);
}

TEST_F(CopyOrCut, ReadOnlyInputCopiesButCannotBeCut) {
    MakeInput(3000);
    ASSERT_EQ(chmod((folder / "in.bin").c_str(), 0444), 0);
    RunInChild([&] {
        BecomeUnprivileged();
        Run("in.bin", "out.bin", kModeCopy, "5", "14");
        EXPECT_EQ(MessageIds(), Ids{115});
        EXPECT_EQ(ReadBytes(folder / "out.bin"), Slice(original, 5, 10));
        Run(folder / "in.bin", folder / "out2.bin", kModeCut, "5", "14");
        EXPECT_EQ(MessageIds(), Ids{111});
        EXPECT_EQ(told[0].kind, MessageKind::Failure);
        EXPECT_FALSE(Exists(folder / "out2.bin"));
    });
    EXPECT_EQ(ReadBytes(folder / "in.bin"), original);
}

TEST_F(CopyOrCut, TheInputUnderAnotherNameIsRefusedWith117AndLeftWhole) {
    MakeInput(4000);
    ASSERT_EQ(link("in.bin", "hard.bin"), 0);
    ASSERT_EQ(symlink("in.bin", "soft.bin"), 0);
    for (const std::string& output : {folder / "in.bin", std::string("hard.bin"), std::string("soft.bin"),
                                     std::string("./in.bin")}) {
        for (const int mode : {kModeCopy, kModeCut}) {
            Run("in.bin", output, mode, "0", "99");
            EXPECT_EQ(MessageIds(), Ids{117}) << output;
            EXPECT_EQ(ReadBytes(folder / "in.bin"), original) << output;
        }
    }
    // Past the validation, the lock still refuses the second open of the file.
    ValidatedRange range;
    range.inputPath = folder / "in.bin";
    range.outputPath = folder / "hard.bin";
    range.mode = kModeCut;
    range.length = 99;
    FileHandles handles;
    WaitCursorScope wait;
    const ExtractOutcome outcome = CopyOrCutRange(range, handles, wait);
    ASSERT_EQ(outcome.messages.size(), 1u);
    EXPECT_EQ(outcome.messages[0].stringId, 112u);
    EXPECT_EQ(outcome.messages[0].failedFile, ExtractFile::Output);
    EXPECT_EQ(ReadBytes(folder / "in.bin"), original);
}

TEST_F(CopyOrCut, InputsThatCannotBeOpenedShow111AndMakeNoOutput) {
    ASSERT_EQ(mkdir("folder", 0755), 0);
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    for (const std::string input : {"missing.bin", "folder", "fifo"}) {
        Run(input, "out.bin", kModeCopy, "0", "1");
        EXPECT_EQ(MessageIds(), Ids{111}) << input;
        EXPECT_FALSE(Exists(folder / "out.bin"));
    }

    MakeInput(100);
    const int other = open("in.bin", O_RDONLY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX), 0);  // another program holds it
    Run("in.bin", "out.bin", kModeCut, "0", "1");
    EXPECT_EQ(MessageIds(), Ids{111});
    close(other);

    Run("in.bin", "no-such-folder/out.bin", kModeCopy, "0", "1");
    EXPECT_EQ(MessageIds(), Ids{112});  // the output cannot be made
    Run("in.bin", "folder", kModeCopy, "0", "1");
    EXPECT_EQ(MessageIds(), Ids{112});
    EXPECT_EQ(ReadBytes(folder / "in.bin"), original);
}

TEST_F(CopyOrCut, CopyBytesNeverWritesBytesThatWereNotRead) {
    // A source that ends early, as when another program shortens the input during a copy.
    MakeInput(70000);
    const HANDLE source = CreateFileA((folder / "in.bin").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, INVALID_HANDLE_VALUE);
    const HANDLE destination = CreateFileA((folder / "out.bin").c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                           nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, INVALID_HANDLE_VALUE);
    ASSERT_NE(source, INVALID_HANDLE_VALUE);
    ASSERT_NE(destination, INVALID_HANDLE_VALUE);
    CopyResult copy = CopyBytes(source, 5, destination, 0, 131070);
    CloseHandle(source);
    CloseHandle(destination);
    EXPECT_EQ(copy.failed, CopySide::Source);
    EXPECT_EQ(copy.error, 0);
    EXPECT_EQ(copy.done, 69995);
    EXPECT_EQ(ReadBytes(folder / "out.bin"), Slice(original, 5, 69995));

    // A source that cannot be read at all.
    const HANDLE writeOnly = CreateFileA((folder / "in.bin").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, INVALID_HANDLE_VALUE);
    const HANDLE sink = CreateFileA("/dev/null", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                    INVALID_HANDLE_VALUE);
    ASSERT_NE(writeOnly, INVALID_HANDLE_VALUE);
    copy = CopyBytes(writeOnly, 0, sink, 0, 10);
    CloseHandle(writeOnly);
    CloseHandle(sink);
    EXPECT_EQ(copy.failed, CopySide::Source);
    EXPECT_EQ(copy.error, EBADF);
    EXPECT_EQ(copy.done, 0);
}

TEST_F(CopyOrCut, TheOutcomeTellsHowTheCommandEndedAndWhichFileFailed) {
    MakeInput(5000);
    const struct {
        const char* input;
        const char* output;
        int mode;
        const char* start;
        ExtractResult result;
        ExtractFile file;
        int error;
    } cases[] = {
        {"in.bin", "out.bin", kModeCopy, "0", ExtractResult::Succeeded, ExtractFile::None, 0},
        {"in.bin", "out.bin", kModeCut, "4000", ExtractResult::Succeeded, ExtractFile::None, 0},
        {"in.bin", "in.bin", kModeCopy, "0", ExtractResult::Refused, ExtractFile::None, 0},       // 117
        {"in.bin", "out.bin", kModeCopy, "abc", ExtractResult::Refused, ExtractFile::None, 0},    // 104
        {"in.bin", "out.bin", kModeCopy, "90000", ExtractResult::Refused, ExtractFile::None, 0},  // 121
        {"missing.bin", "out.bin", kModeCopy, "0", ExtractResult::Failed, ExtractFile::Input, ENOENT},
        {"in.bin", "tmp", kModeCopy, "0", ExtractResult::Failed, ExtractFile::Output, EISDIR},
        {"in.bin", "/dev/full", kModeCopy, "0", ExtractResult::Failed, ExtractFile::Output, ENOSPC},
        {"in.bin", "/dev/full", kModeCut, "0", ExtractResult::Refused, ExtractFile::None, 0},  // 135
        {"/dev/zero", "out.bin", kModeCut, "0", ExtractResult::Refused, ExtractFile::Input, EINVAL},  // 111
    };
    for (const auto& c : cases) {
        const ExtractOutcome outcome = Run(c.input, c.output, c.mode, c.start, "99", kEndOffset);
        EXPECT_EQ(outcome.result, c.result) << c.input << " " << c.output << " " << c.start;
        EXPECT_EQ(outcome.failedFile, c.file) << c.input << " " << c.output << " " << c.start;
        EXPECT_EQ(outcome.systemError, c.error) << c.input << " " << c.output << " " << c.start;
    }
}

TEST_F(CopyOrCut, AStreamTakesTheRangeAtItsPositionWithoutTheChecksOfAnOutputFile) {
    // The input is named like the stream's name: no 117, and the file "-" is neither completed,
    // locked nor emptied as an output.
    MakeInput(300000, "-");
    const std::string streamPath = folder / "stream.bin";
    for (const bool kernelCopy : {true, false}) {
        SCOPED_TRACE(kernelCopy ? "copy_file_range" : "read and write");
        FaultPlan plan;
        if (!kernelCopy) plan.FailFrom(FileStep::CopyRange, streamPath, 1, EXDEV);
        const int stream = open(streamPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(stream, 0);
        ASSERT_EQ(write(stream, "hdr\n", 4), 4);
        target.stream = stream;
        const ExtractOutcome outcome = Run("-", "-", kModeCopy, "1000", "200000", kEndOffset);
        EXPECT_TRUE(outcome.Succeeded());
        EXPECT_EQ(MessageIds(), Ids{115});
        EXPECT_EQ(request.m_strOutputFile, "-");
        EXPECT_EQ(lseek(stream, 0, SEEK_CUR), 4 + 200000) << "the position follows the bytes written";
        close(stream);
        Bytes expected{'h', 'd', 'r', '\n'};
        const Bytes range = Slice(original, 1000, 200000);
        expected.insert(expected.end(), range.begin(), range.end());
        EXPECT_EQ(ReadBytes(streamPath), expected);
        EXPECT_EQ(ReadBytes(folder / "-"), original);
        EXPECT_EQ(plan.Count(FileStep::Write, streamPath) > 0, !kernelCopy);
    }

    // A Cut keeps the range in a file: a stream is refused before anything is opened.
    const int stream = open(streamPath.c_str(), O_RDWR | O_TRUNC | O_CLOEXEC);
    ASSERT_GE(stream, 0);
    target.stream = stream;
    EXPECT_EQ(Run("-", "-", kModeCut, "0", "9").result, ExtractResult::Refused);
    close(stream);
    EXPECT_EQ(ReadBytes(folder / "-"), original);
    EXPECT_TRUE(ReadBytes(streamPath).empty());
    EXPECT_EQ(FolderEntries(folder.Path()).size(), 3u) << "only the input, the stream and tmp";
}

TEST_F(CopyOrCut, EveryHandleIsClosedAndTheWaitCursorEndsOnEveryWayOut) {
    MakeInput(100000);
    const int descriptorsBefore = OpenDescriptorCount();
    Run("in.bin", "out.bin", kModeCut, "10", "20");                 // success
    Run("in.bin", "/dev/full", kModeCopy, "0", "99999");            // failure inside the copy
    Run("in.bin", "out.bin", kModeCut, "999999", "1", kEndOffset);  // refused after opening
    Run("in.bin", "out.bin", kModeCut, "0", "4095");                // the collapse
    EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore);
    EXPECT_EQ(waitCursor.depth, 0);
    EXPECT_EQ(waitCursor.begun, 3);
}

}  // namespace
