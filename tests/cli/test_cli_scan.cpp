// kelto-cli --scan and --scan --extract: the listing, the files written, and the exit status.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "CliProcess.h"
#include "PrivateMounts.h"
#include "SamplePdf.h"
#include "TestFiles.h"

namespace {

using namespace testsupport;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs kelto-cli in `folder`; `inChild` runs in its process right before it starts (to give up
// root).
Outcome RunCli(const TempFolder& folder, const std::vector<std::string>& arguments,
               const std::function<void()>& inChild = nullptr) {
    const CliEnded ended = WaitKeltoCli(folder, StartKeltoCli(folder, arguments, [&] {
        unsetenv("LC_ALL");
        unsetenv("LANGUAGE");
        setenv("LC_MESSAGES", "C", 1);
        if (inChild) inChild();
    }));
    Outcome outcome;
    if (WIFEXITED(ended.status)) outcome.status = WEXITSTATUS(ended.status);
    outcome.out = ended.out;
    outcome.err = ended.err;
    return outcome;
}

// kelto-cli run with its standard error on a terminal: what it wrote to standard output, and
// the lines that the terminal shows at the end.
struct TerminalRun {
    int status = -1;
    std::string out;
    std::vector<std::string> screen;
};

// The lines a terminal shows for `written`: a carriage return goes back to the start of the
// line, so a progress line that was drawn and then cleared leaves nothing; blank lines and the
// blanks at the end of a line are left out.
std::vector<std::string> ScreenLines(const std::string& written) {
    std::vector<std::string> lines(1);
    std::size_t column = 0;
    for (const char c : written) {
        if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            lines.emplace_back();
            column = 0;
        } else {
            std::string& line = lines.back();
            if (line.size() <= column) line.resize(column + 1, ' ');
            line[column++] = c;
        }
    }
    std::vector<std::string> shown;
    for (std::string& line : lines) {
        line.erase(line.find_last_not_of(' ') + 1);
        if (!line.empty()) shown.push_back(line);
    }
    return shown;
}

// Runs kelto-cli in `folder` on a pseudo-terminal: standard error is the terminal, standard
// input /dev/null and standard output the folder's file .stdout. Reads the terminal until
// kelto-cli has ended.
TerminalRun RunCliOnATerminal(const TempFolder& folder, const std::vector<std::string>& arguments) {
    const std::string outPath = folder / ".stdout";
    std::fflush(nullptr);
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        if (chdir(folder.Path().c_str()) != 0) _exit(126);
        if (!freopen(outPath.c_str(), "w", stdout) || !freopen("/dev/null", "r", stdin)) _exit(126);
        unsetenv("LC_ALL");
        unsetenv("LANGUAGE");
        setenv("LC_MESSAGES", "C", 1);
        std::vector<char*> argv{const_cast<char*>(KELTO_CLI_PATH)};
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(KELTO_CLI_PATH, argv.data());
        _exit(127);
    }
    TerminalRun run;
    EXPECT_GT(child, 0) << "no pseudo-terminal: " << std::strerror(errno);
    if (child < 0) return run;
    // The terminal's side ends (EIO) once kelto-cli has closed it by ending.
    std::string written;
    char buffer[4096];
    for (;;) {
        const ssize_t count = read(terminal, buffer, sizeof buffer);
        if (count > 0) {
            written.append(buffer, static_cast<std::size_t>(count));
        } else if (count == 0 || errno != EINTR) {
            break;
        }
    }
    close(terminal);
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    run.out = ReadText(outPath);
    unlink(outPath.c_str());
    run.screen = ScreenLines(written);
    return run;
}

