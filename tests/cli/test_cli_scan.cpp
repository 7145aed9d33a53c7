// kelto-cli --scan and --scan --extract: the listing, the files written, and the exit status.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "CliProcess.h"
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

Outcome RunCli(const TempFolder& folder, const std::vector<std::string>& arguments) {
    const CliEnded ended = WaitKeltoCli(folder, StartKeltoCli(folder, arguments, [] {
        // LC_ALL would override LC_MESSAGES, and gettext prefers LANGUAGE, so both go before the C
        // locale is set. The tests compare system error texts such as "No such file or directory"
        // word for word.
        unsetenv("LC_ALL");
        unsetenv("LANGUAGE");
        setenv("LC_MESSAGES", "C", 1);
    }));
    Outcome outcome;
    // WEXITSTATUS means something only after a normal exit. A child ended by a signal leaves
    // status at -1, which matches none of the expected statuses.
    if (WIFEXITED(ended.status)) outcome.status = WEXITSTATUS(ended.status);
    outcome.out = ended.out;
    outcome.err = ended.err;
    return outcome;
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
    // The start is left out because the same gzip occurs twice, on its own and inside the tar, and
    // both lines must agree in all else. gzip stores the input's name when given a file, hence
    // a.txt.
    const std::string gzipLine = "\t" + std::to_string(sample.gzip.size()) +
                                 "\tgzip\tgzip, deflate, original name a.txt, 1 member\n";
    EXPECT_EQ(scan.out, "1001" + gzipLine +
                            std::to_string(sample.tarStart) + "\t" + std::to_string(sample.tar.size()) +
                            "\ttar\ttar, 1 member\n" +
                            std::to_string(sample.innerGzipStart) + gzipLine);

    // Finding nothing is a success: status 0 and an empty listing.
    WriteBytes(folder / "random.bin", RandomBytes(1 << 20, 4));
    const Outcome nothing = RunCli(folder, {"--scan", "random.bin"});
    EXPECT_EQ(nothing.status, 0);
    EXPECT_EQ(nothing.out, "");
}

TEST(KeltoCliScan, UsageErrorsAndReadFailures) {
    TempFolder folder;
    WriteBytes(folder / "file", Bytes(10));
    // In order: no file, two files, --extract put before the arguments of a plain copy without
    // --scan, and --extract with neither folder nor file.
    const std::vector<std::vector<std::string>> usage = {
        {"--scan"}, {"--scan", "file", "file"}, {"--extract", "out", "file", "x", "0", "1"}, {"--scan", "--extract"},
    };
    for (const auto& arguments : usage) {
        const Outcome run = RunCli(folder, arguments);
        // The argument counts 1, 3, 6 and 2 all differ, so the count alone tells which row failed.
        EXPECT_EQ(run.status, 2) << arguments.size();
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("kelto-cli: "), std::string::npos);
    }
    struct Failure {
        const char* file;
        const char* message;
    };
    // Read failures end with status 1, apart from the 2 of usage errors, and the message names the
    // file as it was given.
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
        // The name is made before the piece is appended, so image.size() is still its start: the
        // first is 001-4097.pdf, and the second starts at 4097 + 1111 plus the PDF's size.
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
    // Stops here on a mismatch, since the checks below open the files by these names.
    ASSERT_EQ(written, expected);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ReadBytes(folder / ("out/" + expected[static_cast<std::size_t>(i)])), ReadBytes(folder / names[i]));
    // The status of a pipe is that of grep alone, so pdfinfo's complaints are caught in a file
    // that must stay empty. sqlite3 prints the result of integrity_check, so its text is compared
    // with ok.
    EXPECT_TRUE(Shell(folder, "pdfinfo out/" + expected[0] + " 2>errors | grep -q '^Title: *Updated' && ! test -s errors && "
                              "file -b out/" + expected[1] + " | grep -q '^JPEG image data' && "
                              "test \"$(sqlite3 out/" + expected[2] + " 'pragma integrity_check')\" = ok && "
                              "soxi out/" + expected[3]));
}

TEST(KeltoCliScan, ExtractStopsBeforeWritingAnythingWhenANameExists) {
    TempFolder folder;
    const Sample sample = MakeSample(folder);
    ASSERT_EQ(mkdir((folder / "out").c_str(), 0777), 0);
    const std::string tarName = "002-" + std::to_string(sample.tarStart) + ".tar";
    // Only the second name is taken. The first piece could still be written, so its absence below
    // shows that the names are checked before the first write.
    WriteBytes(folder / ("out/" + tarName), Bytes{'k', 'e', 'e', 'p'});
    const Outcome run = RunCli(folder, {"--scan", "--extract", "out", "firmware.bin"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("out/" + tarName + " exists: nothing was written"), std::string::npos) << run.err;
    EXPECT_EQ(FolderEntries(folder / "out"), std::vector<std::string>{tarName});
    EXPECT_EQ(ReadBytes(folder / ("out/" + tarName)), (Bytes{'k', 'e', 'e', 'p'}));

    // A folder that cannot be: a path through a file.
    const Outcome throughFile = RunCli(folder, {"--scan", "--extract", "firmware.bin/out", "firmware.bin"});
    // The arguments are well formed, so this is a failure with status 1, not a usage error, and it
    // is told for the first file that would be written.
    EXPECT_EQ(throughFile.status, 1);
    EXPECT_NE(throughFile.err.find("firmware.bin/out/001-1001.gzip: Not a directory: nothing was written"),
              std::string::npos)
        << throughFile.err;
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

}  // namespace
