// kelto-cli on a file in a folder that others may write in (not sticky: anyone may put a file
// there under a free name), where the name of its Cut's journal was taken by another user's
// journal, a journal that others may write, a link, a second name of a journal, a FIFO, something
// that only begins like a journal, or a journal left over from before the file was restored from
// a backup; a completion stopped by SIGINT; and an output with a journal beside it. The user's
// file must come out byte for byte as it was, the file at the journal's name neither followed,
// read, changed nor removed, and the message must say why.
// Every run has a time limit: a command that blocks (on a FIFO) fails the test, it does not hang.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CliProcess.h"
#include "CutJournal.h"
#include "CutRecovery.h"
#include "ExtractOutcome.h"
#include "Resource.h"
#include "TestFiles.h"

namespace {

using namespace testsupport;
using Clock = std::chrono::steady_clock;

// The other user, who plants files in the shared folder.
constexpr uid_t kOtherUser = 65534;
constexpr gid_t kOtherGroup = 65534;

// Longer than any of these commands takes: one still running then is stuck.
constexpr std::chrono::seconds kTimeLimit(5);

struct CliRun {
    int status = -1;    // the exit status, -1 when a signal ended kelto-cli
    int signal = 0;     // the signal that ended it, or 0
    bool hung = false;  // still running at the time limit: killed
    double seconds = 0;
    long peakKiB = 0;   // the most memory it held
    std::string out;
    std::string err;
};

pid_t Start(const TempFolder& folder, const std::vector<std::string>& arguments,
            const std::function<void()>& inChild = nullptr) {
    return StartKeltoCli(folder, arguments, [&] {
        unsetenv("LC_ALL");
        unsetenv("LANGUAGE");
        setenv("LC_MESSAGES", "C", 1);
        if (inChild) inChild();
    });
}

// Waits until `child` has ended or `limit` has passed; true when it ended. It is not reaped.
bool AwaitEnd(pid_t child, Clock::duration limit) {
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(limit).count();
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    if (pidfd >= 0) {
        pollfd ended{pidfd, POLLIN, 0};
        int ready;
        do {
            ready = poll(&ended, 1, static_cast<int>(milliseconds));
        } while (ready < 0 && errno == EINTR);
        close(pidfd);
        return ready > 0;
    }
    // Without pidfd: ask every 10 ms.
    const Clock::time_point deadline = Clock::now() + limit;
    siginfo_t info{};
    while (Clock::now() < deadline) {
        info.si_pid = 0;
        if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child) {
            return true;
        }
        poll(nullptr, 0, 10);
    }
    return false;
}

// Waits for kelto-cli up to `limit` from `began`, kills it when it is still running then, and
// reads what it wrote.
CliRun Finish(const TempFolder& folder, pid_t child, Clock::time_point began, Clock::duration limit = kTimeLimit) {
    CliRun run;
    EXPECT_GT(child, 0) << "kelto-cli could not be started";
    if (child <= 0) return run;
    if (!AwaitEnd(child, limit - (Clock::now() - began))) {
        run.hung = true;
        kill(child, SIGKILL);
    }
    int status = 0;
    rusage usage{};
    EXPECT_EQ(wait4(child, &status, 0, &usage), child);
    run.seconds = std::chrono::duration<double>(Clock::now() - began).count();
    run.peakKiB = usage.ru_maxrss;
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    run.out = ReadText(folder / ".stdout");
    run.err = ReadText(folder / ".stderr");
    unlink((folder / ".stdout").c_str());
    unlink((folder / ".stderr").c_str());
    return run;
}

CliRun RunCli(const TempFolder& folder, const std::vector<std::string>& arguments,
           const std::function<void()>& inChild = nullptr) {
    const Clock::time_point began = Clock::now();
    const pid_t child = Start(folder, arguments, inChild);
    return Finish(folder, child, began);
}

// A message as kelto-cli prints it: success on standard output, the rest on standard error.
std::string Said(UINT id, const std::vector<std::string>& values) {
    return "kelto-cli: " + ExtractMessage{id, values, MessageKind::Failure}.Text() + "\n";
}
std::string Succeeded(UINT id, const std::vector<std::string>& values) {
    return ExtractMessage{id, values, MessageKind::Success}.Text() + "\n";
}