void Append(Bytes& to, const Bytes& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

bool Shell(const TempFolder& folder, const std::string& command) {
    return std::system(("cd '" + folder.Path() + "' && { " + command + " ; } >/dev/null 2>&1").c_str()) == 0;
}

// A file with a gzip at 1001 and, 77 random bytes later, a tar that stores a gzip of its own.
struct Sample {
    Bytes file, gzip, tar;
    std::size_t gzipStart = 1001, tarStart = 0, innerGzipStart = 0;
};

Sample MakeSample(const TempFolder& folder) {
    Sample sample;
    EXPECT_TRUE(Shell(folder, "seq 1 20000 > a.txt && gzip -c a.txt > a.txt.gz && tar cf a.tar a.txt.gz"));
    sample.gzip = ReadBytes(folder / "a.txt.gz");
    sample.tar = ReadBytes(folder / "a.tar");
    sample.file = RandomBytes(1001, 1);
    Append(sample.file, sample.gzip);
    Append(sample.file, RandomBytes(77, 2));
    sample.tarStart = sample.file.size();
    sample.innerGzipStart = sample.tarStart + 512;  // right after the tar's one header
    Append(sample.file, sample.tar);
    Append(sample.file, RandomBytes(5, 3));
    WriteBytes(folder / "firmware.bin", sample.file);
    return sample;
}

TEST(KeltoCliScan, ListsEachPieceSortedByStartWithItsLengthTypeAndDescription) {
    TempFolder folder;
    const Sample sample = MakeSample(folder);
    const Outcome scan = RunCli(folder, {"--scan", "firmware.bin"});
    EXPECT_EQ(scan.status, 0);
    EXPECT_EQ(scan.err, "");
    const std::string gzipLine = "\t" + std::to_string(sample.gzip.size()) +
                                 "\tgzip\tgzip, deflate, original name a.txt, 1 member\n";
    EXPECT_EQ(scan.out, "1001" + gzipLine +
                            std::to_string(sample.tarStart) + "\t" + std::to_string(sample.tar.size()) +
                            "\ttar\ttar, 1 member\n" +
                            std::to_string(sample.innerGzipStart) + gzipLine);

    WriteBytes(folder / "random.bin", RandomBytes(1 << 20, 4));
    const Outcome nothing = RunCli(folder, {"--scan", "random.bin"});
    EXPECT_EQ(nothing.status, 0);
    EXPECT_EQ(nothing.out, "");
}

// A person at a terminal is told that a scan found nothing; standard output stays empty for a
// script, and without a terminal nothing is said. A scan that finds pieces only lists them.
TEST(KeltoCliScan, AScanThatFindsNothingSaysSoOnlyOnATerminal) {
    TempFolder folder;
    MakeSample(folder);
    WriteBytes(folder / "random.bin", RandomBytes(1 << 20, 4));
    const std::vector<std::vector<std::string>> nothing = {
        {"--scan", "random.bin"},
        {"--scan", "--extract", "pieces", "random.bin"},
    };
    for (const std::vector<std::string>& arguments : nothing) {
        const TerminalRun terminal = RunCliOnATerminal(folder, arguments);
        EXPECT_EQ(terminal.status, 0) << arguments.size();
        EXPECT_EQ(terminal.out, "") << arguments.size();
        EXPECT_EQ(terminal.screen, (std::vector<std::string>{"kelto-cli: No known piece was found in random.bin."}))
            << arguments.size();
        const Outcome piped = RunCli(folder, arguments);
        EXPECT_EQ(piped.status, 0) << arguments.size();
        EXPECT_EQ(piped.out, "") << arguments.size();
        EXPECT_EQ(piped.err, "") << arguments.size();
    }
    EXPECT_FALSE(Exists(folder / "pieces")) << "no folder is made for no piece";

    const TerminalRun found = RunCliOnATerminal(folder, {"--scan", "firmware.bin"});
    EXPECT_EQ(found.status, 0);
    EXPECT_NE(found.out.find("\tgzip\t"), std::string::npos);
    EXPECT_TRUE(found.screen.empty()) << found.screen.front();
}

TEST(KeltoCliScan, UsageErrorsAndReadFailures) {
    TempFolder folder;
    WriteBytes(folder / "file", Bytes(10));
    const struct {
        std::vector<std::string> arguments;
        const char* problem;
    } usage[] = {
        {{"--scan"}, "--scan expects one FILE"},
        {{"--scan", "file", "file"}, "--scan expects one FILE"},
        {{"--extract", "out", "file", "x", "0", "1"}, "--extract goes with --scan"},
        {{"--scan", "--extract"}, "--extract needs a folder"},
    };
    for (const auto& wrong : usage) {
        const Outcome run = RunCli(folder, wrong.arguments);
        EXPECT_EQ(run.status, 2) << wrong.problem;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, std::string("kelto-cli: ") + wrong.problem +
                               "\nTry 'kelto-cli --help' for more information.\n");
    }
    struct Failure {
        const char* file;
        const char* message;
    };
    const Failure failures[] = {
        {"missing", "kelto-cli: missing: No such file or directory\n"},
        {".", "kelto-cli: .: Is a directory\n"},
    };
    for (const Failure& failure : failures) {
        const Outcome run = RunCli(folder, {"--scan", failure.file});
        EXPECT_EQ(run.status, 1) << failure.file;
        EXPECT_EQ(run.err, failure.message);
        EXPECT_EQ(run.out, "");
    }
}

