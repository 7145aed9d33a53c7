// kelto-cli as scripts use it: arguments, output streams, exit status and the files it changes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "CliProcess.h"
#include "CutInPlace.h"
#include "Extract.h"
#include "FileRanges.h"
#include "Files.h"
#include "TestFiles.h"

namespace {

using namespace testsupport;

struct Outcome {
    int status = -1;
    int signal = 0;  // the signal that ended kelto-cli, or 0
    std::string out;
    std::string err;
};

// Starts kelto-cli in `folder` with `arguments`, its standard output and error going to files
// of the folder; `tmpdir` becomes its TMPDIR when not empty. `inChild` runs in the child last,
// to give it another standard output.
pid_t StartCli(const TempFolder& folder, const std::vector<std::string>& arguments, const std::string& tmpdir,
               const std::function<void()>& inChild = nullptr) {
    return StartKeltoCli(folder, arguments, [&] {
        if (!tmpdir.empty()) setenv("TMPDIR", tmpdir.c_str(), 1);
        // The system's reasons in the words the tests expect, whatever the user's language.
        unsetenv("LC_ALL");
        unsetenv("LANGUAGE");
        setenv("LC_MESSAGES", "C", 1);
        if (inChild) inChild();
    });
}

// Waits for kelto-cli; status -1 when it did not exit by itself (a signal ended it).
Outcome FinishCli(const TempFolder& folder, pid_t child) {
    const CliEnded ended = WaitKeltoCli(folder, child);
    Outcome outcome;
    if (WIFEXITED(ended.status)) outcome.status = WEXITSTATUS(ended.status);
    if (WIFSIGNALED(ended.status)) outcome.signal = WTERMSIG(ended.status);
    outcome.out = ended.out;
    outcome.err = ended.err;
    return outcome;
}

Outcome RunCli(const TempFolder& folder, const std::vector<std::string>& arguments,
               const std::string& tmpdir = std::string(), const std::function<void()>& inChild = nullptr) {
    return FinishCli(folder, StartCli(folder, arguments, tmpdir, inChild));
}

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

const char kCopied[] = "The range was successfuly copied to file ";
const char kCut[] = "The range was successfuly cut to file ";
const char kCutIntoDevice[] =
    "kelto-cli: A range can only be cut into a file: the output is a device, which would not keep the bytes that "
    "leave the input file. Choose an output file, or copy the range.\n";

TEST(KeltoCli, VersionHelpAndUsageErrors) {
    TempFolder folder;
    const Outcome version = RunCli(folder, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "kelto-cli 1.2.0.1\n");

    const Outcome help = RunCli(folder, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("kelto-cli [--cut] [--offset] [--no-clobber] [--progress] [--] INPUT OUTPUT START END"),
              std::string::npos);
    EXPECT_TRUE(help.err.empty());

    // A usage error says in one line what was wrong, and where the help is; not the help itself.
    const struct {
        std::vector<std::string> arguments;
        const char* problem;
    } wrong[] = {
        {{}, "expected INPUT OUTPUT START END"},
        {{"in.bin", "out.bin", "0"}, "expected INPUT OUTPUT START END"},
        {{"in.bin", "out.bin", "0", "1", "2"}, "expected INPUT OUTPUT START END"},
        {{"--frobnicate", "a", "b", "0", "1"}, "unknown option --frobnicate"},
        {{"--recover", "in.bin", "--cut"}, "--recover expects its FILE and nothing else"},
        {{"--recover"}, "--recover needs a file"},
    };
    for (const auto& usage : wrong) {
        const Outcome run = RunCli(folder, usage.arguments);
        EXPECT_EQ(run.status, 2) << usage.problem;
        EXPECT_TRUE(run.out.empty()) << usage.problem;
        EXPECT_EQ(run.err, std::string("kelto-cli: ") + usage.problem +
                               "\nTry 'kelto-cli --help' for more information.\n");
    }
    EXPECT_EQ(FolderEntries(folder.Path()).size(), 0u);
}

TEST(KeltoCli, CopiesAndCutsWithCompletedPathsInItsMessages) {
    TempFolder folder;
    const Bytes original = PatternBytes(100000);
    WriteBytes(folder / "in.bin", original);

    const Outcome copy = RunCli(folder, {"in.bin", "out.bin", "0x10", "0x1F"});
    EXPECT_EQ(copy.status, 0);
    EXPECT_EQ(copy.out, std::string(kCopied) + folder / "out.bin" + "\n");
    EXPECT_TRUE(copy.err.empty());
    EXPECT_EQ(ReadBytes(folder / "out.bin"), Slice(original, 16, 16));

    const Outcome cut = RunCli(folder, {"--cut", "--offset", "in.bin", "piece.bin", "1000", "70000"});
    EXPECT_EQ(cut.status, 0);
    EXPECT_EQ(cut.out, std::string(kCut) + folder / "piece.bin" + "\n");
    EXPECT_EQ(ReadBytes(folder / "piece.bin"), Slice(original, 1000, 70000));
    Bytes rest = Slice(original, 0, 1000);
    const Bytes tail = Slice(original, 71000, 29000);
    rest.insert(rest.end(), tail.begin(), tail.end());
    EXPECT_EQ(ReadBytes(folder / "in.bin"), rest);
}

// Scripts say what they want: an existing output is replaced, unless --no-clobber (or -n) asks
// for a new file only; then an existing one is refused before anything is written.
TEST(KeltoCli, NoClobberRefusesAnExistingOutputAndCreatesANewOne) {
    TempFolder folder;
    const Bytes original = PatternBytes(1000);
    const Bytes earlier = PatternBytes(300, 9);
    const char kKept[] = "kelto-cli: The output file already exists and --no-clobber keeps it: nothing was written.\n";
    struct Case {
        std::vector<std::string> arguments;
        bool outputExists;
        int status;
    };
    const Case cases[] = {
        {{"--no-clobber", "in.bin", "out.bin", "0", "9"}, true, 1},
        {{"-n", "--cut", "in.bin", "out.bin", "0", "9"}, true, 1},
        {{"--no-clobber", "--cut", "in.bin", "out.bin", "0", "9"}, false, 0},
        {{"-n", "in.bin", "out.bin", "0", "9"}, false, 0},
        {{"in.bin", "out.bin", "0", "9"}, true, 0},  // without it, replaced as always
    };
    for (const Case& c : cases) {
        WriteBytes(folder / "in.bin", original);
        std::remove((folder / "out.bin").c_str());
        if (c.outputExists) WriteBytes(folder / "out.bin", earlier);
        const Outcome outcome = RunCli(folder, c.arguments);
        const std::string what = c.arguments[0] + " " + c.arguments[1];
        EXPECT_EQ(outcome.status, c.status) << what << ": " << outcome.err;
        const bool cut = std::find(c.arguments.begin(), c.arguments.end(), "--cut") != c.arguments.end();
        if (c.status == 1) {
            EXPECT_EQ(outcome.err, kKept) << what;
            EXPECT_TRUE(outcome.out.empty()) << what;
            EXPECT_EQ(ReadBytes(folder / "out.bin"), earlier) << what;
            EXPECT_EQ(ReadBytes(folder / "in.bin"), original) << what;
        } else {
            EXPECT_EQ(ReadBytes(folder / "out.bin"), Slice(original, 0, 10)) << what;
            EXPECT_EQ(ReadBytes(folder / "in.bin").size(), cut ? 990u : 1000u) << what;
        }
    }
}

// An output that others may write could lose the range's only copy to them: the Cut is refused
// with status 1 and the message on standard error; the new files of a Copy and a Cut are as
// private as the input.
TEST(KeltoCli, ACutIntoAnOutputOthersMayWriteIsRefusedAndNewOutputsAreAsPrivateAsTheInput) {
    TempFolder folder;
    const UmaskScope mask(022);
    const Bytes original = PatternBytes(1000);
    WriteBytes(folder / "in.bin", original);
    ASSERT_EQ(chmod((folder / "in.bin").c_str(), 0600), 0);
    WriteBytes(folder / "shared.bin", Bytes());
    ASSERT_EQ(chmod((folder / "shared.bin").c_str(), 0666), 0);
    const Outcome cut = RunCli(folder, {"--cut", "in.bin", "shared.bin", "0", "9"});
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(cut.err, "kelto-cli: The range cannot be cut into " + folder / "shared.bin" +
                           ": another user owns it or may write it, and could take the range's only copy from it. "
                           "Nothing was changed.\nChoose an output file of your own that only you may write.\n");
    EXPECT_TRUE(cut.out.empty());
    EXPECT_EQ(ReadBytes(folder / "in.bin"), original);
    EXPECT_TRUE(ReadBytes(folder / "shared.bin").empty());

    const Outcome copy = RunCli(folder, {"in.bin", "shared.bin", "0", "9"});
    EXPECT_EQ(copy.status, 0) << copy.err;
    EXPECT_EQ(ReadBytes(folder / "shared.bin"), Slice(original, 0, 10));

    EXPECT_EQ(RunCli(folder, {"in.bin", "copy.bin", "0", "9"}).status, 0);
    EXPECT_EQ(RunCli(folder, {"--cut", "in.bin", "cut.bin", "0", "9"}).status, 0);
    EXPECT_EQ(PermissionsOf(folder / "copy.bin"), 0600);
    EXPECT_EQ(PermissionsOf(folder / "cut.bin"), 0600);
    EXPECT_EQ(PermissionsOf(folder / "shared.bin"), 0666) << "an existing output keeps its mode";
}

// A Cut into a file system kept in memory from a disk goes on after a warning on standard error;
// a Copy there gets none.
TEST(KeltoCli, ACutIntoMemoryIsWarnedAboutAndCarriedOut) {
    TempFolder folder;
    TempFolder memory("/dev/shm");
    if (MemoryFileSystemName(memory.Path()) != "tmpfs" || !MemoryFileSystemName(folder.Path()).empty()) {
        GTEST_SKIP() << "needs /dev/shm on tmpfs and /tmp on a disk";
    }
    const Bytes original = PatternBytes(1000);
    WriteBytes(folder / "in.bin", original);
    const std::string output = memory / "out.bin";
    const Outcome cut = RunCli(folder, {"--cut", "in.bin", output, "0", "9"});
    EXPECT_EQ(cut.status, 0) << cut.err;
    EXPECT_EQ(cut.err, "kelto-cli: warning: the output file " + output +
                           " lies on a file system kept in memory (tmpfs): the range that leaves the input file exists "
                           "only in memory until the output is copied elsewhere\n");
    EXPECT_EQ(cut.out, "The range was successfuly cut to file " + output + "\n");
    EXPECT_EQ(ReadBytes(output), Slice(original, 0, 10));
    EXPECT_EQ(ReadBytes(folder / "in.bin"), Slice(original, 10, 990));
    const Outcome copy = RunCli(folder, {"in.bin", output, "0", "9"});
    EXPECT_EQ(copy.status, 0);
    EXPECT_TRUE(copy.err.empty()) << copy.err;
}

// A Cut into a device is refused (see the failures below); a Copy into one works.
TEST(KeltoCli, ACopyIntoADeviceWorks) {
    TempFolder folder;
    WriteBytes(folder / "f.bin", PatternBytes(1000));
    const Outcome copy = RunCli(folder, {"f.bin", "/dev/null", "0", "99"});
    EXPECT_EQ(copy.status, 0) << copy.err;
    EXPECT_EQ(copy.out, std::string(kCopied) + "/dev/null\n");
}

TEST(KeltoCli, DoubleDashLetsFileNamesBeginWithADash) {
    TempFolder folder;
    WriteBytes(folder / "-in.bin", PatternBytes(10));
    const Outcome outcome = RunCli(folder, {"--", "-in.bin", "-out.bin", "2", "3"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(ReadBytes(folder / "-out.bin"), Slice(PatternBytes(10), 2, 2));
}

TEST(KeltoCli, WarningsAndFailuresGoToStandardErrorWithTheirExitStatus) {
    TempFolder folder;
    const Bytes original = PatternBytes(1000);
    WriteBytes(folder / "in.bin", original);
    ASSERT_EQ(mkdir((folder / "sub").c_str(), 0755), 0);

    // A warning, then success.
    const Outcome shortened = RunCli(folder, {"in.bin", "out.bin", "0", "1009"});
    EXPECT_EQ(shortened.status, 0);
    EXPECT_EQ(shortened.err,
              "kelto-cli: Either end address or offset points beyond the end of file. Range will be from start "
              "address to end of file.\n");
    EXPECT_EQ(shortened.out, std::string(kCopied) + folder / "out.bin" + "\n");

    // Refusals and failures; a message with a line break keeps it.
    const struct {
        std::vector<std::string> arguments;
        std::string err;
    } failures[] = {
        {{"in.bin", "out.bin", "abc", "1"}, "kelto-cli: Invalid value in Start Address field\n"},
        {{"in.bin", "out.bin", "-5", "1"}, "kelto-cli: Addresses cannot be negative\n"},  // an operand, not an option
        {{"--offset", "in.bin", "out.bin", "0", "-1"}, "kelto-cli: Addresses cannot be negative\n"},
        {{"in.bin", "out.bin", "0", "0x7FFFFFFFFFFFFFFF"},
         "kelto-cli: The end address lies too far beyond the start address: the range would be longer than any "
         "file can be.\n"},
        {{"in.bin", "in.bin", "0", "1"}, "kelto-cli: Input and output file cannot be same file\n"},
        {{"missing.bin", "out.bin", "0", "1"},
         "kelto-cli: Failed to open input file. File may be read-only or in use by another application.\n"
         "kelto-cli: missing.bin: No such file or directory\n"},
        {{"--cut", "/dev/zero", "out.bin", "0", "1"},
         "kelto-cli: Failed to open input file. File may be read-only or in use by another application.\n"
         "kelto-cli: /dev/zero: Invalid argument\n"},
        {{"in.bin", "sub", "0", "1"},
         "kelto-cli: Failed to open output file. File may be read-only, in use by another application or located "
         "on restricted network resource.\n"
         "kelto-cli: sub: Is a directory\n"},
        {{"in.bin", "/dev/full", "0", "999"},
         "kelto-cli: Failed to operate with output file. The file maybe corrupted.\n"
         "If it is located on network, there could be not enough space on target machine.\n"
         "kelto-cli: /dev/full: No space left on device\n"},
        {{"--cut", "in.bin", "/dev/full", "0", "999"}, kCutIntoDevice},
        {{"--cut", "in.bin", "/dev/null", "0", "99"}, kCutIntoDevice},
    };
    for (const auto& failure : failures) {
        const Outcome outcome = RunCli(folder, failure.arguments);
        EXPECT_EQ(outcome.status, 1) << failure.err;
        EXPECT_EQ(outcome.err, failure.err);
        EXPECT_TRUE(outcome.out.empty());
    }
    EXPECT_EQ(ReadBytes(folder / "in.bin"), original);
}

TEST(KeltoCli, TextAfterANumberIsIgnoredAsInTheDialogWithAWarning) {
    TempFolder folder;
    const Bytes original = PatternBytes(100);
    WriteBytes(folder / "in.bin", original);
    const std::string copied = std::string(kCopied) + folder / "out.bin" + "\n";
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string err;
        std::size_t start, length;  // what out.bin then holds
    } cases[] = {
        {{"in.bin", "out.bin", "0x1g", "12abc"}, 0,
         "kelto-cli: warning: START '0x1g' is taken as 0x1 (1): the text after the number is ignored\n"
         "kelto-cli: warning: END '12abc' is taken as 12: the text after the number is ignored\n",
         1, 12},
        {{"--offset", "in.bin", "out.bin", "1e6", " 3 "}, 0,  // blanks around a number are no text
         "kelto-cli: warning: START '1e6' is taken as 1: the text after the number is ignored\n", 1, 3},
        {{"--", "in.bin", "out.bin", "-0x10z", "1"}, 1,
         "kelto-cli: warning: START '-0x10z' is taken as -0x10 (-16): the text after the number is ignored\n"
         "kelto-cli: Addresses cannot be negative\n", 0, 0},
        // No number in START: the dialog never reads END, so nothing is said about it.
        {{"in.bin", "out.bin", "k5", "1e6"}, 1, "kelto-cli: Invalid value in Start Address field\n", 0, 0},
    };
    for (const auto& c : cases) {
        unlink((folder / "out.bin").c_str());
        const Outcome outcome = RunCli(folder, c.arguments);
        EXPECT_EQ(outcome.status, c.status) << c.err;
        EXPECT_EQ(outcome.err, c.err);
        EXPECT_EQ(outcome.out, c.status == 0 ? copied : "") << c.err;
        if (c.status == 0) {
            EXPECT_EQ(ReadBytes(folder / "out.bin"), Slice(original, c.start, c.length)) << c.err;
        }
    }
}

TEST(KeltoCli, DashWritesTheRangeToStandardOutputForCopyOnly) {
    TempFolder folder;
    const Bytes original = PatternBytes(300000);  // more than a pipe holds
    WriteBytes(folder / "in.bin", original);
    WriteBytes(folder / "-", Bytes{'k', 'e', 'e', 'p'});  // a file named "-" is not the output
    const std::string copied = "kelto-cli: The range was successfuly copied to file -\n";

    // Into a file opened by the shell, after what it holds already: the bytes alone, there.
    const Outcome appended = RunCli(folder, {"in.bin", "-", "7", "200006"}, std::string(), [] {
        if (write(STDOUT_FILENO, "hdr\n", 4) != 4) _exit(126);
    });
    EXPECT_EQ(appended.status, 0);
    EXPECT_EQ(appended.out, "hdr\n" + Text(Slice(original, 7, 200000)));
    EXPECT_EQ(appended.err, copied);

    // Into a pipe, read as it comes.
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    const pid_t child = StartCli(folder, {"--offset", "in.bin", "-", "0x10", "250000"}, std::string(), [&] {
        if (dup2(ends[1], STDOUT_FILENO) < 0) _exit(126);
    });
    close(ends[1]);
    std::string piped;
    char buffer[65536];
    for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;) piped.append(buffer, static_cast<std::size_t>(got));
    close(ends[0]);
    const Outcome throughPipe = FinishCli(folder, child);
    EXPECT_EQ(throughPipe.status, 0);
    EXPECT_EQ(piped, Text(Slice(original, 16, 250000)));
    EXPECT_EQ(throughPipe.err, copied);

    // A reader that stops early (| head -c 10): kelto-cli ends by SIGPIPE without a word, as cat
    // does.
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    close(ends[0]);
    const Outcome closed = RunCli(folder, {"in.bin", "-", "0", "299999"}, std::string(), [&] {
        if (dup2(ends[1], STDOUT_FILENO) < 0) _exit(126);
    });
    close(ends[1]);
    EXPECT_EQ(closed.signal, SIGPIPE);
    EXPECT_EQ(closed.err, "");
    EXPECT_EQ(ReadBytes(folder / "in.bin"), original);

    // Input "-" and OUTPUT "-": no "same file" for a stream.
    const Outcome dashes = RunCli(folder, {"-", "-", "1", "2"});
    EXPECT_EQ(dashes.status, 0);
    EXPECT_EQ(dashes.out, "ee");

    // A Cut needs a file to hold the range: a usage error that changes nothing.
    const Outcome cut = RunCli(folder, {"--cut", "in.bin", "-", "0", "9"});
    EXPECT_EQ(cut.status, 2);
    EXPECT_TRUE(cut.out.empty());
    EXPECT_EQ(cut.err,
              "kelto-cli: --cut cannot write to standard output (-)\nTry 'kelto-cli --help' for more information.\n");

    EXPECT_EQ(ReadBytes(folder / "in.bin"), original);
    EXPECT_EQ(ReadBytes(folder / "-"), (Bytes{'k', 'e', 'e', 'p'}));
    EXPECT_EQ(FolderEntries(folder.Path()).size(), 2u) << "no output file was made";
}

TEST(KeltoCli, AClosedStandardStreamIsNeverAFileOfTheCommand) {
    TempFolder folder;
    const Bytes original = PatternBytes(5000);
    // With standard output or error closed, the input would take its number and the success
    // message, or the warning that the range was shortened, would be written into it.
    for (const int stream : {STDOUT_FILENO, STDERR_FILENO}) {
        WriteBytes(folder / "in.bin", original);
        const Outcome cut = RunCli(folder, {"--cut", "in.bin", "out.bin", "4990", "9999"}, std::string(), [stream] {
            close(stream);
        });
        EXPECT_EQ(cut.status, 0) << stream;
        EXPECT_EQ(ReadBytes(folder / "in.bin"), Slice(original, 0, 4990)) << stream;
        EXPECT_EQ(ReadBytes(folder / "out.bin"), Slice(original, 4990, 10)) << stream;
    }

    const Outcome closed = RunCli(folder, {"in.bin", "-", "0", "9"}, std::string(), [] { close(STDOUT_FILENO); });
    EXPECT_EQ(closed.status, 1);
    EXPECT_NE(closed.err.find("kelto-cli: standard output: Bad file descriptor\n"), std::string::npos);
}

TEST(KeltoCli, RangeCopiedButInputKeptWhenTheTailHasNoRoomIsAFailure) {
    TempFolder folder;
    // A sparse terabyte: its tail is more than the memory can hold, so it goes through a
    // temporary file, and /proc has no room for one.
    {
        std::ofstream file(folder / "big.bin");
        file << "0123456789";
    }
    ASSERT_EQ(truncate((folder / "big.bin").c_str(), 1LL << 40), 0);
    const Outcome outcome = RunCli(folder, {"--cut", "big.bin", "head.bin", "0", "9"}, "/proc");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err,
              "kelto-cli: The requested range was copied to target file,\nhowever there is not enough room to  "
              "modifiy the source file\n");
    EXPECT_TRUE(outcome.out.empty());
    EXPECT_EQ(ReadBytes(folder / "head.bin"), (Bytes{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}));
    struct stat info;
    ASSERT_EQ(stat((folder / "big.bin").c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 1LL << 40);
}

TEST(KeltoCli, ACutWhoseLastFlushFailsIsCompleteAndEndsWithStatus3) {
    TempFolder folder;
    const Bytes original = PatternBytes(100000);
    WriteBytes(folder / "in.bin", original);
    // The sixth fdatasync fails: the first flushes the output, the second and third the
    // journal's first two records (the range is short), the fourth the moved bytes, the fifth
    // the journal's record that the whole tail is moved, the sixth the input after its
    // truncation.
    const Outcome outcome = RunCli(folder, {"--cut", "--offset", "in.bin", "out.bin", "1000", "5000"}, "", [] {
        setenv("LD_PRELOAD", FAILING_FLUSH_PATH, 1);
        setenv("KELTO_TEST_FAILING_FLUSH", "6", 1);
        // Under AddressSanitizer its runtime need not come first among the preloaded libraries.
        const char* options = std::getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS", (std::string(options ? options : "") + ":verify_asan_link_order=0").c_str(), 1);
    });
    EXPECT_EQ(outcome.status, 3);
    EXPECT_EQ(outcome.err, "kelto-cli: The range was cut to file " + folder / "out.bin" +
                               ", but the input file could not be written to the disk: after a power loss it may not "
                               "be as cut yet. The Cut is complete: do not cut the range again.\n"
                               "kelto-cli: in.bin: Input/output error\n");
    EXPECT_TRUE(outcome.out.empty());
    Bytes cut = Slice(original, 0, 1000);
    cut.insert(cut.end(), original.begin() + 6000, original.end());
    EXPECT_EQ(ReadBytes(folder / "in.bin"), cut);
    EXPECT_EQ(ReadBytes(folder / "out.bin"), Slice(original, 1000, 5000));
    // The journal stays until the cut is surely on the disk; the next command on the file finds
    // its Cut complete and removes it without a word.
    EXPECT_EQ(access((folder / "in.bin.kelto-journal").c_str(), F_OK), 0);
    const Outcome copy = RunCli(folder, {"in.bin", "copy.bin", "0", "9"});
    EXPECT_EQ(copy.status, 0);
    EXPECT_EQ(copy.err, "");
    EXPECT_NE(access((folder / "in.bin.kelto-journal").c_str(), F_OK), 0);
    EXPECT_EQ(ReadBytes(folder / "in.bin"), cut);

    // The help lists the status.
    const Outcome help = RunCli(folder, {"--help"});
    EXPECT_NE(help.out.find("3 when a cut or an insert is complete but the input file could not be flushed"),
              std::string::npos);
}

TEST(KeltoCli, AnInterruptedCutIsCompletedOnlyByRecoverAndAForeignJournalStopsEveryCommand) {
    TempFolder folder;
    const Bytes original = RandomBytes(200000, 7);
    Bytes cut = Slice(original, 0, 300);
    cut.insert(cut.end(), original.begin() + 2300, original.end());
    const std::string in = folder / "in.bin";
    const std::string journal = in + ".kelto-journal";
    // A Cut of 2000 bytes from 300 on, ended by a crash in the middle of its move.
    const auto interrupt = [&] {
        WriteBytes(in, original);
        RunInChild([&] {
            SetCutFlushStretch(32 << 10);
            int calls = 0;
            SetFileFaultHook([&](FileStep step, HANDLE, LONGLONG, LONGLONG) {
                if (step == FileStep::FlushData && ++calls == 6) _exit(0);
                return 0;
            });
            RangeRequest request;
            request.m_strInputFile = in;
            request.m_strOutputFile = folder / "out.bin";
            request.m_nMode = kModeCut;
            request.m_strStart = "300";
            request.m_strEnd = "2000";
            request.m_nEndKind = kEndOffset;
            ExtractRange(request);
            ADD_FAILURE() << "the Cut was not interrupted";
        });
        ASSERT_EQ(access(journal.c_str(), F_OK), 0);
        ASSERT_NE(ReadBytes(in), cut);
    };
    // The file as the command names it: --recover as given, an INPUT completed.
    const auto completed = [](const std::string& file) {
        return "An interrupted Cut of " + file + " was completed from its journal " + file +
               ".kelto-journal: the range is out of the file.\n";
    };

    interrupt();
    Outcome outcome = RunCli(folder, {"--recover", "in.bin"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, completed("in.bin"));
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(ReadBytes(in), cut);
    EXPECT_NE(access(journal.c_str(), F_OK), 0);
    outcome = RunCli(folder, {"--recover", "in.bin"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "kelto-cli: in.bin has no journal of an interrupted cut\n");

    // Any other command on the file, a Copy and a scan included, is refused and names the
    // journal and the command that completes it: nothing is read, written or created.
    interrupt();
    const Bytes interruptedFile = ReadBytes(in);
    const Bytes interruptedJournal = ReadBytes(journal);
    const std::string recoverFirst = "kelto-cli: A Cut of " + in + " was interrupted; its journal " + journal +
                                     " holds what it needs to complete. Nothing was done.\n"
                                     "Complete the interrupted Cut first: kelto-cli --recover " + in + "\n";
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"--offset", "in.bin", "copy.bin", "290", "20"},
          {"--cut", "--offset", "in.bin", "copy.bin", "290", "20"}}) {
        outcome = RunCli(folder, command);
        EXPECT_EQ(outcome.status, 1) << command[1];
        EXPECT_EQ(outcome.out, "") << command[1];
        EXPECT_EQ(outcome.err, recoverFirst) << command[1];
        EXPECT_FALSE(Exists(folder / "copy.bin")) << command[1];
    }
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"--scan", in}, {"--entropy", in}, {"--scan", "--plot", "in.png", in}}) {
        outcome = RunCli(folder, command);
        EXPECT_EQ(outcome.status, 1) << command[0];
        EXPECT_EQ(outcome.out, "") << command[0];
        EXPECT_EQ(outcome.err, recoverFirst) << command[0];
        EXPECT_EQ(ReadBytes(in), interruptedFile);
        EXPECT_EQ(ReadBytes(journal), interruptedJournal);
    }
    EXPECT_FALSE(Exists(folder / "in.png"));
    // Once recovered, the copy runs on the file as cut.
    ASSERT_EQ(RunCli(folder, {"--recover", "in.bin"}).status, 0);
    outcome = RunCli(folder, {"--offset", "in.bin", "copy.bin", "290", "20"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, kCopied + folder / "copy.bin" + "\n");
    EXPECT_EQ(ReadBytes(folder / "copy.bin"), Slice(cut, 290, 20));

    // --recover of a file that is not there gives the system's reason.
    outcome = RunCli(folder, {"--recover", "missing.bin"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find("No such file or directory"), std::string::npos) << outcome.err;

    // Another file's journal: status 1, the journal named, nothing changed or deleted.
    interrupt();
    const Bytes journalBytes = ReadBytes(journal);
    const Bytes interrupted = ReadBytes(in);
    WriteBytes(folder / "other.bin", interrupted);
    WriteBytes(folder / "other.bin.kelto-journal", journalBytes);
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"--recover", "other.bin"}, {"other.bin", "copy.bin", "0", "9"},
          {"--scan", "other.bin"}, {"--entropy", "other.bin"}}) {
        outcome = RunCli(folder, command);
        EXPECT_EQ(outcome.status, 1) << command[0];
        EXPECT_EQ(outcome.out, "") << command[0];
        EXPECT_NE(outcome.err.find("other.bin.kelto-journal is the journal of a Cut, but it does not match"),
                  std::string::npos) << outcome.err;
        EXPECT_EQ(ReadBytes(folder / "other.bin"), interrupted) << command[0];
        EXPECT_EQ(ReadBytes(folder / "other.bin.kelto-journal"), journalBytes) << command[0];
    }
}

}  // namespace

