// kelto-cli --entropy and --plot: the rows against the same counted here, the usage errors, the
// picture's size, and a stop signal.
#include <gtest/gtest.h>

#include <cairo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CliProcess.h"
#include "TestFiles.h"

namespace {

using namespace testsupport;

struct Ran {
    int status = -1;
    std::string out;
    std::string err;
};

Ran RunCli(const TempFolder& folder, const std::vector<std::string>& arguments) {
    const CliEnded ended = WaitKeltoCli(folder, StartKeltoCli(folder, arguments, [] {
        unsetenv("LC_ALL");
        unsetenv("LANGUAGE");
        setenv("LC_MESSAGES", "C", 1);
    }));
    Ran run;
    if (WIFEXITED(ended.status)) run.status = WEXITSTATUS(ended.status);
    run.out = ended.out;
    run.err = ended.err;
    return run;
}

// The rows --entropy must print for `bytes` in blocks of `block`, counted here byte by byte.
std::string ExpectedRows(const Bytes& bytes, std::size_t block) {
    std::string rows;
    for (std::size_t start = 0; start < bytes.size(); start += block) {
        const std::size_t length = std::min(block, bytes.size() - start);
        std::array<std::uint64_t, 256> counts{};
        for (std::size_t i = start; i < start + length; ++i) ++counts[bytes[i]];
        double entropy = 0;
        int values = 0, value = 0;
        for (int v = 0; v < 256; ++v) {
            if (counts[v] == 0) continue;
            ++values;
            value = v;
            const double share = static_cast<double>(counts[v]) / static_cast<double>(length);
            entropy -= share * std::log2(share);
        }
        char line[128];
        if (values == 1) {
            std::snprintf(line, sizeof line, "%zu\t%zu\t0.000\tconstant 0x%02x\n", start, length, value);
        } else {
            std::snprintf(line, sizeof line, "%zu\t%zu\t%.3f\n", start, length, entropy);
        }
        rows += line;
    }
    return rows;
}

// The width and height in a PNG file's header, as "WxH"; empty when it is no PNG.
std::string PngSize(const std::string& path) {
    const Bytes png = ReadBytes(path);
    const Bytes signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (png.size() < 24 || !std::equal(signature.begin(), signature.end(), png.begin())) return "";
    const auto number = [&](std::size_t at) {
        return (std::uint32_t{png[at]} << 24) | (std::uint32_t{png[at + 1]} << 16) | (std::uint32_t{png[at + 2]} << 8) |
               png[at + 3];
    };
    return std::to_string(number(16)) + "x" + std::to_string(number(20));
}

// The rows of the column `x` of the PNG file `path` whose pixel is the dark blue of the mean's
// line (red low, blue high), from the top; empty when it cannot be read.
std::vector<int> MeanLineRows(const std::string& path, int x) {
    std::vector<int> rows;
    cairo_surface_t* picture = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(picture) == CAIRO_STATUS_SUCCESS && x < cairo_image_surface_get_width(picture)) {
        const unsigned char* data = cairo_image_surface_get_data(picture);
        const int stride = cairo_image_surface_get_stride(picture);
        for (int y = 0; y < cairo_image_surface_get_height(picture); ++y) {
            std::uint32_t pixel;
            std::memcpy(&pixel, data + y * stride + x * 4, sizeof pixel);
            const int red = (pixel >> 16) & 0xff, green = (pixel >> 8) & 0xff, blue = pixel & 0xff;
            if (red < 40 && green < 110 && blue > 100) rows.push_back(y);
        }
    }
    cairo_surface_destroy(picture);
    return rows;
}

// A file of 1 MiB of zeros, random bytes, text and 0xff padding.
Bytes SampleFile() {
    Bytes file(1 << 20, 0);
    const Bytes random = RandomBytes((3 << 19) + 11, 7);
    file.insert(file.end(), random.begin(), random.end());
    for (int line = 0; line < 20000; ++line) {
        const std::string text = "entry " + std::to_string(line) + "\n";
        file.insert(file.end(), text.begin(), text.end());
    }
    file.insert(file.end(), 100, 0xff);
    return file;
}

}  // namespace