TEST(KeltoCliScan, ExtractWritesThePiecesThatLieInNoOtherAndEachPassesItsTool) {
    TempFolder folder;
    const Sample sample = MakeSample(folder);
    const Outcome run = RunCli(folder, {"--scan", "--extract", "out", "firmware.bin"});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string gzipName = "001-1001.gzip";
    const std::string tarName = "002-" + std::to_string(sample.tarStart) + ".tar";
    std::vector<std::string> written = FolderEntries(folder / "out");
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{gzipName, tarName}));
    EXPECT_EQ(ReadBytes(folder / ("out/" + gzipName)), sample.gzip);
    EXPECT_EQ(ReadBytes(folder / ("out/" + tarName)), sample.tar);
    EXPECT_TRUE(Shell(folder, "gzip -t out/" + gzipName + " && tar -tf out/" + tarName));
}

// A disk-image-like file holding a PDF with an incremental update, a photo with an EXIF
// thumbnail, an SQLite database and a WAV: the PDF is extracted with its update, the photo whole
// (its thumbnail inside it is listed but not written on its own), and each output passes its
// own tool.
TEST(KeltoCliScan, ExtractedImagesDatabasesAndSoundsPassTheirTools) {
    TempFolder folder;
    ASSERT_TRUE(Shell(folder, "convert -size 320x240 gradient:red-blue jpeg:photo.jpg && "
                              "convert -size 64x48 gradient:green-yellow jpeg:thumb.jpg && "
                              "exiftool -q -overwrite_original '-ThumbnailImage<=thumb.jpg' photo.jpg && "
                              "sqlite3 notes.db 'create table notes(t); insert into notes values (\"one\"), (\"two\");' && "
                              "sox -n -r 8000 -c 1 tone.wav synth 0.2 sine 440"));
    WriteBytes(folder / "report.pdf", ToBytes(MakeSamplePdf(true).text));
    const char* const names[] = {"report.pdf", "photo.jpg", "notes.db", "tone.wav"};
    const char* const types[] = {"pdf", "jpeg", "sqlite", "riff"};
    Bytes image = RandomBytes(4097, 11);
    std::vector<std::string> expected;
    for (int i = 0; i < 4; ++i) {
        const std::string name = "00" + std::to_string(i + 1) + "-" + std::to_string(image.size()) + "." + types[i];
        expected.push_back(name);
        Append(image, ReadBytes(folder / names[i]));
        Append(image, RandomBytes(1111, static_cast<unsigned>(12 + i)));
    }
    WriteBytes(folder / "disk.img", image);
    const Outcome run = RunCli(folder, {"--scan", "--extract", "out", "disk.img"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 5) << run.out;  // the thumbnail too
    std::vector<std::string> written = FolderEntries(folder / "out");
    std::sort(written.begin(), written.end());
    ASSERT_EQ(written, expected);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ReadBytes(folder / ("out/" + expected[static_cast<std::size_t>(i)])), ReadBytes(folder / names[i]));
    EXPECT_TRUE(Shell(folder, "pdfinfo out/" + expected[0] + " 2>errors | grep -q '^Title: *Updated' && ! test -s errors && "
                              "file -b out/" + expected[1] + " | grep -q '^JPEG image data' && "
                              "test \"$(sqlite3 out/" + expected[2] + " 'pragma integrity_check')\" = ok && "
                              "soxi out/" + expected[3]));
}