namespace {

using namespace testsupport;

TEST(KeltoCli, InsertTakesACutBackAsksNothingAndRefusesDashAsUsage) {
    TempFolder folder;
    const Bytes original = RandomBytes(300000, 11);
    WriteBytes(folder / "in.bin", original);
    ASSERT_EQ(RunCli(folder, {"--cut", "--offset", "in.bin", "piece.bin", "1234", "5000"}).status, 0);
    const Outcome insert = RunCli(folder, {"--insert", "in.bin", "piece.bin", "1234"});
    EXPECT_EQ(insert.status, 0) << insert.err;
    EXPECT_TRUE(insert.err.empty()) << insert.err;
    EXPECT_TRUE(ReadBytes(folder / "in.bin") == original);
    EXPECT_FALSE(Exists(folder / "in.bin.kelto-journal"));

    const struct {
        std::vector<std::string> arguments;
        const char* problem;
    } wrong[] = {
        {{"--insert", "in.bin", "piece.bin"}, "--insert expects INPUT PIECE START"},
        {{"--insert", "-", "piece.bin", "0"}, "--insert needs files: - is neither an INPUT nor a PIECE"},
        {{"--insert", "in.bin", "-", "0"}, "--insert needs files: - is neither an INPUT nor a PIECE"},
        {{"--insert", "--cut", "in.bin", "piece.bin", "0"}, "--insert and --cut cannot go together"},
        {{"--insert", "--offset", "in.bin", "piece.bin", "0"}, "--insert takes no --offset or --no-clobber"},
    };
    for (const auto& w : wrong) {
        const Outcome outcome = RunCli(folder, w.arguments);
        EXPECT_EQ(outcome.status, 2) << w.problem;
        EXPECT_EQ(outcome.err,
                  std::string("kelto-cli: ") + w.problem + "\nTry 'kelto-cli --help' for more information.\n");
    }
    // A refusal is status 1 and changes nothing.
    const Outcome beyond = RunCli(folder, {"--insert", "in.bin", "piece.bin", "300001"});
    EXPECT_EQ(beyond.status, 1);
    EXPECT_EQ(beyond.err, "kelto-cli: Start address beyond the end of file\n");
    EXPECT_TRUE(ReadBytes(folder / "in.bin") == original);
    const Outcome help = RunCli(folder, {"--help"});
    EXPECT_NE(help.out.find("kelto-cli --insert [--progress] [--] INPUT PIECE START"), std::string::npos);
}

TEST(KeltoCli, AnInsertWhoseLastFlushFailsIsCompleteAndEndsWithStatus3) {
    TempFolder folder;
    const Bytes original = RandomBytes(100000, 3);
    const Bytes piece = RandomBytes(5000, 4);
    WriteBytes(folder / "in.bin", original);
    WriteBytes(folder / "piece.bin", piece);
    // The fdatasync calls: the journal's first record, the grown input, the stretch's record and
    // the stretch, the record of the start address's block, the piece's bytes in that block, the
    // record of its last block, and the eighth, the input after the piece's last bytes.
    const Outcome outcome = RunCli(folder, {"--insert", "in.bin", "piece.bin", "1000"}, "", [] {
        setenv("LD_PRELOAD", FAILING_FLUSH_PATH, 1);
        setenv("KELTO_TEST_FAILING_FLUSH", "8", 1);
        const char* options = std::getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS", (std::string(options ? options : "") + ":verify_asan_link_order=0").c_str(), 1);
    });
    EXPECT_EQ(outcome.status, 3) << outcome.err;
    EXPECT_NE(outcome.err.find("The Insert is complete: do not insert the piece again."), std::string::npos)
        << outcome.err;
    Bytes inserted = Slice(original, 0, 1000);
    inserted.insert(inserted.end(), piece.begin(), piece.end());
    inserted.insert(inserted.end(), original.begin() + 1000, original.end());
    EXPECT_TRUE(ReadBytes(folder / "in.bin") == inserted);
}

}  // namespace
