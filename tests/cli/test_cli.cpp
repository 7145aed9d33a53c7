// kelto-cli as scripts use it: arguments, output streams, exit status and the files it changes.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "TestFiles.h"

namespace {

using namespace testsupport;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

std::string ReadText(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Runs kelto-cli in `folder` with `arguments`; `tmpdir` becomes its TMPDIR when not empty.
Outcome RunCli(const TempFolder& folder, const std::vector<std::string>& arguments,
               const std::string& tmpdir = std::string()) {
    const std::string outPath = folder / ".stdout";
    const std::string errPath = folder / ".stderr";
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.Path().c_str()) != 0) _exit(126);
        if (!freopen(outPath.c_str(), "w", stdout) || !freopen(errPath.c_str(), "w", stderr)) _exit(126);
        if (!freopen("/dev/null", "r", stdin)) _exit(126);
        if (!tmpdir.empty()) setenv("TMPDIR", tmpdir.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(KELTO_CLI_PATH)};
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(KELTO_CLI_PATH, argv.data());
        _exit(127);
    }
    Outcome outcome;
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
    outcome.out = ReadText(outPath);
    outcome.err = ReadText(errPath);
    unlink(outPath.c_str());
    unlink(errPath.c_str());
    return outcome;
}

const char kCopied[] = "The range was successfuly copied to file ";
const char kCut[] = "The range was successfuly cut to file ";

TEST(KeltoCli, VersionHelpAndUsageErrors) {
    TempFolder folder;
    const Outcome version = RunCli(folder, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "kelto-cli 1.2.0.1\n");

    const Outcome help = RunCli(folder, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("kelto-cli [--cut] [--offset] [--progress] [--] INPUT OUTPUT START END"),
              std::string::npos);
    EXPECT_TRUE(help.err.empty());

    const std::vector<std::vector<std::string>> wrong = {
        {}, {"in.bin", "out.bin", "0"}, {"in.bin", "out.bin", "0", "1", "2"}, {"--frobnicate", "a", "b", "0", "1"},
    };
    for (const auto& arguments : wrong) {
        const Outcome usage = RunCli(folder, arguments);
        EXPECT_EQ(usage.status, 2) << arguments.size();
        EXPECT_TRUE(usage.out.empty());
        EXPECT_NE(usage.err.find("Usage: kelto-cli"), std::string::npos);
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
        {{"in.bin", "IN.BIN", "0", "1"}, "kelto-cli: Input and output file cannot be same file\n"},
        {{"missing.bin", "out.bin", "0", "1"},
         "kelto-cli: Failed to open input file. File may be read-only or in use by another application.\n"},
        {{"in.bin", "/dev/full", "0", "999"},
         "kelto-cli: Failed to operate with output file. The file maybe corrupted.\n"
         "If it is located on network, there could be not enough space on target machine.\n"},
        {{"--cut", "in.bin", "/dev/full", "0", "999"},
         "kelto-cli: Failed to operate with output file. The file maybe corrupted.\n"
         "If it is located on network, there could be not enough space on target machine.\n"},
    };
    for (const auto& failure : failures) {
        const Outcome outcome = RunCli(folder, failure.arguments);
        EXPECT_EQ(outcome.status, 1) << failure.err;
        EXPECT_EQ(outcome.err, failure.err);
        EXPECT_TRUE(outcome.out.empty());
    }
    EXPECT_EQ(ReadBytes(folder / "in.bin"), original);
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

}  // namespace