// Each block's row, in order, as counted here, for the default block and for blocks given in
// decimal and in hexadecimal, shorter and longer than the file; an empty file has no row.
TEST(KeltoCliEntropy, TheRowsAreTheBlocksEntropyCountedHere) {
    TempFolder folder;
    const Bytes file = SampleFile();
    WriteBytes(folder / "sample.bin", file);
    const struct {
        std::vector<std::string> options;
        std::size_t block;
    } cases[] = {
        {{}, 1 << 20}, {{"--block", "4096"}, 4096}, {{"--block", "0x10000"}, 0x10000}, {{"--block", "0X3e8"}, 1000},
        {{"--block", "1000003"}, 1000003}, {{"--block", "9437189"}, 9437189}, {{"--block", "1"}, 1},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.block);
        std::vector<std::string> arguments = {"--entropy"};
        arguments.insert(arguments.end(), each.options.begin(), each.options.end());
        arguments.push_back("sample.bin");
        const Ran run = RunCli(folder, arguments);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        const std::string expected = ExpectedRows(file, each.block);
        ASSERT_EQ(run.out.size(), expected.size());
        EXPECT_TRUE(run.out == expected) << run.out.substr(0, 400);
    }
    // The words of --scan --gaps for the same kinds of bytes.
    const Ran rows = RunCli(folder, {"--entropy", "sample.bin"});
    EXPECT_EQ(rows.out.substr(0, rows.out.find('\n') + 1), "0\t1048576\t0.000\tconstant 0x00\n");

    WriteBytes(folder / "empty", {});
    const Ran empty = RunCli(folder, {"--entropy", "empty"});
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.out, "");
    EXPECT_EQ(empty.err, "");

    // After a scan, its listing comes first, then the rows.
    const Ran scanned = RunCli(folder, {"--scan", "--entropy", "--block", "0x100000", "sample.bin"});
    EXPECT_EQ(scanned.status, 0);
    EXPECT_EQ(scanned.out, ExpectedRows(file, 1 << 20));
}

TEST(KeltoCliEntropy, UsageErrorsAndFilesThatCannotBeRead) {
    TempFolder folder;
    WriteBytes(folder / "file", Bytes(10, 1));
    const struct {
        std::vector<std::string> arguments;
        std::string problem;
    } usage[] = {
        {{"--entropy"}, "--entropy expects one FILE"},
        {{"--entropy", "file", "file"}, "--entropy expects one FILE"},
        {{"--block", "16", "file"}, "--block goes with --entropy"},
        {{"--scan", "--block", "16", "file"}, "--block goes with --entropy"},
        {{"--entropy", "--block"}, "--block needs a length"},
        {{"--entropy", "--block", "0", "file"}, "--block expects a length of at least 1 byte (decimal, or hexadecimal with 0x), not '0'"},
        {{"--entropy", "--block", "-5", "file"}, "--block expects a length of at least 1 byte (decimal, or hexadecimal with 0x), not '-5'"},
        {{"--entropy", "--block", "12abc", "file"}, "--block expects a length of at least 1 byte (decimal, or hexadecimal with 0x), not '12abc'"},
        {{"--entropy", "--block", "0x", "file"}, "--block expects a length of at least 1 byte (decimal, or hexadecimal with 0x), not '0x'"},
        {{"--entropy", "--block", "99999999999999999999", "file"}, "--block expects a length of at least 1 byte (decimal, or hexadecimal with 0x), not '99999999999999999999'"},
        {{"--plot", "out.png", "file"}, "--plot goes with --entropy or --scan"},
        {{"--entropy", "--plot-size", "300x300", "file"}, "--plot-size goes with --plot"},
        {{"--entropy", "--plot", "out.png", "--plot-size", "100x400", "file"}, "--plot-size expects WxH, each from 200 to 10000 pixels, not '100x400'"},
        {{"--entropy", "--plot", "out.png", "--plot-size", "1200x", "file"}, "--plot-size expects WxH, each from 200 to 10000 pixels, not '1200x'"},
        {{"--entropy", "--plot", "out.png", "--plot-size", "1200*400", "file"}, "--plot-size expects WxH, each from 200 to 10000 pixels, not '1200*400'"},
        {{"--entropy", "--plot", "out.png", "--plot-size", "20000x400", "file"}, "--plot-size expects WxH, each from 200 to 10000 pixels, not '20000x400'"},
        {{"--entropy", "--cut", "file"}, "--entropy takes FILE and --block, --plot, --progress or --scan"},
    };
    for (const auto& wrong : usage) {
        const Ran run = RunCli(folder, wrong.arguments);
        EXPECT_EQ(run.status, 2) << wrong.problem;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "kelto-cli: " + wrong.problem + "\nTry 'kelto-cli --help' for more information.\n");
    }
    EXPECT_FALSE(Exists(folder / "out.png")) << "a usage error draws nothing";
    const struct {
        const char* file;
        const char* message;
    } failures[] = {
        {"missing", "kelto-cli: missing: No such file or directory\n"},
        {".", "kelto-cli: .: Is a directory\n"},
    };
    for (const auto& failure : failures) {
        const Ran run = RunCli(folder, {"--entropy", failure.file});
        EXPECT_EQ(run.status, 1) << failure.file;
        EXPECT_EQ(run.err, failure.message);
        EXPECT_EQ(run.out, "");
    }
}

