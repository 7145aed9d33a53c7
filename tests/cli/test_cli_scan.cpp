// kelto-cli --scan and --scan --extract: the listing, the files written, and the exit status.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "CliProcess.h"
#include "PrivateMounts.h"
#include "SamplePdf.h"
#include "TestFiles.h"

namespace {

using namespace testsupport;

// Runs kelto-cli as a child process inside a temporary folder and compares its two output streams,
// its exit status and the files it leaves with what is expected. The inputs are built by real
// tools such as gzip, tar and sqlite3, set between runs of random bytes at known offsets, so the
// expected starts and lengths come from the built bytes. RunCli starts the program and waits for
// it in one step, while the signal test keeps start and wait apart because it needs the running
// child and its raw wait status.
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

// The braces put the whole command list under one redirection, and a failed cd skips it. The
// result is true only if the shell's final status is 0.
bool Shell(const TempFolder& folder, const std::string& command) {
    return std::system(("cd '" + folder.Path() + "' && { " + command + " ; } >/dev/null 2>&1").c_str()) == 0;
}

// A file with a gzip at 1001 and, 77 random bytes later, a tar that stores a gzip of its own.
struct Sample {
    Bytes file, gzip, tar;
    std::size_t gzipStart = 1001, tarStart = 0, innerGzipStart = 0;
};

// Writes firmware.bin as 1001 random bytes, the gzip, 77 random bytes, the tar and 5 random bytes.
// For a gzip of G bytes the tar thus starts at 1078 + G and the gzip inside it at 1590 + G.
// Offsets are taken from the size built so far, so each must be read before the next Append.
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
                                 "\tgzip\tgzip, deflate, original name a.txt, 1 member (decoded to end)\n";
    EXPECT_EQ(scan.out, "1001" + gzipLine +
                            std::to_string(sample.tarStart) + "\t" + std::to_string(sample.tar.size()) +
                            "\ttar\ttar, 1 member (through end marker)\n" +
                            std::to_string(sample.innerGzipStart) + gzipLine);

    WriteBytes(folder / "random.bin", RandomBytes(1 << 20, 4));
    const Outcome nothing = RunCli(folder, {"--scan", "random.bin"});
    EXPECT_EQ(nothing.status, 0);
    EXPECT_EQ(nothing.out, "");
}

// A name taken from the file keeps its piece on one line of four fields: control characters,
// TABs and backslashes in it are printed escaped.
TEST(KeltoCliScan, NamesFromTheFileArePrintedWithControlCharactersEscaped) {
    TempFolder folder;
    ASSERT_TRUE(Shell(folder, "name=$(printf 'a\\tb\\nc\\\\d\\001e') && seq 1 100 > \"$name\" && gzip -k \"$name\""));
    const Bytes gzip = ReadBytes(folder / "a\tb\nc\\d\x01" "e.gz");
    Bytes file = RandomBytes(501, 7);
    Append(file, gzip);
    WriteBytes(folder / "named.bin", file);
    const Outcome scan = RunCli(folder, {"--scan", "named.bin"});
    EXPECT_EQ(scan.status, 0);
    EXPECT_EQ(scan.out, "501\t" + std::to_string(gzip.size()) +
                            "\tgzip\tgzip, deflate, original name a\\tb\\nc\\\\d\\x01e, 1 member (decoded to end)\n");

    // An ar member's name, from GNU's table of long names.
    ASSERT_TRUE(Shell(folder, "name=$(printf 'member\\twith a tab and a long name') && printf 'x' > \"$name\" && "
                              "ar rc named.a \"$name\""));
    const Bytes ar = ReadBytes(folder / "named.a");
    const Outcome members = RunCli(folder, {"--scan", "named.a"});
    EXPECT_EQ(members.status, 0);
    EXPECT_NE(members.out.find("\tar-member\tar member member\\twith a tab and a long name (length from header)\n"),
              std::string::npos)
        << members.out;
}

// The entropy of `bytes`, in bits per byte, as --gaps prints it.
std::string EntropyText(const Bytes& bytes) {
    double counts[256] = {};
    for (const unsigned char byte : bytes) ++counts[byte];
    double entropy = 0;
    for (const double count : counts) {
        if (count > 0) entropy -= count / static_cast<double>(bytes.size()) * std::log2(count / static_cast<double>(bytes.size()));
    }
    char text[64];
    std::snprintf(text, sizeof text, "entropy %.3f bits per byte", entropy);
    return text;
}