TEST(KeltoCliScan, ExtractStopsBeforeWritingAnythingWhenANameExists) {
    TempFolder folder;
    const Sample sample = MakeSample(folder);
    ASSERT_EQ(mkdir((folder / "out").c_str(), 0700), 0);
    const std::string tarName = "002-" + std::to_string(sample.tarStart) + ".tar";
    WriteBytes(folder / ("out/" + tarName), Bytes{'k', 'e', 'e', 'p'});
    const Outcome run = RunCli(folder, {"--scan", "--extract", "out", "firmware.bin"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("out/" + tarName + " exists: nothing was written"), std::string::npos) << run.err;
    EXPECT_EQ(FolderEntries(folder / "out"), std::vector<std::string>{tarName});
    EXPECT_EQ(ReadBytes(folder / ("out/" + tarName)), (Bytes{'k', 'e', 'e', 'p'}));

    // A folder that cannot be: a path through a file.
    const Outcome throughFile = RunCli(folder, {"--scan", "--extract", "firmware.bin/out", "firmware.bin"});
    EXPECT_EQ(throughFile.status, 1);
    EXPECT_NE(throughFile.err.find("kelto-cli: firmware.bin/out: Not a directory: nothing was written"),
              std::string::npos)
        << throughFile.err;
}

// The names of the two outermost pieces of the sample, sorted.
std::vector<std::string> SamplePieceNames(const Sample& sample) {
    return {"001-1001.gzip", "002-" + std::to_string(sample.tarStart) + ".tar"};
}

std::vector<std::string> SortedEntries(const std::string& folder) {
    std::vector<std::string> names = FolderEntries(folder);
    std::sort(names.begin(), names.end());
    return names;
}

// The pieces are as private as the file they come from: its read and write bits less the umask.
TEST(KeltoCliScan, ExtractedPiecesGetTheInputsReadAndWriteBitsLessTheUmask) {
    TempFolder folder;
    const Sample sample = MakeSample(folder);
    const UmaskScope mask(022);
    const struct {
        mode_t input;
        int piece;
    } cases[] = {{0600, 0600}, {0640, 0640}, {0644, 0644}, {0755, 0644}, {0666, 0644}};
    for (const auto& c : cases) {
        ASSERT_EQ(chmod((folder / "firmware.bin").c_str(), c.input), 0);
        const std::string out = "out" + std::to_string(c.input);
        const Outcome run = RunCli(folder, {"--scan", "--extract", out, "firmware.bin"});
        EXPECT_EQ(run.status, 0) << run.err;
        const std::vector<std::string> names = SamplePieceNames(sample);
        ASSERT_EQ(SortedEntries(folder / out), names);
        for (const std::string& name : names) {
            EXPECT_EQ(PermissionsOf(folder / (out + "/" + name)), c.piece) << std::oct << c.input << " " << name;
        }
        EXPECT_EQ(ReadBytes(folder / (out + "/" + names[0])), sample.gzip);
    }
}

// A folder that does not exist is made for the user alone; a trailing slash names the same
// folder, and a sticky folder that anyone may write (as /tmp) takes the pieces.
TEST(KeltoCliScan, ExtractMakesAMissingFolderPrivateAndTakesASlashAndAStickyFolder) {
    TempFolder folder;
    const Sample sample = MakeSample(folder);
    const UmaskScope mask(0);
    ASSERT_EQ(mkdir((folder / "sticky").c_str(), 0700), 0);
    ASSERT_EQ(chmod((folder / "sticky").c_str(), 01777), 0);
    ASSERT_EQ(mkdir((folder / "mine").c_str(), 0755), 0);
    const struct {
        const char* argument;
        const char* folder;
        const char* written;  // the folder as "wrote ..." names it
    } cases[] = {
        {"new", "new", "new/"},
        {"new2///", "new2", "new2/"},
        {"sticky/", "sticky", "sticky/"},
        {"mine", "mine", "mine/"},
    };
    for (const auto& c : cases) {
        const Outcome run = RunCli(folder, {"--scan", "--extract", c.argument, "firmware.bin"});
        EXPECT_EQ(run.status, 0) << c.argument << ": " << run.err;
        EXPECT_EQ(SortedEntries(folder / c.folder), SamplePieceNames(sample)) << c.argument;
        EXPECT_NE(run.err.find(std::string("kelto-cli: wrote ") + c.written + "001-1001.gzip (" +
                               std::to_string(sample.gzip.size()) + " bytes)\n"),
                  std::string::npos)
            << run.err;
    }
    EXPECT_EQ(PermissionsOf(folder / "new"), 0700) << "made for the user alone, even under umask 0";
    EXPECT_EQ(PermissionsOf(folder / "new2"), 0700);
    EXPECT_EQ(PermissionsOf(folder / "sticky"), 01777);
}

// A folder that another user can empty or fill is refused before anything is written: a
// symbolic link to a folder (it can be turned elsewhere), a folder that others may write and that
// is not sticky (they can swap a piece for their own file), and another user's folder.
TEST(KeltoCliScan, ExtractRefusesAFolderAnotherUserCouldEmptyOrFill) {
    TempFolder folder;
    MakeSample(folder);
    ASSERT_EQ(mkdir((folder / "real").c_str(), 0700), 0);
    ASSERT_EQ(symlink("real", (folder / "link").c_str()), 0);
    ASSERT_EQ(mkdir((folder / "group").c_str(), 0700), 0);
    ASSERT_EQ(chmod((folder / "group").c_str(), 0770), 0);
    ASSERT_EQ(mkdir((folder / "world").c_str(), 0700), 0);
    ASSERT_EQ(chmod((folder / "world").c_str(), 0777), 0);
    const struct {
        const char* argument;
        const char* folder;
        const char* why;
    } cases[] = {
        {"link", "real", "kelto-cli: link: a symbolic link (pieces go only into a folder itself): nothing was written\n"},
        {"link/", "real", "kelto-cli: link: a symbolic link (pieces go only into a folder itself): nothing was written\n"},
        {"group", "group",
         "kelto-cli: group: other users may write in it and it is not sticky (they could remove or replace the "
         "pieces): nothing was written\n"},
        {"world", "world",
         "kelto-cli: world: other users may write in it and it is not sticky (they could remove or replace the "
         "pieces): nothing was written\n"},
    };
    for (const auto& c : cases) {
        const Outcome run = RunCli(folder, {"--scan", "--extract", c.argument, "firmware.bin"});
        EXPECT_EQ(run.status, 1) << c.argument;
        EXPECT_EQ(run.err, c.why) << c.argument;
        EXPECT_TRUE(FolderEntries(folder / c.folder).empty()) << c.argument;
    }
}

// A piece is written through an open descriptor, whose copy checks no free space: the run checks
// it itself, as for a range, before the piece is made.
TEST(KeltoCliScan, APieceWithoutRoomIsRefusedBeforeItsFileIsMade) {
    TempFolder folder;
    const Sample sample = MakeSample(folder);
    const std::string small = folder / "small";
    RunWithPrivateMounts([&] { return MountTmpfs(small, "16k"); },
                         [&] {
                             const Outcome run = RunCli(folder, {"--scan", "--extract", "small", "firmware.bin"});
                             EXPECT_EQ(run.status, 1);
                             EXPECT_EQ(run.err, "kelto-cli: Not enough space on target drive\n");
                             EXPECT_TRUE(FolderEntries(small).empty());
                         });
    EXPECT_GT(sample.gzip.size(), 16384u) << "the piece must not fit";
}

TEST(KeltoCliScan, ExtractRefusesAnotherUsersFolder) {
    if (geteuid() != 0) GTEST_SKIP() << "a folder of another user needs root (CI runs as root)";
    TempFolder folder;
    MakeSample(folder);
    ASSERT_EQ(chmod((folder / "firmware.bin").c_str(), 0644), 0);
    // Another user's folder that anyone may enter and write in, sticky or not: the pieces would
    // be in that user's hands. The run is the unprivileged user's; root's own folders are taken.
    ASSERT_EQ(mkdir((folder / "theirs").c_str(), 0700), 0);
    ASSERT_EQ(chmod((folder / "theirs").c_str(), 01777), 0);
    ASSERT_EQ(chown((folder / "theirs").c_str(), 1, 1), 0);
    const Outcome run = RunCli(folder, {"--scan", "--extract", "theirs", "firmware.bin"}, BecomeUnprivileged);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "kelto-cli: theirs: another user's folder (pieces go only into a folder of your own): nothing "
                       "was written\n");
    EXPECT_TRUE(FolderEntries(folder / "theirs").empty());
}