bool IsRoot() { return geteuid() == 0; }

// The user's file in a shared folder: mode 0777 (anyone may write there), or 0770 with the other
// user's group when the tests run as root; never sticky.
struct SharedFolder {
    explicit SharedFolder(mode_t mode = 0777, std::size_t size = 200000) {
        dir = folder / "shared";
        EXPECT_EQ(mkdir(dir.c_str(), 0700), 0);
        if (mode != 0777 && IsRoot()) {
            EXPECT_EQ(chown(dir.c_str(), 0, kOtherGroup), 0);
        }
        EXPECT_EQ(chmod(dir.c_str(), mode), 0);
        in = dir + "/in.bin";
        journal = CutJournalPath(in);
        original = RandomBytes(size, static_cast<unsigned>(size + mode));
        PutBack();
    }

    // The user's file as it was, mode 0600.
    void PutBack() const {
        WriteBytes(in, original);
        chmod(in.c_str(), 0600);
    }

    Bytes WithoutRange(std::size_t start, std::size_t length) const {
        Bytes rest = Slice(original, 0, start);
        rest.insert(rest.end(), original.begin() + static_cast<std::ptrdiff_t>(start + length), original.end());
        return rest;
    }

    TempFolder folder;  // holds kelto-cli's output streams besides the shared folder
    std::string dir;
    std::string in;
    std::string journal;
    Bytes original;
};

// Forges, through Kelto's own journal, the journal of a Cut of [start, start + length) of `path`
// interrupted in its first stretch (or, with `moved` false, before it): a program that believed
// it would complete that Cut. False, with a test failure, when it cannot.
bool ForgeInterruptedJournal(const std::string& path, JournalLayout layout, LONGLONG start, LONGLONG length,
                             LONGLONG stretch, bool moved = true) {
    const int input = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (input < 0 || fstat(input, &info) != 0) {
        ADD_FAILURE() << path << ": " << std::strerror(errno);
        if (input >= 0) close(input);
        return false;
    }
    const LONGLONG size = info.st_size;
    bool forged = false;
    {
        CutJournal journal;
        const LONGLONG count = std::min(stretch, size - start - length);
        forged = journal.Create(path, input, start, length, size, stretch, layout) &&
                 (!moved || journal.Record(JournalStep::Forward, start + length, start, count, count, size));
        EXPECT_TRUE(forged) << "the journal could not be written: " << std::strerror(errno);
    }
    close(input);
    const bool complete = forged && CheckCutJournal(path).finding == JournalFinding::Interrupted;
    EXPECT_TRUE(!forged || complete) << "the forged journal would not be completed";
    return complete;
}

// The newest record of the journal at `path`, read as Kelto reads its own.
std::optional<JournalRecord> NewestRecord(const std::string& path) {
    const JournalFile journal = JournalFile::Open(path, geteuid(), false);
    if (journal.trust != JournalTrust::Trusted) return std::nullopt;
    return ReadJournal(journal.file).newest;
}

// What lies at a name, without following it: its kind, owner and mode, and the bytes of the
// regular file it is or (a link) points to. A FIFO is never opened.
struct NameState {
    bool exists = false;
    mode_t mode = 0;
    uid_t owner = 0;
    ino_t inode = 0;
    std::string link;
    Bytes bytes;
    bool operator==(const NameState& other) const {
        return exists == other.exists && mode == other.mode && owner == other.owner && inode == other.inode &&
               link == other.link && bytes == other.bytes;
    }
};

NameState StateOf(const std::string& path) {
    NameState state;
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) return state;
    state.exists = true;
    state.mode = info.st_mode;
    state.owner = info.st_uid;
    state.inode = info.st_ino;
    if (S_ISLNK(info.st_mode)) {
        char target[4096];
        const ssize_t length = readlink(path.c_str(), target, sizeof target);
        if (length > 0) state.link.assign(target, static_cast<std::size_t>(length));
    }
    struct stat followed;
    if (stat(path.c_str(), &followed) == 0 && S_ISREG(followed.st_mode)) state.bytes = ReadBytes(path);
    return state;
}