// --plot writes a PNG of the size asked for (1200x400 unless told), after the rows or after a
// scan's listing; it never replaces FILE itself, and a picture that cannot be written is a
// failure of its own.
TEST(KeltoCliEntropy, PlotWritesAPictureOfTheSizeAskedFor) {
    TempFolder folder;
    ASSERT_EQ(std::system(("cd '" + folder.Path() + "' && seq 1 50000 | gzip -c > a.gz").c_str()), 0);
    Bytes file = SampleFile();
    const Bytes gzip = ReadBytes(folder / "a.gz");
    const std::size_t gzipStart = file.size();
    file.insert(file.end(), gzip.begin(), gzip.end());
    file.insert(file.end(), 5000, 0);
    WriteBytes(folder / "sample.bin", file);

    const Ran plain = RunCli(folder, {"--entropy", "--plot", "plain.png", "sample.bin"});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out, ExpectedRows(file, 1 << 20));
    EXPECT_EQ(PngSize(folder / "plain.png"), "1200x400");

    const struct {
        std::vector<std::string> arguments;
        const char* size;
    } sizes[] = {
        {{"--entropy", "--block", "4096", "--plot", "sized.png", "--plot-size", "640x480", "sample.bin"}, "640x480"},
        {{"--entropy", "--plot", "sized.png", "--plot-size", "200x200", "sample.bin"}, "200x200"},
        {{"--scan", "--plot", "sized.png", "--plot-size", "1800x300", "sample.bin"}, "1800x300"},
        {{"--scan", "--plot", "sized.png", "empty"}, "1200x400"},
    };
    WriteBytes(folder / "empty", {});
    for (const auto& each : sizes) {
        SCOPED_TRACE(each.size);
        unlink((folder / "sized.png").c_str());
        const Ran run = RunCli(folder, each.arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(PngSize(folder / "sized.png"), each.size);
    }

    // The entropy against the address: zeros at the bottom of the plot, random bytes at its top.
    WriteBytes(folder / "halves.bin", Bytes(8 << 20, 0));
    {
        Bytes halves(8 << 20, 0);
        const Bytes random = RandomBytes(8 << 20, 3);
        halves.insert(halves.end(), random.begin(), random.end());
        WriteBytes(folder / "halves.bin", halves);
    }
    ASSERT_EQ(RunCli(folder, {"--entropy", "--block", "65536", "--plot", "halves.png", "--plot-size", "1000x500",
                              "halves.bin"}).status, 0);
    const std::vector<int> zeros = MeanLineRows(folder / "halves.png", 250);
    const std::vector<int> random = MeanLineRows(folder / "halves.png", 750);
    ASSERT_FALSE(zeros.empty()) << "no line over the zeros";
    ASSERT_FALSE(random.empty()) << "no line over the random bytes";
    EXPECT_GT(zeros.front(), 400) << "zeros not at 0 bits";
    EXPECT_LT(random.back(), 100) << "random bytes not at 8 bits";

    // A scan with a picture lists its pieces only, and draws them.
    const Ran scanned = RunCli(folder, {"--scan", "--plot", "scanned.png", "sample.bin"});
    EXPECT_EQ(scanned.status, 0) << scanned.err;
    EXPECT_EQ(scanned.out.substr(0, scanned.out.find('\t')), std::to_string(gzipStart));
    EXPECT_NE(scanned.out.find("\tgzip\t"), std::string::npos) << scanned.out;
    EXPECT_EQ(PngSize(folder / "scanned.png"), "1200x400");
    EXPECT_NE(ReadBytes(folder / "scanned.png"), ReadBytes(folder / "plain.png")) << "the bands are not drawn";

    // With --entropy too, the rows follow the listing.
    const Ran both = RunCli(folder, {"--scan", "--entropy", "--plot", "both.png", "sample.bin"});
    EXPECT_EQ(both.status, 0) << both.err;
    const std::string rows = ExpectedRows(file, 1 << 20);
    ASSERT_GT(both.out.size(), rows.size());
    EXPECT_EQ(both.out.substr(both.out.size() - rows.size()), rows);
    EXPECT_EQ(both.out.substr(0, both.out.size() - rows.size()), scanned.out);
    EXPECT_EQ(PngSize(folder / "both.png"), "1200x400");

    const Ran over = RunCli(folder, {"--entropy", "--plot", "sample.bin", "sample.bin"});
    EXPECT_EQ(over.status, 1);
    EXPECT_EQ(over.out, "");
    EXPECT_EQ(over.err, "kelto-cli: sample.bin is sample.bin itself: the picture would replace it\n");
    EXPECT_EQ(ReadBytes(folder / "sample.bin"), file);

    const Ran nowhere = RunCli(folder, {"--entropy", "--plot", "missing/out.png", "sample.bin"});
    EXPECT_EQ(nowhere.status, 1);
    EXPECT_EQ(nowhere.err, "kelto-cli: missing/out.png: No such file or directory\n");
}