// Ctrl+C during a scan ends kelto-cli by that signal at once, with nothing listed, as for a copy;
// the progress line shows the bytes read meanwhile.
TEST(KeltoCliScan, ASignalStopsTheScanAndEndsTheProgramByIt) {
    TempFolder folder;
    // 4 GiB without a byte on the disk: reading it takes long enough to stop it in the middle.
    const int descriptor = open((folder / "large.bin").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(ftruncate(descriptor, 4ll << 30), 0);
    close(descriptor);
    const pid_t child = StartKeltoCli(folder, {"--scan", "--progress", "large.bin"});
    // Waits for the progress line: the scan is then under way.
    for (int i = 0; i < 5000 && ReadText(folder / ".stderr").find("of 4.0 GiB") == std::string::npos; ++i) {
        usleep(1000);
    }
    kill(child, SIGINT);
    const CliEnded ended = WaitKeltoCli(folder, child);
    ASSERT_TRUE(WIFSIGNALED(ended.status)) << "the scan ended before the signal came: " << ended.status;
    EXPECT_EQ(WTERMSIG(ended.status), SIGINT);
    EXPECT_EQ(ended.out, "");
    EXPECT_NE(ended.err.find("of 4.0 GiB"), std::string::npos) << ended.err;
}

// A scan that spends its time decoding (bzip2 streams of zeros, seconds of output from a few
// kilobytes) is stopped by SIGTERM within a second, inside the run of streams; the pieces
// confirmed before it are listed, and kelto-cli ends by the signal.
TEST(KeltoCliScan, SigtermStopsALongDecodeWithinASecondAndListsWhatWasConfirmed) {
    TempFolder folder;
    ASSERT_TRUE(Shell(folder, "seq 1 2000 | gzip -c > a.gz && head -c 64M /dev/zero | bzip2 -9 > zeros.bz2"));
    Bytes file = RandomBytes(100, 1);
    const Bytes gzip = ReadBytes(folder / "a.gz"), zeros = ReadBytes(folder / "zeros.bz2");
    Append(file, gzip);
    Append(file, RandomBytes(50, 2));
    for (int i = 0; i < 100; ++i) Append(file, zeros);  // 6.4 GiB to decode: many seconds
    WriteBytes(folder / "bomb.bin", file);

    const pid_t child = StartKeltoCli(folder, {"--scan", "--progress", "bomb.bin"});
    // The scan is under way once its progress line shows; it must still be decoding a second
    // later.
    for (int i = 0; i < 5000 && ReadText(folder / ".stderr").find(" of ") == std::string::npos; ++i) usleep(1000);
    ASSERT_NE(ReadText(folder / ".stderr").find(" of "), std::string::npos) << "no progress line";
    const auto started = std::chrono::steady_clock::now();
    int status = 0;
    while (std::chrono::steady_clock::now() - started < std::chrono::seconds(1)) {
        ASSERT_EQ(waitpid(child, &status, WNOHANG), 0) << "the scan ended before the signal came";
        usleep(10000);
    }
    kill(child, SIGTERM);
    const auto signalled = std::chrono::steady_clock::now();
    const CliEnded ended = WaitKeltoCli(folder, child);
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(2));
    ASSERT_TRUE(WIFSIGNALED(ended.status)) << ended.status;
    EXPECT_EQ(WTERMSIG(ended.status), SIGTERM);
    EXPECT_EQ(ended.out, "100\t" + std::to_string(gzip.size()) + "\tgzip\tgzip, deflate, 1 member\n");
}