// --gaps lists, in the listing's order, the ranges that no outer piece covers: padding when every
// byte is one value, unknown with its entropy otherwise. A piece inside another leaves no gap.
TEST(KeltoCliScan, GapsListTheRangesThatNoOuterPieceCovers) {
    TempFolder folder;
    const Sample sample = MakeSample(folder);  // a gzip, and a tar that holds one
    const Bytes& gzip = sample.gzip;
    const Bytes random = RandomBytes(3001, 9), text = ToBytes("plain words, plain words\n");
    const std::string gzipText = "\tgzip\tgzip, deflate, original name a.txt, 1 member (decoded to end)\n";
    const auto at = [](std::size_t start, std::size_t length) {
        return std::to_string(start) + "\t" + std::to_string(length);
    };
    struct Case {
        const char* name;
        std::vector<Bytes> parts;  // the file, part after part
        std::vector<std::string> lines;  // with {N}: the start and length of part N
    };
    const Case cases[] = {
        {"padding of two values and an unknown range between pieces",
         {Bytes(1000, 0), gzip, random, gzip, Bytes(77, 0xff)},
         {"{0}\tpadding\tconstant 0x00\n", "{1}" + gzipText, "{2}\tunknown\t" + EntropyText(random) + "\n", "{3}" + gzipText,
          "{4}\tpadding\tconstant 0xff\n"}},
        {"no gap", {gzip}, {"{0}" + gzipText}},
        {"gaps at the start and the end only", {text, gzip, random},
         {"{0}\tunknown\t" + EntropyText(text) + "\n", "{1}" + gzipText, "{2}\tunknown\t" + EntropyText(random) + "\n"}},
        {"no piece", {random}, {"{0}\tunknown\t" + EntropyText(random) + "\n"}},
    };
    for (const Case& gaps : cases) {
        SCOPED_TRACE(gaps.name);
        Bytes file;
        std::vector<std::string> places;
        for (const Bytes& part : gaps.parts) {
            places.push_back(at(file.size(), part.size()));
            Append(file, part);
        }
        WriteBytes(folder / "gaps.bin", file);
        std::string expected;
        for (std::string line : gaps.lines) {
            const std::size_t index = static_cast<std::size_t>(line[1] - '0');
            expected += places[index] + line.substr(3);
        }
        const Outcome scan = RunCli(folder, {"--scan", "--gaps", "gaps.bin"});
        EXPECT_EQ(scan.status, 0);
        EXPECT_EQ(scan.out, expected);
        EXPECT_EQ(scan.err, "");
    }
    // The sample: its tar's own gzip lies inside the tar and leaves no gap.
    const Outcome sampleScan = RunCli(folder, {"--scan", "--gaps", "firmware.bin"});
    const std::string random77 = EntropyText(Slice(sample.file, sample.gzipStart + gzip.size(), 77));
    EXPECT_NE(sampleScan.out.find(at(sample.gzipStart + gzip.size(), 77) + "\tunknown\t" + random77 + "\n" +
                                  at(sample.tarStart, sample.tar.size()) + "\ttar\t"),
              std::string::npos)
        << sampleScan.out;
    EXPECT_EQ(RunCli(folder, {"--gaps", "firmware.bin"}).status, 2) << "--gaps goes with --scan";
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
    // A name is a three-digit number among the written pieces, the start in the input and the
    // type. The gzip inside the tar gets no file and no number.
    const std::string gzipName = "001-1001.gzip";
    const std::string tarName = "002-" + std::to_string(sample.tarStart) + ".tar";
    std::vector<std::string> written = FolderEntries(folder / "out");
    // The order of a folder's entries is not fixed. Zero-padded numbers make sorting by name the
    // same as sorting by start.
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{gzipName, tarName}));
    EXPECT_EQ(ReadBytes(folder / ("out/" + gzipName)), sample.gzip);
    EXPECT_EQ(ReadBytes(folder / ("out/" + tarName)), sample.tar);
    EXPECT_TRUE(Shell(folder, "gzip -t out/" + gzipName + " && tar -tf out/" + tarName));
}