std::string Describe(const CliRun& run) {
    return "status " + std::to_string(run.status) + ", signal " + std::to_string(run.signal) +
           (run.hung ? ", still running after the time limit" : "") + "\nstdout: " + run.out + "\nstderr: " + run.err;
}

// A file put at the journal's name that is not Kelto's own, and how 185 names it.
struct Plant {
    std::string what;
    std::string reason;
    std::function<bool(const SharedFolder&)> make;  // false (with a test failure) when it cannot
};

// Every command on the user's file: none completes, follows, reads or removes what lies at the
// journal's name; 185 names it, and the command goes on as if there were no journal, but for a
// Cut that needs a journal (186).
void ExpectLeftAlone(const Plant& plant, mode_t folderMode) {
    SharedFolder shared(folderMode);
    if (!plant.make(shared)) return;
    const std::string& in = shared.in;
    const std::string copy = shared.dir + "/copy.bin";
    const std::string piece = shared.dir + "/piece.bin";
    const NameState planted = StateOf(shared.journal);
    const NameState target = planted.link.empty() ? NameState{} : StateOf(shared.dir + "/" + planted.link);
    const std::string untrusted = Said(IDS_JOURNAL_UNTRUSTED, {in, shared.journal, plant.reason});
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        int status;
        std::string out;
        std::string err;
        Bytes after;  // the user's file
    } commands[] = {
        {"a copy", {"--offset", in, copy, "300", "1000"}, 0, Succeeded(IDS_COPY_SUCCEEDED, {copy}), untrusted,
         shared.original},
        {"a scan", {"--scan", in}, 0, "", untrusted, shared.original},
        {"--recover", {"--recover", in}, 1, "", untrusted, shared.original},
        {"a cut of a range shorter than its stretch", {"--cut", "--offset", in, piece, "300", "1000"}, 1, "",
         untrusted + Said(IDS_CUT_JOURNAL_NAME_TAKEN, {in, shared.journal, plant.reason}), shared.original},
        // Last: it cuts the file, as asked. A range longer than what follows it needs no journal.
        {"a cut of a long range", {"--cut", "--offset", in, piece, "60000", "100000"}, 0,
         Succeeded(IDS_CUT_SUCCEEDED, {piece}), untrusted, shared.WithoutRange(60000, 100000)},
    };
    for (const auto& command : commands) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(folderMode));
        const std::string where = plant.what + ", folder mode " + mode + ": " + command.what;
        const CliRun run = RunCli(shared.folder, command.arguments);
        ASSERT_FALSE(run.hung) << where << ": " << Describe(run);
        EXPECT_EQ(run.status, command.status) << where << ": " << Describe(run);
        EXPECT_EQ(run.out, command.out) << where;
        EXPECT_EQ(run.err, command.err) << where;
        EXPECT_EQ(ReadBytes(in), command.after) << where << ": the user's file changed";
        EXPECT_TRUE(StateOf(shared.journal) == planted) << where << ": what lies at the journal's name changed";
        if (!planted.link.empty()) {
            EXPECT_TRUE(StateOf(shared.dir + "/" + planted.link) == target) << where << ": the link's target changed";
        }
    }
    EXPECT_EQ(ReadBytes(copy), Slice(shared.original, 300, 1000)) << plant.what;
    EXPECT_EQ(ReadBytes(piece), Slice(shared.original, 60000, 100000)) << plant.what;
}

const JournalLayout kLayouts[] = {JournalLayout::Blocks, JournalLayout::First};

std::string LayoutName(JournalLayout layout) { return layout == JournalLayout::Blocks ? "blocks" : "first layout"; }

// A valid journal of an interrupted Cut of the user's file, as Kelto writes it, then `change`d.
std::function<bool(const SharedFolder&)> Journal(JournalLayout layout,
                                                 const std::function<bool(const SharedFolder&)>& change) {
    return [layout, change](const SharedFolder& shared) {
        return ForgeInterruptedJournal(shared.in, layout, 300, 1000, 64 << 10) && change(shared);
    };
}