// A disk image of two partitions, an ext4 and a FAT16 with a file each: the scan lists both
// partitions, each copied out from its listed start and length is a file system that its own
// tools check and read the file from.
TEST(KeltoCliScan, EachListedPartitionCopiedOutIsAFileSystemItsToolsRead) {
    TempFolder folder;
    const std::string tools = "export PATH=\"$PATH:/usr/sbin:/sbin\" && ";
    if (!Shell(folder, tools + "command -v sfdisk && command -v mkfs.vfat && command -v mtype && command -v e2fsck")) {
        GTEST_SKIP() << "sfdisk, dosfstools, mtools or e2fsprogs is not installed (scripts/install-deps installs them)";
    }
    ASSERT_TRUE(Shell(folder, tools + "mkdir tree && seq 1 5000 > tree/numbers.txt && "
                              "truncate -s 8M root.img && mkfs.ext4 -q -d tree root.img && "
                              "truncate -s 16M data.img && mkfs.vfat -F 16 data.img && mcopy -i data.img tree/numbers.txt ::/ && "
                              "truncate -s 30M disk.img && "
                              "printf 'label: dos\\nstart=2048, size=16384, type=83\\nstart=20480, size=32768, type=6\\n' | "
                              "sfdisk -q disk.img && "
                              "dd if=root.img of=disk.img bs=512 seek=2048 conv=notrunc && "
                              "dd if=data.img of=disk.img bs=512 seek=20480 conv=notrunc"));
    const Outcome scan = RunCli(folder, {"--scan", "disk.img"});
    ASSERT_EQ(scan.status, 0) << scan.err;
    std::vector<std::pair<std::string, std::string>> partitions;  // start and length
    std::size_t from = 0;
    while (from < scan.out.size()) {
        const std::size_t end = scan.out.find('\n', from);
        const std::string line = scan.out.substr(from, end - from);
        from = end + 1;
        const std::size_t tab1 = line.find('\t'), tab2 = line.find('\t', tab1 + 1), tab3 = line.find('\t', tab2 + 1);
        if (line.substr(tab2 + 1, tab3 - tab2 - 1) == "partition") {
            partitions.emplace_back(line.substr(0, tab1), line.substr(tab1 + 1, tab2 - tab1 - 1));
        }
    }
    ASSERT_EQ(partitions, (std::vector<std::pair<std::string, std::string>>{{"1048576", "8388608"},
                                                                             {"10485760", "16777216"}}))
        << scan.out;
    for (std::size_t i = 0; i < partitions.size(); ++i) {
        const std::string name = "part" + std::to_string(i + 1) + ".img";
        const Outcome copy = RunCli(folder, {"--offset", "disk.img", name, partitions[i].first, partitions[i].second});
        ASSERT_EQ(copy.status, 0) << copy.err;
    }
    EXPECT_TRUE(Shell(folder, tools + "e2fsck -fn part1.img && debugfs -R 'cat /numbers.txt' part1.img | cmp - tree/numbers.txt"));
    EXPECT_TRUE(Shell(folder, tools + "fsck.vfat -n part2.img && mtype -i part2.img ::numbers.txt | cmp - tree/numbers.txt"));
}

}  // namespace