// A disk-image-like file holding a PDF with an incremental update, a photo with an EXIF
// thumbnail, an SQLite database and a WAV: the PDF is extracted with its update, the photo whole
// (its EXIF block's TIFF structure and its thumbnail inside it are listed but not written on
// their own), and each output passes its own tool.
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
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 6) << run.out;  // the EXIF block and thumbnail too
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
    // Growing the file by ftruncate leaves a hole that reads as zeros. The long long keeps 4 << 30
    // from overflowing an int.
    ASSERT_EQ(ftruncate(descriptor, 4ll << 30), 0);
    close(descriptor);
    // Standard error goes to a file here, so the progress line has to be asked for.
    const pid_t child = StartKeltoCli(folder, {"--scan", "--progress", "large.bin"});
    // Waits for the progress line: the scan is then under way.
    for (int i = 0; i < 5000 && ReadText(folder / ".stderr").find("of 4.0 GiB") == std::string::npos; ++i) {
        // Gives up after 5000 waits of a millisecond, and the signal is then sent anyway; the last
        // check reports the missing line.
        usleep(1000);
    }
    // The child is waited for only afterwards, so its process number still belongs to it even if
    // it has already ended.
    kill(child, SIGINT);
    const CliEnded ended = WaitKeltoCli(folder, child);
    // The program must die of the signal itself; an ordinary exit with some status of its own
    // would not pass.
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
    EXPECT_EQ(ended.out, "100\t" + std::to_string(gzip.size()) + "\tgzip\tgzip, deflate, 1 member (decoded to end)\n");
}

// A piece as the listing gives it: start, length and type.
struct Listed {
    long long start = 0;
    long long length = 0;
    std::string type;
    bool operator==(const Listed& other) const {
        return start == other.start && length == other.length && type == other.type;
    }
};

std::ostream& operator<<(std::ostream& stream, const Listed& piece) {
    return stream << piece.type << " at " << piece.start << " length " << piece.length;
}

std::vector<Listed> ListedPieces(const std::string& out) {
    std::vector<Listed> pieces;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        Listed piece;
        std::istringstream fields(line);
        std::string start, length;
        std::getline(fields, start, '\t');
        std::getline(fields, length, '\t');
        std::getline(fields, piece.type, '\t');
        piece.start = std::stoll(start);
        piece.length = std::stoll(length);
        pieces.push_back(piece);
    }
    return pieces;
}

// The listed order: by start, then longer first.
std::vector<Listed> InListedOrder(std::vector<Listed> pieces) {
    std::stable_sort(pieces.begin(), pieces.end(), [](const Listed& a, const Listed& b) {
        return a.start != b.start ? a.start < b.start : a.length > b.length;
    });
    return pieces;
}

// Where `inner` lies in `outer` from `from` on.
std::size_t FindIn(const Bytes& outer, const Bytes& inner, std::size_t from = 0) {
    const auto at = std::search(outer.begin() + static_cast<std::ptrdiff_t>(from), outer.end(), inner.begin(), inner.end());
    EXPECT_NE(at, outer.end()) << "a fixture is not where it was put";
    return static_cast<std::size_t>(at - outer.begin());
}

// A file made of pieces, and the pieces it holds (their places counted in the file).
struct Assembled {
    Bytes bytes;
    std::vector<Listed> pieces;

    // Appends `piece`, which holds `inside` (their places counted in it).
    void Add(const Bytes& piece, const std::string& type, const std::vector<Listed>& inside = {}) {
        const long long at = static_cast<long long>(bytes.size());
        pieces.push_back({at, static_cast<long long>(piece.size()), type});
        for (Listed inner : inside) {
            inner.start += at;
            pieces.push_back(inner);
        }
        Append(bytes, piece);
    }
    void Fill(std::size_t count, unsigned variant) { Append(bytes, RandomBytes(count, variant)); }
};

// RIFF around `body` (chunks), of form type LIST.
Bytes Riff(const Bytes& body) {
    const std::size_t size = 4 + body.size();
    Bytes riff = {'R', 'I', 'F', 'F'};
    for (int i = 0; i < 4; ++i) riff.push_back(static_cast<unsigned char>(size >> (8 * i)));
    Append(riff, {'L', 'I', 'S', 'T'});
    Append(riff, body);
    return riff;
}