// True when the call returned 0; a test failure naming it when not.
bool Done(int result, const char* what) {
    EXPECT_EQ(result, 0) << what << ": " << std::strerror(errno);
    return result == 0;
}

TEST(KeltoCliTrust, AnotherUsersJournalBesideTheFileIsNeverCompleted) {
    if (!IsRoot()) GTEST_SKIP() << "needs root, to give the journal to another user (CI runs as root)";
    for (const mode_t folderMode : {mode_t{0777}, mode_t{0770}}) {
        for (const JournalLayout layout : kLayouts) {
            ExpectLeftAlone({"another user's journal (" + LayoutName(layout) + ")",
                             "a file of another user, uid " + std::to_string(kOtherUser),
                             Journal(layout,
                                     [](const SharedFolder& shared) {
                                         return Done(chown(shared.journal.c_str(), kOtherUser, kOtherGroup), "chown");
                                     })},
                            folderMode);
        }
    }
}

TEST(KeltoCliTrust, WhatIsNotKeltosOwnAtTheJournalsNameIsLeftAlone) {
    std::vector<Plant> plants;
    for (const JournalLayout layout : kLayouts) {
        for (const mode_t mode : {mode_t{0666}, mode_t{0620}}) {
            char text[8];
            std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
            plants.push_back({std::string("the user's own journal, mode ") + text + " (" + LayoutName(layout) + ")",
                              std::string("a file that others may write, mode ") + text,
                              Journal(layout, [mode](const SharedFolder& shared) {
                                  return Done(chmod(shared.journal.c_str(), mode), "chmod");
                              })});
        }
        // The user's valid journal elsewhere, linked to from the journal's name.
        plants.push_back({"a link to the user's own journal (" + LayoutName(layout) + ")", "a symbolic link",
                          Journal(layout, [](const SharedFolder& shared) {
                              const std::string saved = shared.dir + "/saved.kelto-journal";
                              return Done(rename(shared.journal.c_str(), saved.c_str()), "rename") &&
                                     Done(symlink("saved.kelto-journal", shared.journal.c_str()), "symlink");
                          })});
        // A second name of the user's valid journal, as a hard link made by someone who may.
        plants.push_back({"a second name of the user's own journal (" + LayoutName(layout) + ")", "a file with 2 names",
                          Journal(layout, [](const SharedFolder& shared) {
                              return Done(link(shared.journal.c_str(), (shared.dir + "/saved.kelto-journal").c_str()),
                                          "link");
                          })});
    }
    plants.push_back({"a link to another file of the user's", "a symbolic link", [](const SharedFolder& shared) {
                          WriteBytes(shared.dir + "/notes.txt", PatternBytes(3000, 9));
                          return Done(symlink("notes.txt", shared.journal.c_str()), "symlink");
                      }});
    plants.push_back({"a FIFO", "a FIFO", [](const SharedFolder& shared) {
                          return Done(mkfifo(shared.journal.c_str(), 0600), "mkfifo");
                      }});
    for (const Plant& plant : plants) ExpectLeftAlone(plant, 0777);
}

