// kelto-cli stopped by signals at many moments of a Cut, its progress line on a terminal (through
// `script`) and nowhere else, and a file size limit that becomes a failed write.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "CliProcess.h"
#include "TestFiles.h"

namespace {

using namespace testsupport;
using Clock = std::chrono::steady_clock;

// Starts kelto-cli in `folder` with `arguments` and its output streams in files; `prepare` runs
// in the child before the program starts.
pid_t Start(const TempFolder& folder, const std::vector<std::string>& arguments, void (*prepare)() = nullptr) {
    return StartKeltoCli(folder, arguments, [prepare] {
        const rlimit noCore = {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);  // SIGQUIT writes no core file
        if (prepare != nullptr) prepare();
    });
}

// A Cut of 1 MiB and a byte (moved in place, never collapsed) with 64 MiB behind it.
constexpr std::size_t kStart = 4096 + 7;
constexpr std::size_t kLength = (1u << 20) + 1;
constexpr std::size_t kTail = 64u << 20;

TEST(KeltoCliSignals, AtAnyMomentOfACutTheInputEndsUnchangedOrExactlyCutAndTheSignalEndsTheProgram) {
    TempFolder folder;
    const Bytes original = PatternBytes(kStart + kLength + kTail, 7);
    Bytes cut = Slice(original, 0, kStart);
    cut.insert(cut.end(), original.begin() + static_cast<std::ptrdiff_t>(kStart + kLength), original.end());
    const std::vector<std::string> arguments = {"--cut", "--offset", "in.bin", "out.bin", std::to_string(kStart),
                                                std::to_string(kLength)};
    // How long a whole Cut takes here: the moments are spread over it.
    WriteBytes(folder / "in.bin", original);
    const Clock::time_point began = Clock::now();
    const CliEnded whole = WaitKeltoCli(folder, Start(folder, arguments));
    const auto duration = Clock::now() - began;
    ASSERT_TRUE(WIFEXITED(whole.status) && WEXITSTATUS(whole.status) == 0) << whole.err;

    const int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    const int kMoments = 12;
    int unchanged = 0, exactlyCut = 0;
    for (int moment = 0; moment <= kMoments; ++moment) {
        const int signalNumber = kSignals[moment % 4];
        const bool twice = moment % 3 == 0;  // a second signal, as a second Ctrl+C, right after the first
        WriteBytes(folder / "in.bin", original);
        unlink((folder / "out.bin").c_str());
        const pid_t child = Start(folder, arguments);
        std::this_thread::sleep_for(duration * moment / kMoments);
        kill(child, signalNumber);
        if (twice) kill(child, signalNumber);
        const CliEnded run = WaitKeltoCli(folder, child);
        const std::string what = "moment " + std::to_string(moment) + "/" + std::to_string(kMoments) + ", signal " +
                                 std::to_string(signalNumber) + (twice ? " twice" : "");
        const Bytes input = ReadBytes(folder / "in.bin");
        const bool isOriginal = input == original;
        const bool isCut = input == cut;
        EXPECT_TRUE(isOriginal || isCut) << what << ": the input is neither as it was nor exactly cut";
        unchanged += isOriginal;
        exactlyCut += isCut;
        if (WIFSIGNALED(run.status)) {
            EXPECT_EQ(WTERMSIG(run.status), signalNumber) << what;
        } else {
            // The signal came after the Cut was over.
            EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << what << run.err;
            EXPECT_TRUE(isCut) << what;
        }
        if (isCut) {
            EXPECT_EQ(ReadBytes(folder / "out.bin"), Slice(original, kStart, kLength)) << what;
        }
        if (WIFSIGNALED(run.status) && isCut) {
            EXPECT_NE(run.out.find("successfuly cut"), std::string::npos) << what << ": a finished move is told";
        }
    }
    EXPECT_GT(unchanged, 0);
    EXPECT_GT(exactlyCut, 0);
}

TEST(KeltoCliSignals, AtAnyMomentOfAnInsertTheInputEndsUnchangedOrExactlyInsertedAndTheSignalEndsTheProgram) {
    // A piece of a few bytes at an unaligned place: the tail moves up in place, through the
    // journal; a stop puts it back or finishes, whichever writes less.
    TempFolder folder;
    const Bytes original = PatternBytes(kStart + kTail, 5);
    const Bytes piece = PatternBytes(3001, 9);
    WriteBytes(folder / "piece.bin", piece);
    Bytes inserted = Slice(original, 0, kStart);
    inserted.insert(inserted.end(), piece.begin(), piece.end());
    inserted.insert(inserted.end(), original.begin() + static_cast<std::ptrdiff_t>(kStart), original.end());
    const std::vector<std::string> arguments = {"--insert", "in.bin", "piece.bin", std::to_string(kStart)};
    WriteBytes(folder / "in.bin", original);
    const Clock::time_point began = Clock::now();
    const CliEnded whole = WaitKeltoCli(folder, Start(folder, arguments));
    const auto duration = Clock::now() - began;
    ASSERT_TRUE(WIFEXITED(whole.status) && WEXITSTATUS(whole.status) == 0) << whole.err;

    const int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    const int kMoments = 8;
    int unchanged = 0, exactlyInserted = 0;
    for (int moment = 0; moment <= kMoments; ++moment) {
        const int signalNumber = kSignals[moment % 4];
        WriteBytes(folder / "in.bin", original);
        const pid_t child = Start(folder, arguments);
        std::this_thread::sleep_for(duration * moment / kMoments);
        kill(child, signalNumber);
        const CliEnded run = WaitKeltoCli(folder, child);
        const std::string what = "moment " + std::to_string(moment) + ", signal " + std::to_string(signalNumber);
        const Bytes input = ReadBytes(folder / "in.bin");
        EXPECT_TRUE(input == original || input == inserted) << what << ": neither as it was nor exactly inserted";
        unchanged += input == original;
        exactlyInserted += input == inserted;
        EXPECT_NE(access((folder / "in.bin.kelto-journal").c_str(), F_OK), 0) << what << ": the journal stays";
        if (WIFSIGNALED(run.status)) {
            EXPECT_EQ(WTERMSIG(run.status), signalNumber) << what;
        } else {
            EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << what << run.err;
            EXPECT_TRUE(input == inserted) << what;
        }
    }
    EXPECT_GT(unchanged + exactlyInserted, kMoments);
}

// Runs kelto-cli on a pseudo-terminal through `script`; yields what the terminal received.
std::string OnTerminal(const TempFolder& folder, const std::string& arguments) {
    const std::string command = "cd '" + folder.Path() + "' && script -qec '" + std::string(KELTO_CLI_PATH) + " " +
                                arguments + "' /dev/null > .terminal 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return ReadText(folder / ".terminal");
}

TEST(KeltoCliProgress, ALineOnATerminalClearedAtTheEndNoneElsewhereUnlessAskedFor) {
    if (std::system("command -v script > /dev/null") != 0) GTEST_SKIP() << "script (bsdutils) is not installed";
    TempFolder folder;
    WriteBytes(folder / "in.bin", PatternBytes(3u << 20, 3));

    const std::string terminal = OnTerminal(folder, "in.bin out.bin 0 3145727");
    // One line rewritten in place: percent, bytes and the total, then blanked and the cursor
    // back at its start before the success message.
    EXPECT_NE(terminal.find("\r"), std::string::npos) << terminal;
    EXPECT_NE(terminal.find("% "), std::string::npos) << terminal;
    EXPECT_NE(terminal.find(" of 3.0 MiB"), std::string::npos) << terminal;
    const std::size_t message = terminal.find("The range was successfuly copied");
    ASSERT_NE(message, std::string::npos) << terminal;
    const std::string beforeMessage = terminal.substr(0, message);
    const std::size_t lastLine = beforeMessage.rfind('\r', beforeMessage.size() - 2);
    ASSERT_NE(lastLine, std::string::npos);
    EXPECT_EQ(beforeMessage.back(), '\r');
    EXPECT_EQ(beforeMessage.substr(lastLine + 1, beforeMessage.size() - lastLine - 2).find_first_not_of(' '),
              std::string::npos)
        << "the line is cleared: " << beforeMessage;
    EXPECT_EQ(terminal.find('\n'), terminal.size() - 1) << "no line of its own: " << terminal;

    // Not a terminal: nothing but the message.
    const CliEnded quiet = WaitKeltoCli(folder, Start(folder, {"in.bin", "out.bin", "0", "3145727"}));
    EXPECT_TRUE(WIFEXITED(quiet.status) && WEXITSTATUS(quiet.status) == 0);
    EXPECT_EQ(quiet.err, "");

    // --progress: the line also into a file.
    const CliEnded forced = WaitKeltoCli(folder, Start(folder, {"--progress", "in.bin", "out.bin", "0", "3145727"}));
    EXPECT_TRUE(WIFEXITED(forced.status) && WEXITSTATUS(forced.status) == 0);
    EXPECT_NE(forced.err.find("% "), std::string::npos) << forced.err;
    EXPECT_EQ(forced.err.back(), '\r');
    EXPECT_EQ(forced.err.find('\n'), std::string::npos);
}

void LimitFileSize() {
    const rlimit limit = {1u << 20, 1u << 20};
    setrlimit(RLIMIT_FSIZE, &limit);
}

TEST(KeltoCliSignals, AFileSizeLimitIsAFailedWriteNotAKill) {
    TempFolder folder;
    WriteBytes(folder / "in.bin", PatternBytes(3u << 20, 5));
    const CliEnded run = WaitKeltoCli(folder, Start(folder, {"in.bin", "out.bin", "0", "3145727"}, LimitFileSize));
    ASSERT_TRUE(WIFEXITED(run.status)) << "ended by signal " << WTERMSIG(run.status);
    EXPECT_EQ(WEXITSTATUS(run.status), 1);
    EXPECT_EQ(run.err.rfind("kelto-cli: Failed to operate with output file.", 0), 0u) << run.err;
}

}  // namespace