// RIFF lists nested `depth` deep, each but the innermost holding the next and, every third
// one, a chunk of its own after it; the pieces it holds, outermost first.
Bytes NestedRiff(int depth, std::vector<Listed>& pieces) {
    Bytes riff = Riff({'d', 'a', 't', 'a', 2, 0, 0, 0, 'z', 'z'});
    for (int level = 1; level < depth; ++level) {
        Bytes body = riff;
        if (level % 3 == 0) Append(body, {'j', 'u', 'n', 'k', 2, 0, 0, 0, 'z', 'z'});
        riff = Riff(body);
    }
    pieces.clear();
    for (int level = 0; level < depth; ++level) {
        const std::size_t start = 12 * static_cast<std::size_t>(level);
        const std::size_t size = riff[start + 4] | riff[start + 5] << 8 | riff[start + 6] << 16;
        pieces.push_back({static_cast<long long>(start), static_cast<long long>(size + 8), "riff"});
    }
    return riff;
}

// The tools' pieces the order tests place: a gzip, a PNG, a GIF, a tar that holds the gzip
// and the PNG, and an ISO 9660 image whose first 32 KiB (its system area, which the image
// leaves to others) hold a PNG, the gzip and the tar, so that they are found before the image
// itself, whose signature lies 32 KiB into it. Each with the pieces it holds.
struct OrderFixtures {
    Bytes gzip, png, gif, tar, iso;
    std::vector<Listed> inTar, inIso;
};

OrderFixtures MakeOrderFixtures(const TempFolder& folder) {
    EXPECT_TRUE(Shell(folder, "seq 1 2000 | gzip -c > small.gz && convert -size 32x24 gradient:red-blue png:p.png && "
                              "convert -size 32x24 gradient:red-blue gif:p.gif && tar cf both.tar small.gz p.png && "
                              "mkdir tree && cp small.gz p.png tree/ && xorriso -as mkisofs -V ORDER -o img.iso tree"));
    OrderFixtures f;
    f.gzip = ReadBytes(folder / "small.gz");
    f.png = ReadBytes(folder / "p.png");
    f.gif = ReadBytes(folder / "p.gif");
    f.tar = ReadBytes(folder / "both.tar");
    f.inTar = {{static_cast<long long>(FindIn(f.tar, f.gzip)), static_cast<long long>(f.gzip.size()), "gzip"},
               {static_cast<long long>(FindIn(f.tar, f.png)), static_cast<long long>(f.png.size()), "png"}};
    f.iso = ReadBytes(folder / "img.iso");
    EXPECT_GT(f.iso.size(), 65536u);
    // The image's own files lie after its descriptors.
    const std::size_t gzipFile = FindIn(f.iso, f.gzip, 32768), pngFile = FindIn(f.iso, f.png, 32768);
    // Into the system area: the PNG at 1000, the gzip at 4000 and the tar at 12000, which ends
    // before 32 KiB.
    EXPECT_LT(12000 + f.tar.size(), 32768u);
    std::copy(f.png.begin(), f.png.end(), f.iso.begin() + 1000);
    std::copy(f.gzip.begin(), f.gzip.end(), f.iso.begin() + 4000);
    std::copy(f.tar.begin(), f.tar.end(), f.iso.begin() + 12000);
    f.inIso = {{1000, static_cast<long long>(f.png.size()), "png"},
               {4000, static_cast<long long>(f.gzip.size()), "gzip"},
               {12000, static_cast<long long>(f.tar.size()), "tar"}};
    for (Listed inner : f.inTar) {
        inner.start += 12000;
        f.inIso.push_back(inner);
    }
    f.inIso.push_back({static_cast<long long>(gzipFile), static_cast<long long>(f.gzip.size()), "gzip"});
    f.inIso.push_back({static_cast<long long>(pngFile), static_cast<long long>(f.png.size()), "png"});
    return f;
}