// A file of the user's own, mode 0600, that begins with a journal's magic number and claims a
// gigabyte for the stretch and its bytes: no more is read or allocated than the file holds; it is
// no record, so the journal does not match (177) and the command stops at once.
TEST(KeltoCliTrust, AFileThatOnlyBeginsLikeAJournalStopsTheCommandAtOnceWithoutAllocatingWhatItClaims) {
    constexpr std::uint64_t kGigabyte = 1ULL << 30;
    const struct {
        const char* what;
        std::uint64_t magic;
        std::vector<int> claims;  // the header's numbers set to a gigabyte
        std::size_t size;
    } files[] = {
        // The first layout's header: its stretch and its count.
        {"the first layout's magic", 0x314C4E524A54434BULL, {7, 10}, 128},
        // The second layout's header begins the same way, with its stretch and slot size.
        {"the second layout's magic, 128 bytes", 0x324C4E524A54434BULL, {11, 12}, 128},
        // Its whole header: stretch, slot size, count and image count.
        {"the second layout's magic, a whole header", 0x324C4E524A54434BULL, {11, 12, 16, 19}, 256},
    };
    for (const auto& file : files) {
        SharedFolder shared;
        std::uint64_t header[32] = {};
        header[0] = file.magic;
        header[2] = 2;  // a stretch of the move
        for (const int field : file.claims) header[field] = kGigabyte;
        const auto* bytes = reinterpret_cast<const unsigned char*>(header);
        WriteBytes(shared.journal, Bytes(bytes, bytes + file.size));
        ASSERT_EQ(chmod(shared.journal.c_str(), 0600), 0);
        const NameState planted = StateOf(shared.journal);
        const std::string& in = shared.in;
        const std::string mismatch = Said(IDS_JOURNAL_MISMATCH, {in, shared.journal});
        const std::vector<std::vector<std::string>> commands = {
            {"--offset", in, shared.dir + "/copy.bin", "300", "1000"},
            {"--scan", in},
            {"--entropy", in},
            {"--recover", in},
            {"--cut", "--offset", in, shared.dir + "/piece.bin", "300", "1000"},
        };
        for (const std::vector<std::string>& command : commands) {
            const std::string where = std::string(file.what) + ": " + command[0] + " " + command[1];
            const CliRun run = RunCli(shared.folder, command);
            ASSERT_FALSE(run.hung) << where << ": " << Describe(run);
            EXPECT_EQ(run.status, 1) << where << ": " << Describe(run);
            EXPECT_EQ(run.out, "") << where;
            EXPECT_EQ(run.err, mismatch) << where;
            EXPECT_LT(run.peakKiB, 256L << 10) << where << ": kelto-cli held " << run.peakKiB << " KiB";
            EXPECT_EQ(ReadBytes(in), shared.original) << where;
            EXPECT_TRUE(StateOf(shared.journal) == planted) << where << ": the file at the journal's name changed";
        }
        EXPECT_FALSE(Exists(shared.dir + "/copy.bin")) << file.what;
        EXPECT_FALSE(Exists(shared.dir + "/piece.bin")) << file.what;
    }
}

// Runs `--recover` on the user's file until the journal beside it changes (its first new record),
// then sends SIGINT; false when the journal did not change while it ran.
bool RecoverUntilTheJournalChanges(const SharedFolder& shared, CliRun& stopped, Clock::time_point& signalled) {
    const int watch = inotify_init1(IN_CLOEXEC);
    EXPECT_GE(watch, 0);
    EXPECT_GE(inotify_add_watch(watch, shared.journal.c_str(), IN_MODIFY), 0);
    const Clock::time_point began = Clock::now();
    const pid_t child = Start(shared.folder, {"--recover", shared.in});
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    bool changed = false;
    while (!changed && Clock::now() - began < kTimeLimit) {
        pollfd events[2] = {{watch, POLLIN, 0}, {pidfd, POLLIN, 0}};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(kTimeLimit - (Clock::now() - began));
        if (poll(events, pidfd >= 0 ? 2 : 1, static_cast<int>(left.count()) + 1) <= 0 ||
            (events[0].revents & POLLIN) == 0) {
            break;  // the time limit, or kelto-cli ended
        }
        alignas(inotify_event) char buffer[4096];
        const ssize_t length = read(watch, buffer, sizeof buffer);
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            changed = changed || (event->mask & IN_MODIFY) != 0;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
        if (length <= 0) break;
    }
    if (pidfd >= 0) close(pidfd);
    close(watch);
    signalled = Clock::now();
    if (changed) kill(child, SIGINT);
    stopped = Finish(shared.folder, child, changed ? signalled : began);
    return changed;
}