// A stop signal ends a long count within a second: the rows printed stay, each whole and in
// order, and kelto-cli ends by the signal.
TEST(KeltoCliEntropy, SigtermEndsTheCountWithinASecondAndTheRowsPrintedStay) {
    TempFolder folder;
    // 1 GiB without a byte on the disk, in blocks of one byte: many seconds of rows.
    const int descriptor = open((folder / "large.bin").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(ftruncate(descriptor, 1ll << 30), 0);
    close(descriptor);
    const pid_t child = StartKeltoCli(folder, {"--entropy", "--block", "1", "--progress", "large.bin"});
    // The count is under way once the progress line shows and the first rows have come.
    const auto underWay = [&] {
        return ReadText(folder / ".stderr").find(" of 1.0 GiB") != std::string::npos &&
               !ReadText(folder / ".stdout").empty();
    };
    for (int i = 0; i < 5000 && !underWay(); ++i) usleep(1000);
    ASSERT_TRUE(underWay()) << "no progress line or no row";
    kill(child, SIGTERM);
    const auto signalled = std::chrono::steady_clock::now();
    const CliEnded ended = WaitKeltoCli(folder, child);
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(1));
    ASSERT_TRUE(WIFSIGNALED(ended.status)) << ended.status;
    EXPECT_EQ(WTERMSIG(ended.status), SIGTERM);
    ASSERT_FALSE(ended.out.empty());
    ASSERT_EQ(ended.out.back(), '\n') << "a row cut off";
    std::size_t rows = 0;
    for (std::size_t at = 0; at < ended.out.size(); ++rows) {
        const std::size_t end = ended.out.find('\n', at);
        ASSERT_EQ(ended.out.substr(at, end - at), std::to_string(rows) + "\t1\t0.000\tconstant 0x00") << rows;
        at = end + 1;
    }
    EXPECT_LT(rows, 1u << 30);
}