// kelto-cli prints each piece once the scan has passed 32 KiB beyond its start: a piece whose
// signature lies far inside it (iso9660's, at 32 KiB) is found after the pieces that start
// within it, and one whose walk runs far (a tar that holds others) before them; the listing
// still comes in the order of the whole list sorted, as the scan that printed only at its end
// gave it.
TEST(KeltoCliScan, PiecesFoundLateAreListedInOrder) {
    TempFolder folder;
    const OrderFixtures f = MakeOrderFixtures(folder);
    std::vector<Listed> nested;
    const Bytes riff = NestedRiff(6, nested);
    struct Case {
        const char* name;
        Assembled file;
    };
    std::vector<Case> cases;
    {
        Case c{"pieces in an image's first 32 KiB, found before the image", {}};
        c.file.Fill(777, 21);
        c.file.Add(f.iso, "iso9660", f.inIso);
        c.file.Fill(99, 22);
        cases.push_back(c);
    }
    {
        // Before each image, a PNG whose start lies each distance around the hold-back before
        // the image's signature.
        Case c{"pieces right before images, around 32 KiB before their signature", {}};
        for (const std::size_t gap : {std::size_t{0}, std::size_t{1}, std::size_t{32768 - 580}, std::size_t{32768},
                                      std::size_t{32769}}) {
            c.file.Fill(5, 23);
            c.file.Add(f.png, "png");
            c.file.Fill(gap, 24);
            c.file.Add(f.iso, "iso9660", f.inIso);
        }
        cases.push_back(c);
    }
    {
        // A tar whose walk runs over an image and the pieces of both.
        Case c{"a long tar holding an image and pieces", {}};
        Assembled inside;
        inside.Add(f.gif, "gif");
        inside.Fill(3, 25);
        inside.Add(f.iso, "iso9660", f.inIso);
        WriteBytes(folder / "inside.bin", inside.bytes);
        WriteBytes(folder / "tail.gif", f.gif);
        EXPECT_TRUE(Shell(folder, "tar cf long.tar small.gz inside.bin tail.gif"));
        const Bytes tar = ReadBytes(folder / "long.tar");
        std::vector<Listed> inTar = {{static_cast<long long>(FindIn(tar, f.gzip)), static_cast<long long>(f.gzip.size()), "gzip"}};
        const long long insideAt = static_cast<long long>(FindIn(tar, inside.bytes));
        for (Listed inner : inside.pieces) {
            inner.start += insideAt;
            inTar.push_back(inner);
        }
        inTar.push_back({static_cast<long long>(FindIn(tar, f.gif, static_cast<std::size_t>(insideAt) + inside.bytes.size())),
                         static_cast<long long>(f.gif.size()), "gif"});
        c.file.Fill(4097, 26);
        c.file.Add(tar, "tar", inTar);
        c.file.Add(f.gzip, "gzip");
        cases.push_back(c);
    }
    {
        Case c{"nested pieces", {}};
        c.file.Fill(3, 27);
        c.file.Add(riff, "riff", std::vector<Listed>(nested.begin() + 1, nested.end()));
        c.file.Add(f.tar, "tar", f.inTar);
        c.file.Fill(1, 28);
        c.file.Add(riff, "riff", std::vector<Listed>(nested.begin() + 1, nested.end()));
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(folder / "scanned", c.file.bytes);
        const Outcome scan = RunCli(folder, {"--scan", "scanned"});
        EXPECT_EQ(scan.status, 0);
        EXPECT_EQ(scan.err, "");
        EXPECT_EQ(ListedPieces(scan.out), InListedOrder(c.file.pieces));
    }
}

// The listing reaches standard output while the scan goes on: a gzip at the start is there
// long before a decode of seconds after it ends.
TEST(KeltoCliScan, ThePiecesAreListedWhileTheScanGoesOn) {
    TempFolder folder;
    ASSERT_TRUE(Shell(folder, "seq 1 2000 | gzip -c > a.gz && head -c 64M /dev/zero | bzip2 -9 > zeros.bz2"));
    const Bytes gzip = ReadBytes(folder / "a.gz"), zeros = ReadBytes(folder / "zeros.bz2");
    Bytes file = RandomBytes(100, 1);
    Append(file, gzip);
    // Past the hold-back: the gzip is printed before the decoding begins.
    Append(file, RandomBytes(300000, 2));
    for (int i = 0; i < 100; ++i) Append(file, zeros);
    WriteBytes(folder / "slow.bin", file);
    const pid_t child = StartKeltoCli(folder, {"--scan", "slow.bin"});
    const std::string line = "100\t" + std::to_string(gzip.size()) + "\tgzip\tgzip, deflate, 1 member (decoded to end)\n";
    for (int i = 0; i < 10000 && ReadText(folder / ".stdout") != line; ++i) usleep(1000);
    EXPECT_EQ(ReadText(folder / ".stdout"), line);
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "the scan ended before the listing was looked at";
    kill(child, SIGTERM);
    const CliEnded ended = WaitKeltoCli(folder, child);
    EXPECT_TRUE(WIFSIGNALED(ended.status));
    EXPECT_EQ(ended.out, line);
}