// A journal of the user's own whose stretch is the least its bounds allow (two bytes, for a range
// of one), so that the completion takes thousands of stretches: a SIGINT once its records begin
// to advance ends it after its current stretch, with the journal kept and matching the file
// (195); the next --recover completes the Cut exactly.
void ExpectStopAndCompletion(JournalLayout layout) {
    constexpr std::size_t kStart = 1000;
    constexpr std::size_t kLength = 1;
    constexpr std::size_t kTail = 12 << 10;
    const std::string what = LayoutName(layout);
    SharedFolder shared(0777, kStart + kLength + kTail);
    const std::string& in = shared.in;
    if (!ForgeInterruptedJournal(in, layout, kStart, kLength, 2, false)) return;

    CliRun stopped;
    Clock::time_point signalled;
    ASSERT_TRUE(RecoverUntilTheJournalChanges(shared, stopped, signalled))
        << what << ": the journal did not change; " << Describe(stopped);
    ASSERT_FALSE(stopped.hung) << what << ": " << Describe(stopped);
    EXPECT_LT(stopped.seconds, 2.0) << what << ": the stop took that long";
    EXPECT_EQ(stopped.signal, SIGINT) << what << ": " << Describe(stopped);
    EXPECT_EQ(stopped.out, "") << what;
    EXPECT_EQ(stopped.err, Said(IDS_RECOVERY_STOPPED, {in, shared.journal})) << what;
    const std::optional<JournalRecord> newest = NewestRecord(shared.journal);
    ASSERT_TRUE(newest) << what << ": the journal was not kept whole";
    EXPECT_GT(newest->sequence, 0u) << what;
    EXPECT_LT(newest->movedAfter, static_cast<LONGLONG>(kTail)) << what << ": the move had ended";
    EXPECT_EQ(CheckCutJournal(in).finding, JournalFinding::Interrupted) << what << ": the journal does not match";

    const CliRun completed =
        Finish(shared.folder, Start(shared.folder, {"--recover", in}), Clock::now(), std::chrono::seconds(60));
    EXPECT_EQ(completed.status, 0) << what << ": " << Describe(completed);
    EXPECT_EQ(completed.out, Succeeded(IDS_INTERRUPTED_CUT_COMPLETED, {in, shared.journal})) << what;
    EXPECT_EQ(completed.err, "") << what;
    EXPECT_EQ(ReadBytes(in), shared.WithoutRange(kStart, kLength)) << what;
    EXPECT_FALSE(Exists(shared.journal)) << what;
}

TEST(KeltoCliTrust, ARecoveryInStretchesOfTwoBytesStopsOnSigintAfterItsStretchAndCompletesWhenRunAgain) {
    for (const JournalLayout layout : kLayouts) ExpectStopAndCompletion(layout);
}