// Nesting is listed to a depth of 16: a piece inside 16 others is not listed, and a note on
// standard error says how many were left out and where the first lies. --extract writes the
// outermost ones.
TEST(KeltoCliScan, NestingIsListedToADepthOf16) {
    TempFolder folder;
    std::vector<Listed> deep, shallow;
    const Bytes deepRiff = NestedRiff(20, deep), shallowRiff = NestedRiff(16, shallow);
    Assembled file;
    file.Fill(5, 31);
    file.Add(deepRiff, "riff", std::vector<Listed>(deep.begin() + 1, deep.begin() + 16));
    file.Fill(7, 32);
    file.Add(shallowRiff, "riff", std::vector<Listed>(shallow.begin() + 1, shallow.end()));
    WriteBytes(folder / "nested.bin", file.bytes);
    const Outcome scan = RunCli(folder, {"--scan", "nested.bin"});
    EXPECT_EQ(scan.status, 0);
    EXPECT_EQ(ListedPieces(scan.out), InListedOrder(file.pieces));
    EXPECT_EQ(ListedPieces(scan.out).size(), 32u);
    EXPECT_EQ(scan.err, "kelto-cli: 4 pieces inside 16 others are not listed (nesting is listed to a depth of 16), "
                        "the first at " + std::to_string(5 + 16 * 12) + "\n");

    // Sixteen deep is listed whole, with nothing said.
    WriteBytes(folder / "sixteen.bin", shallowRiff);
    const Outcome sixteen = RunCli(folder, {"--scan", "sixteen.bin"});
    EXPECT_EQ(ListedPieces(sixteen.out), shallow);
    EXPECT_EQ(sixteen.err, "");

    const Outcome extract = RunCli(folder, {"--scan", "--extract", "out", "nested.bin"});
    EXPECT_EQ(extract.status, 0) << extract.err;
    EXPECT_EQ(SortedEntries(folder / "out"),
              (std::vector<std::string>{"001-5.riff", "002-" + std::to_string(5 + deepRiff.size() + 7) + ".riff"}));
    EXPECT_EQ(ReadBytes(folder / "out/001-5.riff"), deepRiff);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// 100 MB of RIFF lists, each inside the one before: 8,333,333 pieces. kelto-cli lists 16 of them
// and holds, whatever their number, a few megabytes: measured as the peak resident size of its
// process. So too for a gzip of a million members, whose member starts the scan learns as it
// goes instead of holding them all.
TEST(KeltoCliScan, TheScansMemoryDoesNotGrowWithThePieces) {
    TempFolder folder;
    {
        // RIFF lists every 12 bytes, each holding the rest of the file as its one chunk (the
        // next list); the last one holds a chunk of 4 bytes. 100,000,008 bytes.
        constexpr std::size_t kLists = 100000000 / 12 - 1;
        Bytes file(12 * kLists + 24);
        const auto put = [&](std::size_t at, const char* id, std::size_t size) {
            std::memcpy(file.data() + at, id, 4);
            for (int b = 0; b < 4; ++b) file[at + 4 + static_cast<std::size_t>(b)] = static_cast<unsigned char>(size >> (8 * b));
        };
        for (std::size_t i = 0; i <= kLists; ++i) {
            put(12 * i, "RIFF", file.size() - 12 * i - 8);
            std::memcpy(file.data() + 12 * i + 8, "LIST", 4);
        }
        put(12 * kLists + 12, "abcd", 4);
        WriteBytes(folder / "lists.riff", file);
    }
    {
        // A gzip member of nothing, a million times: 20 MB.
        const Bytes member = {0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        Bytes file = {'x'};
        for (int i = 0; i < 1000000; ++i) Append(file, member);
        WriteBytes(folder / "members.gz", file);
    }
    const struct {
        const char* file;
        std::string listed;  // its last line
        std::string err;
    } cases[] = {
        {"lists.riff", "180\t99999828\triff\triff LIST, 1 chunk (length from header)\n",
         "kelto-cli: 64 candidates given up: their walks ran into bytes that many candidates of their format had "
         "walked, or spent their budget\n"
         "kelto-cli: 8333317 pieces inside 16 others are not listed (nesting is listed to a depth of 16), the first "
         "at 192\n"},
        {"members.gz", "1\t20000000\tgzip\tgzip, deflate, 1000000 members (decoded to end)\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const pid_t child = StartKeltoCli(folder, {"--scan", c.file});
        ASSERT_GT(child, 0);
        int status = 0;
        struct rusage usage {};
        ASSERT_EQ(wait4(child, &status, 0, &usage), child);
        const std::string out = ReadText(folder / ".stdout"), err = ReadText(folder / ".stderr");
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << " " << err;
        EXPECT_GE(out.size(), c.listed.size());
        EXPECT_EQ(out.substr(out.size() - std::min(out.size(), c.listed.size())), c.listed);
        EXPECT_EQ(err, c.err);
        if (!kSanitized) {
            EXPECT_LT(usage.ru_maxrss, 64 * 1024) << "peak resident size in KiB";  // Linux counts in KiB
        }
    }
    // The sanitizers keep freed memory for a while and shadow what is used: memory of their own.
    if (kSanitized) GTEST_SKIP() << "the peak memory is measured only without the sanitizers";
}

// --extract writes at most 10,000 pieces, or --max-pieces N; more are refused, with their
// count, before anything is written. With N large enough, they are all written (those past
// 10,000 from a second scan), and a name taken among them stops the run before any is written.
TEST(KeltoCliScan, ExtractOfMoreThan10000PiecesAsksForMaxPieces) {
    TempFolder folder;
    // 10,500 RIFFs of 24 bytes, one after the other.
    const Bytes riff = Riff({'d', 'a', 't', 'a', 4, 0, 0, 0, 'a', 'b', 'c', 'd'});
    Bytes file = {'z', 'z'};
    for (int i = 0; i < 10500; ++i) Append(file, riff);
    WriteBytes(folder / "many.bin", file);
    const std::string nameOfLast = "10500-" + std::to_string(2 + 24 * 10499) + ".riff";

    const Outcome refused = RunCli(folder, {"--scan", "--extract", "out", "many.bin"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(std::count(refused.out.begin(), refused.out.end(), '\n'), 10500) << "the listing is printed";
    EXPECT_EQ(refused.err, "kelto-cli: many.bin holds 10500 pieces to extract, more than 10000: nothing was written "
                           "(--max-pieces N extracts up to N)\n");
    EXPECT_FALSE(Exists(folder / "out"));

    const Outcome tooFew = RunCli(folder, {"--scan", "--extract", "out", "--max-pieces", "10499", "many.bin"});
    EXPECT_EQ(tooFew.status, 1);
    EXPECT_EQ(tooFew.err, "kelto-cli: many.bin holds 10500 pieces to extract, more than --max-pieces 10499: nothing was "
                          "written\n");
    EXPECT_FALSE(Exists(folder / "out"));
    const Outcome few = RunCli(folder, {"--scan", "--extract", "out", "--max-pieces", "3", "many.bin"});
    EXPECT_EQ(few.status, 1);
    EXPECT_NE(few.err.find("holds 10500 pieces to extract, more than --max-pieces 3"), std::string::npos) << few.err;

    // A name taken past the first 10,000: nothing is written.
    ASSERT_EQ(mkdir((folder / "taken").c_str(), 0700), 0);
    WriteBytes(folder / ("taken/" + nameOfLast), Bytes{'k'});
    const Outcome taken = RunCli(folder, {"--scan", "--extract", "taken", "--max-pieces", "20000", "many.bin"});
    EXPECT_EQ(taken.status, 1);
    EXPECT_EQ(taken.err, "kelto-cli: taken/" + nameOfLast + " exists: nothing was written (a piece is never written "
                         "over a file)\n");
    EXPECT_EQ(FolderEntries(folder / "taken"), std::vector<std::string>{nameOfLast});

    const Outcome written = RunCli(folder, {"--scan", "--extract", "out", "--max-pieces", "10500", "many.bin"});
    EXPECT_EQ(written.status, 0) << written.err.substr(0, 500);
    EXPECT_EQ(std::count(written.out.begin(), written.out.end(), '\n'), 10500);
    EXPECT_EQ(FolderEntries(folder / "out").size(), 10500u);
    EXPECT_EQ(ReadBytes(folder / "out/001-2.riff"), riff);
    EXPECT_EQ(ReadBytes(folder / ("out/" + nameOfLast)), riff);
    EXPECT_EQ(std::count(written.err.begin(), written.err.end(), '\n'), 10500) << "one line a piece written";

    // Up to 10,000, no option is needed.
    file.resize(2 + 24 * 10000);
    WriteBytes(folder / "enough.bin", file);
    const Outcome enough = RunCli(folder, {"--scan", "--extract", "out2", "enough.bin"});
    EXPECT_EQ(enough.status, 0) << enough.err.substr(0, 500);
    EXPECT_EQ(FolderEntries(folder / "out2").size(), 10000u);
}

TEST(KeltoCliScan, MaxPiecesGoesWithExtractAndANumber) {
    TempFolder folder;
    WriteBytes(folder / "file", Bytes(10));
    const struct {
        std::vector<std::string> arguments;
        std::string problem;
    } usage[] = {
        {{"--scan", "--max-pieces", "5", "file"}, "--max-pieces goes with --extract"},
        {{"--max-pieces", "5", "file", "out", "0", "1"}, "--max-pieces goes with --extract"},
        {{"--scan", "--extract", "out", "--max-pieces", "5x", "file"}, "--max-pieces expects a whole number, not '5x'"},
        {{"--scan", "--extract", "out", "--max-pieces", "-1", "file"}, "--max-pieces expects a whole number, not '-1'"},
        {{"--scan", "--extract", "out", "file", "--max-pieces"}, "--max-pieces needs a number"},
    };
    for (const auto& wrong : usage) {
        const Outcome run = RunCli(folder, wrong.arguments);
        EXPECT_EQ(run.status, 2) << wrong.problem;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "kelto-cli: " + wrong.problem + "\nTry 'kelto-cli --help' for more information.\n");
    }
    EXPECT_FALSE(Exists(folder / "out"));
    const Outcome fine = RunCli(folder, {"--scan", "--extract", "out", "--max-pieces", "5", "file"});
    EXPECT_EQ(fine.status, 0) << fine.err;
}

// A reader of the listing that stops early (| head) ends kelto-cli by SIGPIPE, as cat does,
// instead of a scan on to the file's end.
TEST(KeltoCliScan, AReaderThatClosesTheListingEndsTheScan) {
    TempFolder folder;
    const Bytes riff = Riff({'d', 'a', 't', 'a', 4, 0, 0, 0, 'a', 'b', 'c', 'd'});
    Bytes file;
    for (int i = 0; i < 20000; ++i) {
        Append(file, riff);
        Append(file, Bytes(1000, 0));
    }
    WriteBytes(folder / "many.bin", file);
    int listing[2];
    ASSERT_EQ(pipe(listing), 0);
    const pid_t child = StartKeltoCli(folder, {"--scan", "many.bin"}, [&] {
        dup2(listing[1], STDOUT_FILENO);
        close(listing[0]);
        close(listing[1]);
    });
    close(listing[1]);
    // The first line, then the reader goes.
    std::string first;
    char c = 0;
    while (first.find('\n') == std::string::npos && read(listing[0], &c, 1) == 1) first += c;
    close(listing[0]);
    const CliEnded ended = WaitKeltoCli(folder, child);
    EXPECT_EQ(first, "0\t24\triff\triff LIST, 1 chunk (length from header)\n");
    ASSERT_TRUE(WIFSIGNALED(ended.status)) << ended.status;
    EXPECT_EQ(WTERMSIG(ended.status), SIGPIPE);
    EXPECT_EQ(ended.err, "");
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