// A Cut ended by a crash just before it truncated the file keeps its journal, with its last
// record. The user then deletes the file and copies its original back from a backup, which may
// get the old inode number; here the journal is even made to name the copy (inode, birth time,
// generation), so that only the digest of the last stretch at its new place can tell: the copy
// does not hold it, and every command is refused (177) with the copy as it was.
TEST(KeltoCliTrust, AJournalLeftByACutKilledAtItsTruncationDoesNotMatchTheFileRestoredFromABackup) {
    SharedFolder shared;
    const std::string& in = shared.in;
    const std::vector<std::string> cut = {"--cut", "--offset", in, shared.dir + "/piece.bin", "300", "1000"};
    const CliRun crashed = RunCli(shared.folder, cut, [&] {
        setenv("LD_PRELOAD", CRASH_AT_TRUNCATE_PATH, 1);
        setenv("KELTO_TEST_CRASH_TRUNCATE", in.c_str(), 1);
        // Under AddressSanitizer its runtime need not come first among the preloaded libraries.
        const char* options = std::getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS", (std::string(options ? options : "") + ":verify_asan_link_order=0").c_str(), 1);
    });
    ASSERT_EQ(crashed.status, 99) << "the Cut did not reach its truncation: " << Describe(crashed);
    std::optional<JournalRecord> newest = NewestRecord(shared.journal);
    ASSERT_TRUE(newest) << "the Cut left no journal";
    if (newest->layout == JournalLayout::Blocks) {
        EXPECT_EQ(newest->step, JournalStep::Moved);
        EXPECT_GT(newest->digestCount, 0);
    }

    ASSERT_EQ(unlink(in.c_str()), 0);
    shared.PutBack();
    const int restored = open(in.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(restored, 0);
    const FileIdentity identity = IdentityOf(restored);
    close(restored);
    JournalRecord forged = *newest;
    forged.identity = newest->layout == JournalLayout::Blocks ? identity : FileIdentity{identity.inode};
    Bytes journal = ReadBytes(shared.journal);
    const Bytes slot = EncodeJournalRecord(forged);
    const auto offset = static_cast<std::size_t>(JournalSlotOffset(forged, static_cast<LONGLONG>(journal.size())));
    ASSERT_LE(offset + slot.size(), journal.size());
    std::copy(slot.begin(), slot.end(), journal.begin() + static_cast<std::ptrdiff_t>(offset));
    WriteBytes(shared.journal, journal);
    newest = NewestRecord(shared.journal);
    ASSERT_TRUE(newest);
    ASSERT_EQ(newest->sequence, forged.sequence);
    ASSERT_TRUE(newest->identity.Names(identity)) << "the journal does not name the restored file";

    const NameState kept = StateOf(shared.journal);
    const std::vector<std::vector<std::string>> commands = {
        {"--offset", in, shared.dir + "/copy.bin", "300", "1000"},
        {"--recover", in},
        {"--scan", in},
    };
    for (const std::vector<std::string>& command : commands) {
        const CliRun run = RunCli(shared.folder, command);
        EXPECT_EQ(run.status, 1) << command[0] << ": " << Describe(run);
        EXPECT_EQ(run.err, Said(IDS_JOURNAL_MISMATCH, {in, shared.journal})) << command[0];
        EXPECT_EQ(ReadBytes(in), shared.original) << command[0] << ": the restored file changed";
        EXPECT_TRUE(StateOf(shared.journal) == kept) << command[0] << ": the journal changed";
    }
    EXPECT_FALSE(Exists(shared.dir + "/copy.bin"));
}

// An output beside which lies a journal of the user's own for it (an interrupted Cut of that
// file, or one that does not match it): its Cut is not complete, and writing the range into it
// would empty it. Copy and Cut are refused (188) before any file changes.
TEST(KeltoCliTrust, AnOutputWithAJournalBesideItIsNotWrittenInto) {
    SharedFolder shared;
    const std::string& in = shared.in;
    const std::string out = shared.dir + "/out.bin";
    const std::string outJournal = CutJournalPath(out);
    const std::string other = shared.dir + "/other.bin";
    const Bytes outBytes = RandomBytes(50000, 77);
    const struct {
        const char* what;
        std::function<bool()> make;
    } journals[] = {
        {"the journal of its interrupted Cut",
         [&] { return ForgeInterruptedJournal(out, JournalLayout::Blocks, 100, 10, 64 << 10, false); }},
        {"a journal that does not match it",
         [&] {
             WriteBytes(other, outBytes);
             return ForgeInterruptedJournal(other, JournalLayout::Blocks, 100, 10, 64 << 10, false) &&
                    Done(rename(CutJournalPath(other).c_str(), outJournal.c_str()), "rename") &&
                    CheckCutJournal(out).finding == JournalFinding::Mismatch;
         }},
    };
    for (const auto& journal : journals) {
        WriteBytes(out, outBytes);
        ASSERT_TRUE(journal.make()) << journal.what;
        const NameState kept = StateOf(outJournal);
        const std::vector<std::vector<std::string>> commands = {
            {"--offset", in, out, "300", "1000"},
            {"--cut", "--offset", in, out, "300", "1000"},
            {"--cut", "--offset", in, out, "60000", "100000"},
        };
        for (const std::vector<std::string>& command : commands) {
            const std::string where = std::string(journal.what) + ": " + command[0] + " " + command[command.size() - 2];
            const CliRun run = RunCli(shared.folder, command);
            EXPECT_EQ(run.status, 1) << where << ": " << Describe(run);
            EXPECT_EQ(run.out, "") << where;
            EXPECT_EQ(run.err, Said(IDS_OUTPUT_HAS_JOURNAL, {out, outJournal})) << where;
            EXPECT_EQ(ReadBytes(out), outBytes) << where << ": the output changed";
            EXPECT_EQ(ReadBytes(in), shared.original) << where << ": the input changed";
            EXPECT_TRUE(StateOf(outJournal) == kept) << where << ": the output's journal changed";
        }
        unlink(outJournal.c_str());
        unlink(other.c_str());
    }
}

}  // namespace
