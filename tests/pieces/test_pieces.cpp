// The recogniser on real files: fixtures made by each format's own tool, placed at odd offsets
// between random bytes, must be reported at exactly the place and length they were put; cut,
// broken or absent ones must not be.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Files.h"
#include "PieceScanner.h"
#include "ScannedPieces.h"
#include "SamplePdf.h"
#include "TestFiles.h"

namespace {

using namespace testsupport;

// Text that compresses, different for each variant, so that no two fixtures hold the same bytes.
std::string SampleText(unsigned variant, int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i) text += "line " + std::to_string(i * 7 + variant) + " of sample " + std::to_string(variant) + "\n";
    return text;
}

void Put(Bytes& to, std::initializer_list<unsigned> bytes) {
    for (const unsigned byte : bytes) to.push_back(static_cast<unsigned char>(byte));
}

// How each format's tool makes a fixture named "piece" from the text files a.txt and b.txt.
struct FormatCase {
    const char* type;
    const char* command;
    const char* description;  // a part of the description the piece must have
};

const FormatCase kFormats[] = {
    {"gzip", "gzip -c a.txt > piece", "original name a.txt, 1 member"},
    {"bzip2", "bzip2 -c a.txt > piece", "block size 900k, 1 stream"},
    {"xz", "xz -c a.txt > piece", "CRC-64, 1 stream"},
    // Blocks that keep their sizes in their headers, chunks stored uncompressed (the gzip), a
    // filter before LZMA2, no check: the walk of the structure that comes before the decoder
    // takes each of them.
    {"xz", "{ cat a.txt; gzip -c b.txt; cat a.txt; } | xz -T2 --block-size=30000 -c > piece", "CRC-64, 1 stream"},
    {"xz", "xz --x86 --lzma2=preset=1 --check=none -c a.txt > piece", "no check, 1 stream"},
    {"zstd", "zstd -q -c a.txt > piece", "1 frame"},
    {"lz4", "lz4 -q -c a.txt > piece", "1 frame"},
    {"zip", "zip -q piece.zip a.txt b.txt && mv piece.zip piece", "2 entries"},
    {"zip", "zip -q -fz piece.zip a.txt b.txt && mv piece.zip piece", "2 entries"},  // zip64 records
    {"zip", "zip -q - a.txt b.txt | cat > piece", "2 entries"},  // streamed: sizes in data descriptors
    {"zip", "cat a.txt | zip -q - - > piece", "1 entry"},        // streamed input: zip64 sizes
    {"7z", "7z a -bd piece.7z a.txt b.txt && mv piece.7z piece", "7z"},
    {"tar", "tar cf piece a.txt b.txt", "2 members"},
    {"tar", "tar --format=ustar -cf piece a.txt b.txt", "2 members"},
    {"tar", "tar --format=v7 -cf piece a.txt b.txt", "tar, v7, 2 members"},
    {"tar", "bsdtar --format v7 -cf piece a.txt b.txt", "tar, v7, 2 members"},
    // A sparse file of 40 data regions: the old-GNU sparse header and extension blocks.
    {"tar", "truncate -s 3M sparse && for i in $(seq 1 40); do printf x$i | dd of=sparse bs=1 seek=$((i * 70000)) "
            "conv=notrunc status=none; done && cat a.txt >> sparse && tar --format=gnu -S -cf piece sparse a.txt",
     "tar, 2 members"},
    {"lzip", "lzip -c a.txt > piece", "lzip, 1 member"},
    {"lzma", "lzma_alone e a.txt piece", "lzma, dictionary 8 MiB, size in the header"},
    {"lzma", "lzma_alone e a.txt piece -eos -d20", "lzma, dictionary 1 MiB, end marker"},
    {"lzma", "xz --format=lzma -c a.txt > piece", "lzma, dictionary 8 MiB, end marker"},
    {"lzop", "lzop -c a.txt > piece", "lzop, 1 stream, 1 block"},
    {"lzop", "lzop -9 --crc32 -c a.txt > piece", "lzop, 1 stream, 1 block"},
    {"cab", "gcab -c piece a.txt b.txt", "cab, 2 files in 1 folder, stored"},
    {"cab", "gcab -c -z piece a.txt b.txt", "cab, 2 files in 1 folder, MSZIP"},
    {"cpio", "printf 'a.txt\\nb.txt\\n' | cpio -o -H newc > piece", "newc, 2 members"},
    {"cpio", "printf 'a.txt\\nb.txt\\n' | cpio -o -H crc > piece", "crc, 2 members"},
    {"squashfs", "mkdir -p tree && cp a.txt b.txt tree && mksquashfs tree piece -quiet -noappend", "squashfs 4.0"},
    {"iso9660", "mkdir -p tree && cp a.txt b.txt tree && xorriso -as mkisofs -V KELTO -J -o piece tree",
     "volume KELTO"},
    // The test program itself, 64-bit, and a 32-bit object file from the assembler.
    {"elf", "cp /proc/$PPID/exe piece", "elf, 64-bit little-endian"},
    {"elf", "printf '.text\\nnop\\n.data\\n.long 7\\n' | as --32 -o piece", "elf, 32-bit little-endian relocatable"},
    {"png", "convert -size 64x48 gradient:red-blue png:piece", "png, 64x48"},
    {"jpeg", "convert -size 64x48 gradient:red-blue jpeg:piece", "jpeg, 64x48, 1 scan"},
    {"jpeg", "convert -size 64x48 gradient:red-blue -interlace Plane jpeg:piece", "jpeg, 64x48"},  // progressive
    {"gif", "convert -size 64x48 gradient:red-blue gif:piece", "gif 89a, 64x48, 1 image"},
    {"gif", "convert -size 64x48 gradient:red-blue gif87:piece", "gif 87a, 64x48, 1 image"},
    {"bmp", "convert -size 64x48 gradient:red-blue bmp:piece", "bmp, 64x48, 24 bits"},
    {"bmp", "convert -size 64x48 gradient:red-blue bmp3:piece", "bmp, 64x48"},
    {"bmp", "convert -size 64x48 gradient:red-blue bmp2:piece", "bmp, 64x48"},  // the 12-byte header
    {"sqlite", "sqlite3 piece 'create table t(a, b); insert into t values (1, 2), (3, 4);'", "sqlite 3, page size 4096, 2 pages"},
    {"riff", "sox -n -r 8000 -c 1 piece.wav synth 0.1 sine 440 && mv piece.wav piece", "riff WAVE"},
    {"riff", "sox -n -r 8000 -b 8 -c 1 piece.wav synth 1001s sine 440 && mv piece.wav piece", "riff WAVE"},  // odd data
    {"uimage", "mkimage -A arm -O linux -T kernel -C none -a 0x8000 -e 0x8000 -n kelto -d a.txt piece",
     "uimage, kernel, uncompressed, name kelto"},
    {"uimage", "mkimage -A arm -O linux -T ramdisk -C none -d b.txt piece", "uimage, ramdisk, uncompressed"},
    {"fdt", "printf '/dts-v1/;\\n/ { model = \"kelto\"; cpus { cpu@0 { reg = <0>; }; }; };\\n' > t.dts && dtc -q -I dts -O dtb -o piece t.dts",
     "fdt, version 17, 3 nodes"},
    {"fdt", "mkimage -f auto -A arm -O linux -T kernel -C none -a 0x8000 -e 0x8000 -d a.txt piece", "fdt, FIT image"},
    {"android-boot", "mkbootimg --kernel a.txt --ramdisk b.txt --header_version 0 -o piece", "version 0, page size 2048"},
    {"android-boot", "mkbootimg --kernel a.txt --ramdisk b.txt --second b.txt --header_version 1 --pagesize 4096 -o piece",
     "version 1, page size 4096"},
    {"android-boot", "mkbootimg --kernel a.txt --ramdisk b.txt --header_version 3 -o piece", "version 3, page size 4096"},
    {"android-sparse", "cat a.txt > raw && truncate -s 1M raw && cat b.txt >> raw && img2simg raw piece",
     "android sparse image, block size 4096"},
    {"cramfs", "mkdir -p tree && cp a.txt b.txt tree && mkfs.cramfs -N little tree piece", "cramfs, little-endian, 3 files"},
    {"cramfs", "mkdir -p tree && cp a.txt b.txt tree && mkfs.cramfs -N big tree piece", "cramfs, big-endian, 3 files"},
    // The tool pads its image to 1 KiB: the piece is what the header's size says.
    {"romfs", "mkdir -p tree && cp a.txt b.txt tree && genromfs -d tree -f image -V kelto && "
     "head -c $((0x$(od -A n -t x1 -j 8 -N 4 image | tr -d ' '))) image > piece", "romfs, volume kelto"},
    {"truetype", "cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf piece", "TrueType font, 20 tables"},
    {"opentype", "cp /usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf piece", "OpenType font, CFF outlines"},
    {"ttc", "/usr/bin/python3 -c 'from fontTools.ttLib import TTFont, TTCollection; c = TTCollection(); "
     "c.fonts = [TTFont(\"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf\"), "
     "TTFont(\"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf\")]; c.save(\"piece\")'",
     "font collection, 2 fonts"},
    {"woff", "cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf font.ttf && sfnt2woff font.ttf && mv font.woff piece",
     "woff, TrueType outlines, 20 tables"},
    {"woff2", "cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf font.ttf && woff2_compress font.ttf && mv font.woff2 piece",
     "woff2, TrueType outlines, 20 tables"},
    {"ico", "convert -size 16x16 gradient:red-blue small.png && convert -size 32x32 gradient:blue-red large.png && "
     "icotool -c -o piece small.png large.png", "icon, 2 images"},
    {"cur", "convert -size 32x32 gradient:red-blue arrow.png && icotool -c --cursor -X 3 -Y 4 -o piece arrow.png",
     "cursor, 1 image"},
    // Every kind of section but the data count's.
    {"wasm", "printf '(module (type (func (param i32 i32) (result i32))) (import \"env\" \"log\" (func $log (param i32))) "
     "(memory (export \"mem\") 1) (global (mut i32) (i32.const 42)) (func $add (export \"add\") (type 0) "
     "(i32.add (local.get 0) (local.get 1))) (func $main (call $log (i32.const 7))) (start $main) "
     "(data (i32.const 16) \"hello kelto\") (table 2 funcref) (elem (i32.const 0) $add $main))' > m.wat && "
     "wat2wasm --debug-names m.wat -o piece", "wasm, 12 sections"},
    // A program with its COFF symbols, the same stripped, a library, and a signed program (its
    // certificate table at the end).
    {"pe", "printf 'int main(void) { return 7; }\\n' > p.c && x86_64-w64-mingw32-gcc -O2 p.c -o p.exe && mv p.exe piece",
     "pe, PE32+ executable, 19 sections, symbols"},
    {"pe", "printf 'int main(void) { return 7; }\\n' > p.c && x86_64-w64-mingw32-gcc -O2 -s p.c -o p.exe && mv p.exe piece",
     "pe, PE32+ executable, 10 sections"},
    {"pe", "printf 'int seven(void) { return 7; }\\n' > p.c && x86_64-w64-mingw32-gcc -shared -s p.c -o p.dll && mv p.dll piece",
     "pe, PE32+ library"},
    {"pe", "printf 'int main(void) { return 7; }\\n' > p.c && x86_64-w64-mingw32-gcc -O2 -s p.c -o p.exe && "
     "openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 30 -subj /CN=kelto && "
     "osslsigncode sign -certs cert.pem -key key.pem -in p.exe -out piece", "pe, PE32+ executable"},
    {"isomedia", "ffmpeg -v error -f lavfi -i testsrc=duration=1:size=64x48:rate=10 -pix_fmt yuv420p p.mp4 && mv p.mp4 piece",
     "iso media, brand isom"},
    {"isomedia", "ffmpeg -v error -f lavfi -i testsrc=duration=1:size=64x48:rate=10 p.mov && mv p.mov piece", "brand qt,"},
    {"isomedia", "ffmpeg -v error -f lavfi -i sine=duration=1 -c:a aac p.m4a && mv p.m4a piece", "brand M4A,"},
    {"isomedia", "ffmpeg -v error -f lavfi -i testsrc=duration=1:size=176x144:rate=10 -c:v mpeg4 p.3gp && mv p.3gp piece",
     "brand 3gp4"},
    {"ogg", "ffmpeg -v error -f lavfi -i sine=duration=1 -c:a libvorbis p.ogg && mv p.ogg piece", "ogg, 1 logical stream"},
    {"ogg", "ffmpeg -v error -f lavfi -i sine=duration=1 -c:a libopus p.opus && mv p.opus piece", "ogg, 1 logical stream"},
    {"ogg", "ffmpeg -v error -f lavfi -i testsrc=duration=1:size=64x48:rate=10 -f lavfi -i sine=duration=1 "
     "-c:v libtheora -c:a libvorbis p.ogv && mv p.ogv piece", "ogg, 2 logical streams"},
    {"tiff", "convert -size 64x48 gradient:red-blue -define tiff:endian=lsb tiff:piece", "tiff, little-endian, 1 directory"},
    {"tiff", "convert -size 64x48 gradient:red-blue -define tiff:endian=msb tiff:piece", "tiff, big-endian, 1 directory"},
    {"tiff", "convert -size 256x256 gradient:red-blue -define tiff:tile-geometry=64x64 tiff:piece", "tiff, little-endian"},
    {"tiff", "convert -size 64x48 gradient:red-blue -size 32x32 gradient:blue-red tiff:piece", "tiff, little-endian, 2 directories"},
    {"tiff", "convert -size 64x48 gradient:red-blue tiff64:piece", "bigtiff, little-endian"},
    {"flac", "sox -n -r 8000 -b 16 -c 2 p.wav synth 2 sine 440 && flac -s p.wav -o piece", "flac, 8000 Hz, 2 channels, 16 bits"},
    // Made through a pipe from raw samples: STREAMINFO's count of samples is 0, not known.
    {"flac", "cat a.txt b.txt | flac -s --stdout --force-raw-format --endian=little --sign=signed --channels=1 --bps=16 "
     "--sample-rate=8000 - | cat > piece", "flac, 8000 Hz, 1 channel"},
    {"jffs2", "mkdir -p tree && cp a.txt b.txt tree && mkfs.jffs2 -l -e 0x4000 -r tree -o piece", "jffs2, little-endian"},
    {"jffs2", "mkdir -p tree && cp a.txt b.txt tree && mkfs.jffs2 -b -e 0x4000 -r tree -o piece", "jffs2, big-endian"},
    {"ubifs", "mkdir -p tree && cp a.txt b.txt tree && mkfs.ubifs -m 2048 -e 126976 -c 100 -r tree -o piece",
     "ubifs, erase block 126976 bytes"},
};

// Makes the fixture of `format` in `folder` and returns its bytes.
Bytes MakeFixture(const TempFolder& folder, const FormatCase& format) {
    WriteBytes(folder / "a.txt", Bytes(0));
    const std::string a = SampleText(1, 4000), b = SampleText(2, 3000);
    WriteBytes(folder / "a.txt", Bytes(a.begin(), a.end()));
    WriteBytes(folder / "b.txt", Bytes(b.begin(), b.end()));
    RunTool(folder, std::string("rm -rf piece tree && ") + format.command);
    return ReadBytes(folder / "piece");
}

// The tools that only some formats' rows use: a row whose tool is missing is left out, and the
// test then ends as skipped with the missing tools named, so that the rows of the tools that are
// there still run.
class MissingToolRows {
public:
    // True when `command` uses a tool that is not installed.
    bool Missing(const char* command) {
        static const std::pair<const char*, const char*> kOptional[] = {
            {"lzip", "lzip"}, {"lzma_alone", "lzma-alone"}, {"lzop", "lzop"}, {"gcab", "gcab"}, {"bsdtar", "libarchive-tools"}};
        for (const auto& [tool, package] : kOptional) {
            if (std::string(command).find(std::string(tool) + " ") == std::string::npos) continue;
            if (std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0) continue;
            m_missing += std::string(m_missing.empty() ? "" : ", ") + tool + " (package " + package + ")";
            return true;
        }
        return false;
    }
    // Why rows were left out, or "".
    std::string Why() const {
        return m_missing.empty() ? "" : "rows left out, not installed: " + m_missing + "; scripts/install-deps installs them";
    }

private:
    std::string m_missing;
};

TEST(Recogniser, EachFormatIsFoundExactlyWhereItWasPlacedBetweenRandomBytes) {
    MissingToolRows missingTools;
    for (const FormatCase& format : kFormats) {
        if (missingTools.Missing(format.command)) continue;
        SCOPED_TRACE(format.command);
        TempFolder folder;
        const Bytes piece = MakeFixture(folder, format);
        ASSERT_GT(piece.size(), 100u);
        // Two copies at odd offsets, the second right at the file's end.
        Bytes file = RandomBytes(4099, 7);
        const LONGLONG first = static_cast<LONGLONG>(file.size());
        Append(file, piece);
        Append(file, RandomBytes(70001, 8));
        const LONGLONG second = static_cast<LONGLONG>(file.size());
        Append(file, piece);
        WriteBytes(folder / "scanned", file);

        const ScanOutcome outcome = Scan(folder / "scanned");
        const LONGLONG length = static_cast<LONGLONG>(piece.size());
        EXPECT_EQ(Listed(outcome), (std::vector<Found>{{first, length, format.type}, {second, length, format.type}}));
        for (const Piece& found : outcome.pieces) {
            EXPECT_NE(found.description.find(format.description), std::string::npos) << found.description;
            EXPECT_NE(found.end, PieceEnd::Unsaid) << "every reader says how it found the end";
        }
    }
    if (!missingTools.Why().empty()) GTEST_SKIP() << missingTools.Why();
}

TEST(Recogniser, AMemberCutShortAtTheFileEndIsNotReported) {
    MissingToolRows missingTools;
    for (const FormatCase& format : kFormats) {
        if (missingTools.Missing(format.command)) continue;
        SCOPED_TRACE(format.command);
        TempFolder folder;
        const Bytes piece = MakeFixture(folder, format);
        for (const std::size_t kept : {piece.size() / 2, piece.size() - 1}) {
            // A tar or cpio without its zero padding, or an image without the padding the
            // tool added, is still whole: only a cut into the piece proper counts here.
            if (kept == piece.size() - 1 && (std::string(format.type) == "tar" || std::string(format.type) == "cpio" ||
                                            std::string(format.type) == "squashfs")) {
                continue;
            }
            Bytes file = RandomBytes(999, 3);
            Append(file, Slice(piece, 0, kept));
            WriteBytes(folder / "scanned", file);
            EXPECT_EQ(Listed(Scan(folder / "scanned")), std::vector<Found>{}) << "kept " << kept << " bytes";
        }
    }
    if (!missingTools.Why().empty()) GTEST_SKIP() << missingTools.Why();
}

// An xz stream cut short with other bytes after it (a package whose copy stopped halfway) is
// refused by the walk of its blocks and chunks, before its decoder runs up to the cut.
TEST(Recogniser, AnXzStreamCutShortBeforeOtherBytesIsRefusedWithoutDecoding) {
    TempFolder folder;
    // Random bytes (stored in uncompressed chunks) around text (in LZMA chunks).
    Bytes content = RandomBytes(150000, 15);
    const std::string text = SampleText(3, 20000);
    Append(content, Bytes(text.begin(), text.end()));
    Append(content, RandomBytes(150000, 16));
    WriteBytes(folder / "a.bin", content);
    RunTool(folder, "xz -0 -c a.bin > piece");
    const Bytes piece = ReadBytes(folder / "piece");
    ASSERT_GT(piece.size(), 300000u);  // several chunks of at most 64 KiB
    Bytes file = RandomBytes(777, 13);
    Append(file, Slice(piece, 0, piece.size() / 2));
    Append(file, RandomBytes(300000, 14));
    WriteBytes(folder / "scanned", file);
    const ScanOutcome outcome = Scan(folder / "scanned");
    EXPECT_EQ(Listed(outcome), std::vector<Found>{});
    for (const FormatWork& work : outcome.work) {
        if (std::string(work.type) == "xz") {
            EXPECT_GT(work.bytesRead, 0);
            EXPECT_EQ(work.bytesDecoded, 0);
        }
    }
}

TEST(Recogniser, AMemberWithABrokenChecksumIsNotReported) {
    // Which byte to break, counted from the piece's start (negative: from its end).
    struct Broken {
        const char* command;
        long offset;
    };
    const Broken cases[] = {
        {"gzip -c a.txt > piece", -8},                            // the trailer's CRC-32
        {"gzip -c a.txt > piece", -1},                            // the trailer's size
        {"gzip -c a.txt > piece", 200},                           // the deflate data
        {"bzip2 -c a.txt > piece", 300},                          // a block's data (its CRC fails)
        {"xz -c a.txt > piece", -9},                              // the footer's CRC-32
        {"xz -c a.txt > piece", 100},                             // the block's data
        {"zstd -q -c a.txt > piece", -2},                         // the content checksum
        {"lz4 -q -c a.txt > piece", 6},                           // the frame descriptor's checksum
        {"lzip -c a.txt > piece", -20},                           // the trailer's CRC-32
        {"lzip -c a.txt > piece", -8},                            // the trailer's member size
        {"lzop -c a.txt > piece", 36},                            // the name (the header's Adler-32 fails)
        {"lzop -c a.txt > piece", 300},                           // the block's data (its Adler-32 fails)
        {"lzop -c --crc32 a.txt > piece", 300},                   // the same with CRC-32s
        {"gcab -c -z piece a.txt", 300},                          // a data block (its checksum fails)
        {"gcab -c piece a.txt", 100},                             // a stored block
        {"7z a -bd piece.7z a.txt && mv piece.7z piece", 9},      // the start header's CRC
        {"7z a -bd piece.7z a.txt && mv piece.7z piece", -3},     // the next header's bytes
        {"tar cf piece a.txt", 150},                              // the header checksum field
        {"tar cf piece a.txt", 10},                               // a name byte under the checksum
        {"tar --format=v7 -cf piece a.txt b.txt", 150},           // a V7 header's checksum field
        {"printf 'a.txt\\n' | cpio -o -H newc > piece", 20},     // a header field that is no hex digit
        {"convert -size 64x48 gradient:red-blue png:piece", 30},  // IHDR's CRC
        {"convert -size 64x48 gradient:red-blue png:piece", -2},  // IEND's CRC
        {"convert -size 64x48 gradient:red-blue png:piece", 50},  // the image data (its chunk's CRC fails)
        {"mkimage -A arm -O linux -T ramdisk -C none -d b.txt piece", 40},   // the name, under the header's CRC
        {"mkimage -A arm -O linux -T ramdisk -C none -d b.txt piece", -10},  // the data, under the data's CRC
        {"mkdir -p tree && cp a.txt tree && mkfs.cramfs tree piece", -100},  // under the image's CRC
        {"mkdir -p tree && cp a.txt tree && genromfs -d tree -f piece", 20},  // under the first 512 bytes' sum
        {"cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf piece", -300},  // a table, under its checksum
        {"cp /usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf piece", 1000},
        {"ffmpeg -v error -f lavfi -i sine=duration=1 -c:a libvorbis p.ogg && mv p.ogg piece", -100},  // a page's CRC
        {"sox -n -r 8000 -b 16 -c 1 p.wav synth 2 sine 440 && flac -s p.wav -o piece", -1000},  // a frame's CRC-16
        {"mkdir -p tree && cp a.txt tree && mkfs.ubifs -m 2048 -e 126976 -c 100 -r tree -o piece", 40},  // under its CRC
    };
    MissingToolRows missingTools;
    for (const Broken& broken : cases) {
        if (missingTools.Missing(broken.command)) continue;
        SCOPED_TRACE(std::string(broken.command) + " byte " + std::to_string(broken.offset));
        TempFolder folder;
        Bytes piece = MakeFixture(folder, FormatCase{"", broken.command, ""});
        const std::size_t at = broken.offset < 0 ? piece.size() - static_cast<std::size_t>(-broken.offset)
                                                 : static_cast<std::size_t>(broken.offset);
        piece[at] ^= 0x5a;
        Bytes file = RandomBytes(1001, 5);
        Append(file, piece);
        Append(file, RandomBytes(1001, 6));
        WriteBytes(folder / "scanned", file);
        EXPECT_EQ(Listed(Scan(folder / "scanned")), std::vector<Found>{});
    }
    if (!missingTools.Why().empty()) GTEST_SKIP() << missingTools.Why();
}

TEST(Recogniser, RandomBytesHoldNoPiece) {
    TempFolder folder;
    for (const unsigned variant : {11u, 12u}) {
        WriteBytes(folder / "random", RandomBytes(24 << 20, variant));
        EXPECT_EQ(Listed(Scan(folder / "random")), std::vector<Found>{}) << "variant " << variant;
    }
}

TEST(Recogniser, MembersWithoutAGapFormOnePieceWithTheirCount) {
    const FormatCase cases[] = {
        {"gzip", "gzip -c a.txt > piece && gzip -c b.txt >> piece && gzip -c a.txt >> piece", "3 members"},
        {"bzip2", "bzip2 -c a.txt > piece && bzip2 -c b.txt >> piece", "2 streams"},
        {"xz", "xz -c a.txt > piece && xz -c b.txt >> piece", "2 streams"},
        {"zstd", "zstd -q -c a.txt > piece && zstd -q -c b.txt >> piece", "2 frames"},
        {"lz4", "lz4 -q -c a.txt > piece && lz4 -q -c b.txt >> piece", "2 frames"},
        {"lzip", "lzip -c a.txt > piece && lzip -c b.txt >> piece", "2 members"},
        {"lzop", "lzop -c a.txt b.txt > piece", "2 streams, 2 blocks"},
    };
    MissingToolRows missingTools;
    for (const FormatCase& format : cases) {
        if (missingTools.Missing(format.command)) continue;
        SCOPED_TRACE(format.command);
        TempFolder folder;
        const Bytes piece = MakeFixture(folder, format);
        Bytes file = RandomBytes(333, 9);
        Append(file, piece);
        Append(file, RandomBytes(333, 10));
        WriteBytes(folder / "scanned", file);
        const ScanOutcome outcome = Scan(folder / "scanned");
        ASSERT_EQ(Listed(outcome), (std::vector<Found>{{333, static_cast<LONGLONG>(piece.size()), format.type}}));
        EXPECT_NE(outcome.pieces[0].description.find(format.description), std::string::npos)
            << outcome.pieces[0].description;
    }
    if (!missingTools.Why().empty()) GTEST_SKIP() << missingTools.Why();
}

TEST(Recogniser, FirmwareImagesListWhatTheyHold) {
    TempFolder folder;
    // A gzip kernel in a uImage; the same kernel and a device tree in a FIT image; the device
    // tree in a version 2 boot image.
    RunTool(folder, "seq 1 20000 > a.txt && gzip -k a.txt && printf '/dts-v1/;\\n/ { model = \"kelto\"; };\\n' > t.dts && "
                    "dtc -q -I dts -O dtb -o t.dtb t.dts && "
                    "mkimage -A arm -O linux -T kernel -C gzip -a 0x8000 -e 0x8000 -d a.txt.gz legacy && "
                    "mkimage -f auto -A arm -O linux -T kernel -C gzip -a 0x8000 -e 0x8000 -d a.txt.gz -b t.dtb fit && "
                    "mkbootimg --kernel a.txt --ramdisk a.txt --dtb t.dtb --header_version 2 -o boot");
    const Bytes gzip = ReadBytes(folder / "a.txt.gz"), dtb = ReadBytes(folder / "t.dtb");
    const Bytes legacy = ReadBytes(folder / "legacy"), fit = ReadBytes(folder / "fit"), boot = ReadBytes(folder / "boot");
    Bytes file = RandomBytes(1234, 4);
    const auto place = [&](const Bytes& image) {
        const LONGLONG at = static_cast<LONGLONG>(file.size());
        Append(file, image);
        Append(file, RandomBytes(333, static_cast<unsigned>(at)));
        return at;
    };
    const LONGLONG legacyAt = place(legacy), fitAt = place(fit), bootAt = place(boot);
    WriteBytes(folder / "scanned", file);

    const auto length = [](const Bytes& bytes) { return static_cast<LONGLONG>(bytes.size()); };
    const LONGLONG fitGzip = fitAt + static_cast<LONGLONG>(Find(fit, gzip)), fitDtb = fitAt + static_cast<LONGLONG>(Find(fit, dtb));
    std::vector<Found> expected = {{legacyAt, length(legacy), "uimage"}, {legacyAt + 64, length(gzip), "gzip"},
                                   {fitAt, length(fit), "fdt"},          {fitGzip, length(gzip), "gzip"},
                                   {fitDtb, length(dtb), "fdt"},         {bootAt, length(boot), "android-boot"},
                                   {bootAt + static_cast<LONGLONG>(Find(boot, dtb)), length(dtb), "fdt"}};
    std::sort(expected.begin(), expected.end(), [](const Found& a, const Found& b) { return a.start < b.start; });
    EXPECT_EQ(Listed(Scan(folder / "scanned")), expected);
}

TEST(Recogniser, AnIconListsItsPngImage) {
    TempFolder folder;
    RunTool(folder, "convert -size 16x16 gradient:red-blue small.png && convert -size 256x256 gradient:blue-red large.png && "
                    "icotool -c -o icon small.png -r large.png");
    const Bytes icon = ReadBytes(folder / "icon"), png = ReadBytes(folder / "large.png");
    Bytes file = RandomBytes(1001, 4);
    Append(file, icon);
    Append(file, RandomBytes(1001, 5));
    WriteBytes(folder / "scanned", file);
    EXPECT_EQ(Listed(Scan(folder / "scanned")),
              (std::vector<Found>{{1001, static_cast<LONGLONG>(icon.size()), "ico"},
                                  {1001 + static_cast<LONGLONG>(Find(icon, png)), static_cast<LONGLONG>(png.size()), "png"}}));
}

// Flash images: a UBI image holding a UBIFS volume, and a JFFS2 image padded to its erase
// block, whose erased space is not part of it.
TEST(Recogniser, FlashImagesEndWhereTheirStructureSays) {
    TempFolder folder;
    RunTool(folder, "mkdir tree && seq 1 30000 > tree/a && mkfs.ubifs -m 2048 -e 126976 -c 100 -r tree -o volume && "
                    "printf '[root]\\nmode=ubi\\nimage=volume\\nvol_id=0\\nvol_type=dynamic\\nvol_name=root\\n' > ubi.ini && "
                    "ubinize -o ubi -m 2048 -p 128KiB ubi.ini && mkfs.jffs2 -l -e 0x4000 -p -r tree -o padded && "
                    "mkfs.jffs2 -l -e 0x4000 -r tree -o unpadded");
    const Bytes ubi = ReadBytes(folder / "ubi"), volume = ReadBytes(folder / "volume");
    const Bytes padded = ReadBytes(folder / "padded"), unpadded = ReadBytes(folder / "unpadded");
    ASSERT_GT(padded.size(), unpadded.size());
    Bytes file = RandomBytes(2001, 4);
    Append(file, ubi);
    const LONGLONG jffs2At = static_cast<LONGLONG>(file.size());
    Append(file, padded);
    Append(file, RandomBytes(2001, 5));
    WriteBytes(folder / "scanned", file);
    EXPECT_EQ(Listed(Scan(folder / "scanned")),
              (std::vector<Found>{{2001, static_cast<LONGLONG>(ubi.size()), "ubi"},
                                  {2001 + static_cast<LONGLONG>(Find(ubi, Slice(volume, 0, 4096))), static_cast<LONGLONG>(volume.size()), "ubifs"},
                                  {jffs2At, static_cast<LONGLONG>(unpadded.size()), "jffs2"}}));
}

// A version 4 boot image, which the packaged maker does not write: its header by hand, with a
// boot signature after the ramdisk.
TEST(Recogniser, BootImageOfVersion4CountsItsSignature) {
    TempFolder folder;
    const LONGLONG kernel = 5000, ramdisk = 4097, signature = 100;
    Bytes image(static_cast<std::size_t>(4096 * (1 + 2 + 2 + 1)), 0);
    std::memcpy(image.data(), "ANDROID!", 8);
    const auto put32 = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) image[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
    };
    put32(8, kernel);
    put32(12, ramdisk);
    put32(20, 1584);  // the header's size
    put32(40, 4);     // its version
    put32(1580, signature);
    for (std::size_t i = 4096; i < image.size(); ++i) image[i] = static_cast<unsigned char>(i * 7);
    Bytes file = RandomBytes(777, 2);
    Append(file, image);
    Append(file, RandomBytes(777, 3));
    WriteBytes(folder / "scanned", file);
    EXPECT_EQ(Listed(Scan(folder / "scanned")), (std::vector<Found>{{777, static_cast<LONGLONG>(image.size()), "android-boot"}}));

    // Without room for its signature's page, it is cut short and not listed.
    WriteBytes(folder / "scanned", Slice(file, 0, 777 + image.size() - 4096));
    EXPECT_EQ(Listed(Scan(folder / "scanned")), std::vector<Found>{});
}

TEST(Recogniser, PiecesStoredInsideOthersAreFoundInTheFileOwnBytes) {
    TempFolder folder;
    // A gzip and an xz stored in a tar; that tar stored uncompressed in a zip.
    RunTool(folder, "seq 1 30000 > a.txt && gzip -k a.txt && xz -k a.txt && tar cf inner.tar a.txt.gz a.txt.xz && "
                "zip -q -0 outer.zip inner.tar");
    const Bytes gzip = ReadBytes(folder / "a.txt.gz"), xz = ReadBytes(folder / "a.txt.xz");
    const Bytes tar = ReadBytes(folder / "inner.tar"), zip = ReadBytes(folder / "outer.zip");
    Bytes file = RandomBytes(12345, 4);
    const LONGLONG zipStart = static_cast<LONGLONG>(file.size());
    Append(file, zip);
    Append(file, RandomBytes(777, 5));
    WriteBytes(folder / "scanned", file);

    const LONGLONG tarStart = zipStart + static_cast<LONGLONG>(Find(zip, tar));
    const LONGLONG gzipStart = tarStart + static_cast<LONGLONG>(Find(tar, gzip));
    const LONGLONG xzStart = tarStart + static_cast<LONGLONG>(Find(tar, xz));
    std::vector<Found> expected = {{zipStart, static_cast<LONGLONG>(zip.size()), "zip"},
                                   {tarStart, static_cast<LONGLONG>(tar.size()), "tar"},
                                   {gzipStart, static_cast<LONGLONG>(gzip.size()), "gzip"},
                                   {xzStart, static_cast<LONGLONG>(xz.size()), "xz"}};
    const ScanOutcome outcome = Scan(folder / "scanned");
    EXPECT_EQ(Listed(outcome), expected);
    const std::vector<Piece> outermost = OutermostPieces(outcome.pieces);
    ASSERT_EQ(outermost.size(), 1u);
    EXPECT_EQ(outermost[0].type, "zip");
}

TEST(Recogniser, ArchivePaddingBelongsToThePieceOnlyWhenItIsAllZero) {
    TempFolder folder;
    RunTool(folder, "head -c 1000 /dev/zero | tr '\\0' x > a.txt && tar cf piece.tar a.txt && "
                "printf 'a.txt\\n' | cpio -o -H newc > piece.cpio");
    struct Case {
        const char* name;
        const char* type;
        std::size_t end;  // where the archive proper ends, before its padding
    };
    // tar: a header, 1000 bytes of data in two blocks, two zero blocks. cpio: the entry (110 +
    // 6 name bytes, padded to 116, data 1000) and the trailer (110 + 11 name bytes, padded to 124).
    const Case cases[] = {{"piece.tar", "tar", 512 + 1024 + 1024}, {"piece.cpio", "cpio", 116 + 1000 + 124}};
    for (const Case& archive : cases) {
        SCOPED_TRACE(archive.name);
        Bytes piece = ReadBytes(folder / archive.name);
        ASSERT_GT(piece.size(), archive.end + 8);
        Bytes file = RandomBytes(2001, 1);
        Append(file, piece);
        WriteBytes(folder / "scanned", file);
        EXPECT_EQ(Listed(Scan(folder / "scanned")), (std::vector<Found>{{2001, static_cast<LONGLONG>(piece.size()), archive.type}}));
        // One byte of the padding that is not zero: the piece ends where the archive proper does.
        file[2001 + archive.end + 3] = 1;
        WriteBytes(folder / "scanned", file);
        EXPECT_EQ(Listed(Scan(folder / "scanned")), (std::vector<Found>{{2001, static_cast<LONGLONG>(archive.end), archive.type}}));
    }
}

// A tar cut short in a member's data, with a whole tar right after it: the cut one is not
// listed, nor any part of it (its later headers are not tried again as archives of their own),
// and the whole one is.
TEST(Recogniser, ATarCutShortIsSkippedWholeAndTheNextArchiveIsStillFound) {
    TempFolder folder;
    RunTool(folder, "mkdir one two && for i in $(seq 1 30); do head -c 1000 /dev/zero | tr '\\0' a > one/$i; done && "
                    "echo two > two/file && tar cf one.tar one && tar cf two.tar two");
    const Bytes one = ReadBytes(folder / "one.tar"), two = ReadBytes(folder / "two.tar");
    // The folder's header, then 1,536 bytes a member: cut 100 bytes into the tenth member's data.
    const std::size_t cut = 512 + 9 * 1536 + 512 + 100;
    Bytes file = RandomBytes(3333, 2);
    Append(file, Slice(one, 0, cut));
    const LONGLONG twoStart = static_cast<LONGLONG>(file.size());
    Append(file, two);
    WriteBytes(folder / "scanned", file);
    EXPECT_EQ(Listed(Scan(folder / "scanned")), (std::vector<Found>{{twoStart, static_cast<LONGLONG>(two.size()), "tar"}}));
}

// Writes `value` as an octal field of `width` bytes (digits, then a NUL) into the tar header
// at `header`, and sets the header's checksum again.
void SetTarField(Bytes& tar, std::size_t header, std::size_t field, std::size_t width, unsigned long long value) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%0*llo", static_cast<int>(width - 1), value);
    std::memcpy(&tar[header + field], digits, width);
    std::memset(&tar[header + 148], ' ', 8);
    unsigned sum = 0;
    for (std::size_t i = 0; i < 512; ++i) sum += tar[header + i];
    std::snprintf(digits, sizeof digits, "%06o", sum);
    std::memcpy(&tar[header + 148], digits, 7);
}

// The tar variants that a walk must follow: a pax "size" record over a ustar size field of 0,
// and V7 headers in a run. A V7 header alone, or one whose numeric field is no number (with a
// checksum that holds), is no archive.
TEST(Recogniser, TarFollowsPaxSizesAndV7HeadersInARun) {
    TempFolder folder;
    RunTool(folder, "seq 1 3000 > a.txt && seq 1 5000 > b.txt && tar --format=pax --mtime=@1.5 -cf pax.tar a.txt && "
                    "tar --format=v7 -cf one.tar a.txt && tar --format=v7 -cf two.tar a.txt b.txt");
    // pax: the extended header at 0, its records at 512, the member's header at 1024. A size
    // record is added to the records and the member's own size field set to 0.
    Bytes pax = ReadBytes(folder / "pax.tar");
    const Bytes text = ReadBytes(folder / "a.txt");
    const std::string rest = " size=" + std::to_string(text.size()) + "\n";
    const std::string record = std::to_string(rest.size() + 2) + rest;  // a length of two digits
    ASSERT_EQ(record.size(), rest.size() + 2);
    const std::size_t recordsSize = static_cast<std::size_t>(std::strtoull(reinterpret_cast<const char*>(&pax[124]), nullptr, 8));
    ASSERT_LT(recordsSize + record.size(), 512u);
    std::memcpy(&pax[512 + recordsSize], record.data(), record.size());
    SetTarField(pax, 0, 124, 12, recordsSize + record.size());
    SetTarField(pax, 1024, 124, 12, 0);
    WriteBytes(folder / "edited.tar", pax);
    RunTool(folder, "tar xOf edited.tar a.txt | cmp - a.txt");  // tar itself takes the pax size

    Bytes badField = ReadBytes(folder / "two.tar");
    badField[136] = '9';  // the mtime's first digit
    SetTarField(badField, 0, 148, 8, 0);  // only to set the checksum again
    struct Case {
        const char* name;
        Bytes tar;
        bool listed;
    };
    const Case cases[] = {
        {"pax size over a size field of 0", pax, true},
        {"two V7 headers", ReadBytes(folder / "two.tar"), true},
        {"one V7 header", ReadBytes(folder / "one.tar"), false},
        {"a V7 mtime that is no number", badField, false},
    };
    for (const Case& tar : cases) {
        SCOPED_TRACE(tar.name);
        Bytes file = RandomBytes(1003, 61);
        Append(file, tar.tar);
        Append(file, RandomBytes(2001, 62));
        WriteBytes(folder / "scanned", file);
        const std::vector<Found> expected =
            tar.listed ? std::vector<Found>{{1003, static_cast<LONGLONG>(tar.tar.size()), "tar"}} : std::vector<Found>{};
        EXPECT_EQ(Listed(Scan(folder / "scanned")), expected);
    }
}

// A zip updated by appending (as wheel tools rewrite a wheel's RECORD): after the first end
// record, a new local entry, then a central directory of the whole archive and its end record.
// The zip is one piece through the last end record; when the new directory does not point at
// the added entry, the zip ends at its first end record.
TEST(Recogniser, AZipUpdatedByAppendingEndsAtItsLastEndRecord) {
    TempFolder folder;
    RunTool(folder, "seq 1 3000 > a.txt && seq 1 4000 > b.txt && zip -q first.zip a.txt b.txt");
    const Bytes first = ReadBytes(folder / "first.zip");
    const std::size_t endRecord = first.size() - 22;
    const auto le32 = [](const Bytes& bytes, std::size_t at) {
        return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24);
    };
    const auto putLe = [](Bytes& to, std::uint64_t value, int width) {
        for (int i = 0; i < width; ++i) to.push_back(static_cast<unsigned char>(value >> (8 * i)));
    };
    const std::size_t directory = le32(first, endRecord + 16), directorySize = le32(first, endRecord + 12);
    const Bytes oldEntries = Slice(first, directory, directorySize);
    for (const bool pointsAtIt : {true, false}) {
        SCOPED_TRACE(pointsAtIt ? "the new directory names the added entry" : "it does not");
        Bytes zip = first;
        const std::size_t added = zip.size();
        const std::string name = "c.txt", data = "appended entry\n";
        Put(zip, {'P', 'K', 3, 4, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        putLe(zip, 0x12345678, 4);  // CRC (not checked)
        putLe(zip, data.size(), 4);
        putLe(zip, data.size(), 4);
        putLe(zip, name.size(), 2);
        putLe(zip, 0, 2);
        zip.insert(zip.end(), name.begin(), name.end());
        zip.insert(zip.end(), data.begin(), data.end());
        Append(zip, Bytes(100, 0));  // what the updating tool left between
        const std::size_t newDirectory = zip.size();
        Append(zip, oldEntries);
        Put(zip, {'P', 'K', 1, 2, 20, 3, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        putLe(zip, 0x12345678, 4);
        putLe(zip, data.size(), 4);
        putLe(zip, data.size(), 4);
        putLe(zip, name.size(), 2);
        putLe(zip, 0, 6);  // extra, comment, disk
        putLe(zip, 0, 6);  // attributes
        putLe(zip, pointsAtIt ? added : 0, 4);
        zip.insert(zip.end(), name.begin(), name.end());
        const std::size_t newDirectorySize = zip.size() - newDirectory;
        Put(zip, {'P', 'K', 5, 6, 0, 0, 0, 0, 3, 0, 3, 0});
        putLe(zip, newDirectorySize, 4);
        putLe(zip, newDirectory, 4);
        putLe(zip, 0, 2);
        if (pointsAtIt) {
            WriteBytes(folder / "updated.zip", zip);
            RunTool(folder, "unzip -p updated.zip c.txt | grep -q 'appended entry'");
        }
        Bytes file = RandomBytes(2003, 71);
        Append(file, zip);
        Append(file, RandomBytes(1001, 72));
        WriteBytes(folder / "scanned", file);
        const ScanOutcome outcome = Scan(folder / "scanned");
        const LONGLONG length = static_cast<LONGLONG>(pointsAtIt ? zip.size() : first.size());
        ASSERT_EQ(Listed(outcome), (std::vector<Found>{{2003, length, "zip"}}));
        EXPECT_EQ(outcome.pieces[0].end, pointsAtIt ? PieceEnd::LastRecord : PieceEnd::EndMarker);
        EXPECT_EQ(outcome.pieces[0].description, pointsAtIt ? "zip, 3 entries, 1 appended update" : "zip, 2 entries");
    }
    // Another zip right after the end record, the same one again: its directory counts from its
    // own start, so the two stay two.
    Bytes file = RandomBytes(2003, 73);
    Append(file, first);
    Append(file, first);
    Append(file, RandomBytes(999, 74));
    WriteBytes(folder / "scanned", file);
    const LONGLONG length = static_cast<LONGLONG>(first.size());
    EXPECT_EQ(Listed(Scan(folder / "scanned")), (std::vector<Found>{{2003, length, "zip"}, {2003 + length, length, "zip"}}));
}

// The tools of a test that are not on this machine ("" when all are), for a skip that says
// which package brings them.
std::string MissingTools(const std::vector<std::pair<const char*, const char*>>& toolsAndPackages) {
    std::string missing;
    for (const auto& [tool, package] : toolsAndPackages) {
        if (std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) != 0) {
            missing += std::string(missing.empty() ? "" : ", ") + tool + " (package " + package + ")";
        }
    }
    return missing.empty() ? "" : "not installed: " + missing + "; scripts/install-deps installs it";
}

// ar archives: GNU's (a long name in its "//" table), BSD's (bsdtar; "#1/LENGTH" names), a static
// library of two objects and a Debian package's layout. Each member is a piece inside the archive
// with its name; a member that is a recognised piece (an object file, an xz) is listed once, as
// that piece, with the member's name in its description. An archive cut inside a member is not
// listed (its members that are pieces of their own still are).
TEST(Recogniser, ArMembersArePiecesInsideTheArchiveWithTheirNames) {
    if (const std::string missing = MissingTools({{"ar", "binutils"}, {"bsdtar", "libarchive-tools"}}); !missing.empty()) {
        GTEST_SKIP() << missing;
    }
    struct Member {
        const char* file;  // the member's file in the folder, and its name
        const char* type;  // as listed
    };
    struct Case {
        const char* command;
        std::vector<Member> members;
    };
    const Case cases[] = {
        {"ar rc piece a.txt a_member_with_a_long_name.txt",
         {{"a.txt", "ar-member"}, {"a_member_with_a_long_name.txt", "ar-member"}}},
        {"bsdtar --format ar -cf piece a.txt a_member_with_a_long_name.txt",
         {{"a.txt", "ar-member"}, {"a_member_with_a_long_name.txt", "ar-member"}}},
        {"printf '.text\\nnop\\n' | as -o x.o && printf '.data\\n.long 5\\n' | as -o y.o && ar rcs piece x.o y.o",
         {{"x.o", "elf"}, {"y.o", "elf"}}},
        {"echo 2.0 > debian-binary && tar cJf control.tar.xz a.txt && tar cJf data.tar.xz a_member_with_a_long_name.txt && "
         "ar rc piece debian-binary control.tar.xz data.tar.xz",
         {{"debian-binary", "ar-member"}, {"control.tar.xz", "xz"}, {"data.tar.xz", "xz"}}},
    };
    for (const Case& archive : cases) {
        SCOPED_TRACE(archive.command);
        TempFolder folder;
        RunTool(folder, "seq 1 999 > a.txt && seq 1 2001 > a_member_with_a_long_name.txt && " + std::string(archive.command));
        const Bytes piece = ReadBytes(folder / "piece");
        Bytes file = RandomBytes(3001, 81);
        Append(file, piece);
        Append(file, RandomBytes(1001, 82));
        WriteBytes(folder / "scanned", file);
        std::vector<Found> expected = {{3001, static_cast<LONGLONG>(piece.size()), "ar"}};
        for (const Member& member : archive.members) {
            const Bytes bytes = ReadBytes(folder / member.file);
            expected.push_back({static_cast<LONGLONG>(3001 + Find(piece, bytes)), static_cast<LONGLONG>(bytes.size()), member.type});
        }
        const ScanOutcome outcome = Scan(folder / "scanned");
        ASSERT_EQ(Listed(outcome), expected);
        EXPECT_EQ(outcome.pieces[0].description, "ar, " + std::to_string(archive.members.size()) + " members");
        EXPECT_EQ(outcome.pieces[0].end, PieceEnd::LastRecord);
        for (std::size_t i = 0; i < archive.members.size(); ++i) {
            const std::string& description = outcome.pieces[i + 1].description;
            const std::string name = std::string("ar member ") + archive.members[i].file;
            EXPECT_EQ(description.substr(description.size() - std::min(description.size(), name.size())), name) << description;
        }
        // Cut inside its last member: not listed; a member that is a piece of its own still is.
        file.resize(3001 + piece.size() - 10);
        WriteBytes(folder / "scanned", file);
        const ScanOutcome cut = Scan(folder / "scanned");
        for (const Piece& found : cut.pieces) EXPECT_NE(found.type, "ar") << found.description;
    }
}

// A member whose recognised piece is shorter than the member (a gzip with bytes after it) is two
// pieces: the member, and the gzip inside it with its own description.
TEST(Recogniser, AnArMemberLongerThanThePieceItHoldsIsListedBesideIt) {
    if (const std::string missing = MissingTools({{"ar", "binutils"}}); !missing.empty()) GTEST_SKIP() << missing;
    TempFolder folder;
    RunTool(folder, "seq 1 999 > a.txt && gzip -n -c a.txt > a.gz && cat a.gz a.txt > tail.bin && ar rc piece tail.bin");
    const Bytes piece = ReadBytes(folder / "piece"), gzip = ReadBytes(folder / "a.gz"), member = ReadBytes(folder / "tail.bin");
    Bytes file = RandomBytes(2222, 97);
    Append(file, piece);
    WriteBytes(folder / "scanned", file);
    const LONGLONG memberStart = static_cast<LONGLONG>(2222 + Find(piece, member));
    const ScanOutcome outcome = Scan(folder / "scanned");
    ASSERT_EQ(Listed(outcome), (std::vector<Found>{{2222, static_cast<LONGLONG>(piece.size()), "ar"},
                                                   {memberStart, static_cast<LONGLONG>(member.size()), "ar-member"},
                                                   {memberStart, static_cast<LONGLONG>(gzip.size()), "gzip"}}));
    EXPECT_EQ(outcome.pieces[1].description, "ar member tail.bin");
    EXPECT_EQ(outcome.pieces[2].description, "gzip, deflate, 1 member");
}

// A cabinet of a set, with reserved areas: the header's reserve and the names of the next
// cabinet and its disk move everything after them, as the offsets say. Written here from gcab's
// cabinet (gcab writes neither).
TEST(Recogniser, ACabinetWithReservedAreasAndANextCabinetIsWhole) {
    if (const std::string missing = MissingTools({{"gcab", "gcab"}}); !missing.empty()) GTEST_SKIP() << missing;
    TempFolder folder;
    RunTool(folder, "seq 1 5000 > a.txt && gcab -c -z plain.cab a.txt");
    const Bytes plain = ReadBytes(folder / "plain.cab");
    const auto putLe = [](Bytes& bytes, std::size_t at, std::uint32_t value, int width) {
        for (int i = 0; i < width; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
    };
    const auto le = [&](std::size_t at, int width) {
        std::uint32_t value = 0;
        for (int i = width - 1; i >= 0; --i) value = value << 8 | plain[at + static_cast<std::size_t>(i)];
        return value;
    };
    ASSERT_EQ(le(30, 2), 0u) << "gcab's cabinet has no flags";
    const std::string names = std::string("next.cab") + '\0' + "disk 2" + '\0';
    Bytes added(4 + 20, 0x5a);  // the reserve sizes (20 header bytes, none for folders and blocks), then the reserve
    putLe(added, 0, 20, 2);
    added[2] = added[3] = 0;
    added.insert(added.end(), names.begin(), names.end());
    Bytes cab = Slice(plain, 0, 36);
    Append(cab, added);
    Append(cab, Slice(plain, 36, plain.size() - 36));
    const std::uint32_t moved = static_cast<std::uint32_t>(added.size());
    putLe(cab, 8, le(8, 4) + moved, 4);       // cbCabinet
    putLe(cab, 16, le(16, 4) + moved, 4);     // the file entries
    putLe(cab, 30, 0x4 | 0x2, 2);            // a reserve, a next cabinet
    putLe(cab, 36 + moved, le(36, 4) + moved, 4);  // the folder's first data block
    Bytes file = RandomBytes(1111, 91);
    Append(file, cab);
    Append(file, RandomBytes(999, 92));
    WriteBytes(folder / "scanned", file);
    const ScanOutcome outcome = Scan(folder / "scanned");
    ASSERT_EQ(Listed(outcome), (std::vector<Found>{{1111, static_cast<LONGLONG>(cab.size()), "cab"}}));
    EXPECT_EQ(outcome.pieces[0].description, "cab, 1 file in 1 folder, MSZIP, 20 reserved bytes, continued in cabinet next.cab");
    // cbCabinet one byte short of the last block's end: not a piece.
    putLe(file, 1111 + 8, le(8, 4) + moved - 1, 4);
    WriteBytes(folder / "scanned", file);
    EXPECT_EQ(Listed(Scan(folder / "scanned")), std::vector<Found>{});
}

// LZMA-alone has no magic: places that look like its header but that no encoder wrote list
// nothing, while the real stream is found. The zero-filled one is what ELF symbol tables hold
// (0x5d 00 00 00 10 02 00 ... 00): it decodes, as two zero bytes.
TEST(Recogniser, LzmaAloneHeadersThatNoEncoderWroteListNothing) {
    if (const std::string missing = MissingTools({{"lzma_alone", "lzma-alone"}}); !missing.empty()) GTEST_SKIP() << missing;
    TempFolder folder;
    RunTool(folder, "seq 1 2000 > a.txt && lzma_alone e a.txt real.lzma");
    const Bytes real = ReadBytes(folder / "real.lzma");
    Bytes zeroFilled = {0x5d, 0, 0, 0, 0x10, 2, 0, 0, 0, 0, 0, 0, 0};
    zeroFilled.resize(64, 0);
    Bytes oddDictionary = real;
    oddDictionary[3] = 0x70;  // 0x00700000: no 2^n, nor 2^n + 2^(n-1)
    Bytes sizeZero = real;
    std::fill(sizeZero.begin() + 5, sizeZero.begin() + 13, 0);
    for (const Bytes& fake : {zeroFilled, oddDictionary, sizeZero}) {
        Bytes file = RandomBytes(777, 95);
        Append(file, fake);
        Append(file, RandomBytes(555, 96));
        const LONGLONG realStart = static_cast<LONGLONG>(file.size());
        Append(file, real);
        WriteBytes(folder / "scanned", file);
        EXPECT_EQ(Listed(Scan(folder / "scanned")), (std::vector<Found>{{realStart, static_cast<LONGLONG>(real.size()), "lzma"}}));
    }
}

// A JPEG whose EXIF block holds a thumbnail: the thumbnail's EOI does not end the photo, and
// the thumbnail is a piece of its own inside it, as is the EXIF block's TIFF structure, which
// ends with the thumbnail that its first directory names.
TEST(Recogniser, AJpegThumbnailIsAPieceInsideThePhoto) {
    TempFolder folder;
    RunTool(folder, "convert -size 320x240 gradient:red-blue jpeg:photo.jpg && "
                    "convert -size 64x48 gradient:green-yellow jpeg:thumb.jpg && "
                    "exiftool -q -overwrite_original '-ThumbnailImage<=thumb.jpg' photo.jpg");
    const Bytes photo = ReadBytes(folder / "photo.jpg"), thumbnail = ReadBytes(folder / "thumb.jpg");
    const std::size_t inside = Find(photo, thumbnail);
    const std::string exif = "Exif";
    const std::size_t tiff = Find(photo, Bytes(exif.begin(), exif.end())) + 6;  // after "Exif\0\0"
    ASSERT_NE(inside, std::string::npos);
    Bytes file = RandomBytes(5003, 21);
    Append(file, photo);
    Append(file, RandomBytes(3001, 22));
    WriteBytes(folder / "scanned", file);
    EXPECT_EQ(Listed(Scan(folder / "scanned")),
              (std::vector<Found>{{5003, static_cast<LONGLONG>(photo.size()), "jpeg"},
                                  {static_cast<LONGLONG>(5003 + tiff), static_cast<LONGLONG>(inside + thumbnail.size() - tiff), "tiff"},
                                  {static_cast<LONGLONG>(5003 + inside), static_cast<LONGLONG>(thumbnail.size()), "jpeg"}}));
}

// ELF in each class and byte order, written here (the assembler makes only this machine's):
// a header, one segment, a section header table after the segment, and an SHT_NOBITS section
// whose size would reach far past the file if it counted. The piece ends with the section table.
TEST(Recogniser, ElfOfEitherClassAndByteOrderEndsAtItsFurthestTable) {
    for (const bool wide : {false, true}) {
        for (const bool little : {false, true}) {
            SCOPED_TRACE(std::string(wide ? "64" : "32") + (little ? " little" : " big"));
            Bytes elf(0x200 + 3 * (wide ? 64 : 40), 0);
            const auto put = [&](std::size_t at, std::uint64_t value, int size) {
                for (int i = 0; i < size; ++i) {
                    elf[at + static_cast<std::size_t>(little ? i : size - 1 - i)] = static_cast<unsigned char>(value >> (8 * i));
                }
            };
            const int word = wide ? 8 : 4;
            const std::size_t headerSize = wide ? 64 : 52, after = 24 + static_cast<std::size_t>(word);
            std::memcpy(elf.data(), "\x7f" "ELF", 4);
            elf[4] = wide ? 2 : 1;
            elf[5] = little ? 1 : 2;
            elf[6] = 1;
            put(16, 2, 2);                                  // an executable
            put(18, 8, 2);                                  // machine
            put(20, 1, 4);                                  // version
            put(after, headerSize, word);                   // program headers right after the header
            put(after + word, 0x200, word);                 // section headers after the segment
            const std::size_t sizes = after + 2 * static_cast<std::size_t>(word) + 4;
            put(sizes, headerSize, 2);
            put(sizes + 2, wide ? 56 : 32, 2);
            put(sizes + 4, 1, 2);
            put(sizes + 6, wide ? 64 : 40, 2);
            put(sizes + 8, 3, 2);
            put(sizes + 10, 1, 2);
            // The one segment: 0x100 bytes at 0x100.
            put(headerSize, 1, 4);
            put(headerSize + (wide ? 8 : 4), 0x100, word);
            put(headerSize + (wide ? 32 : 16), 0x100, word);
            for (std::size_t i = 0x100; i < 0x200; ++i) elf[i] = static_cast<unsigned char>(i * 7);
            // Sections: the null one, one PROGBITS over the segment, one NOBITS of 1 MiB after it.
            const std::size_t entry = wide ? 64 : 40, offsetField = wide ? 24 : 16, sizeField = wide ? 32 : 20;
            put(0x200 + entry + 4, 1, 4);
            put(0x200 + entry + offsetField, 0x100, word);
            put(0x200 + entry + sizeField, 0x100, word);
            put(0x200 + 2 * entry + 4, 8, 4);
            put(0x200 + 2 * entry + offsetField, 0x200, word);
            put(0x200 + 2 * entry + sizeField, 1 << 20, word);

            TempFolder folder;
            Bytes file = RandomBytes(777, 31);
            Append(file, elf);
            Append(file, RandomBytes(1000, 32));
            WriteBytes(folder / "scanned", file);
            EXPECT_EQ(Listed(Scan(folder / "scanned")), (std::vector<Found>{{777, static_cast<LONGLONG>(elf.size()), "elf"}}));
            // A segment that reaches past the file's end: not a piece.
            put(headerSize + (wide ? 32 : 16), 0x10000, word);
            Bytes cut = RandomBytes(777, 31);
            Append(cut, elf);
            WriteBytes(folder / "scanned", cut);
            EXPECT_EQ(Listed(Scan(folder / "scanned")), std::vector<Found>{});
        }
    }
}

// Formats whose length is a field: the field is believed only when the rest of the header agrees.
TEST(Recogniser, ALengthFieldIsBelievedOnlyWhenTheHeaderAgrees) {
    struct Case {
        const char* command;
        std::size_t offset;  // the byte to break
        unsigned char value;
    };
    const Case cases[] = {
        // The page count is stale: the change counter no longer equals version-valid-for.
        {"sqlite3 piece 'create table t(a);'", 95, 0x77},
        {"sqlite3 piece 'create table t(a);'", 21, 65},  // the payload fraction
        // The pixel data's offset moved past where the rows still fit.
        {"convert -size 64x48 gradient:red-blue bmp:piece", 10, 0x90},
        // The RIFF size no longer matches the chunks inside.
        {"sox -n -r 8000 -c 1 piece.wav synth 0.1 sine 440 && mv piece.wav piece", 4, 0x10},
        // ELF's header size field.
        {"printf '.text\\nnop\\n' | as --32 -o piece", 40, 0x40},
    };
    for (const Case& broken : cases) {
        SCOPED_TRACE(std::string(broken.command) + " byte " + std::to_string(broken.offset));
        TempFolder folder;
        Bytes piece = MakeFixture(folder, FormatCase{"", broken.command, ""});
        piece[broken.offset] = broken.value;
        Bytes file = RandomBytes(1001, 5);
        Append(file, piece);
        Append(file, RandomBytes(4099, 6));
        WriteBytes(folder / "scanned", file);
        EXPECT_EQ(Listed(Scan(folder / "scanned")), std::vector<Found>{});
    }
}

// An odd RIFF size is followed by a pad byte, which belongs to the piece when the file holds it.
TEST(Recogniser, ARiffOfOddSizeTakesItsPadByteWhenThere) {
    Bytes riff = {'R', 'I', 'F', 'F', 13, 0, 0, 0, 'T', 'E', 'S', 'T', 'd', 'a', 't', 'a', 1, 0, 0, 0, 0x42};
    TempFolder folder;
    Bytes file = RandomBytes(501, 41);
    Append(file, riff);
    Append(file, RandomBytes(100, 42));
    WriteBytes(folder / "scanned", file);
    EXPECT_EQ(Listed(Scan(folder / "scanned")), (std::vector<Found>{{501, 22, "riff"}}));
    file.resize(501 + riff.size());  // the file ends before the pad byte
    WriteBytes(folder / "scanned", file);
    EXPECT_EQ(Listed(Scan(folder / "scanned")), (std::vector<Found>{{501, 21, "riff"}}));
}

// A PDF ends at the %%EOF after the last startxref that points at one of its cross-reference
// sections, with the end-of-line after it: through an incremental update when the update is
// consistent, at the first %%EOF when the update's startxref points elsewhere; nothing when no
// %%EOF is reached.
TEST(Recogniser, APdfEndsAtTheLastConsistentEndOfFileMark) {
    const SamplePdf whole = MakeSamplePdf(true), broken = MakeSamplePdf(true, true), single = MakeSamplePdf(false);
    struct Case {
        const char* name;
        std::string text;
        std::size_t length;  // 0: not a piece
    };
    const Case cases[] = {
        {"one update", whole.text, whole.text.size()},
        {"no update", single.text, single.text.size()},
        {"update whose startxref is wrong", broken.text, broken.firstEnd},
        {"no end-of-line after %%EOF", single.text.substr(0, single.text.size() - 1), single.text.size() - 1},
        {"cut inside the update", whole.text.substr(0, whole.text.size() - 8), whole.firstEnd},
        {"cut before the first %%EOF", single.text.substr(0, single.text.size() - 3), 0},
        {"startxref pointing at an object", single.text.substr(0, single.text.rfind("startxref")) + "startxref\n15\n%%EOF\n", 0},
    };
    for (const Case& pdf : cases) {
        SCOPED_TRACE(pdf.name);
        TempFolder folder;
        Bytes file = RandomBytes(3001, 51);
        Append(file, ToBytes(pdf.text));
        Append(file, RandomBytes(pdf.length == pdf.text.size() ? 999 : 0, 52));
        WriteBytes(folder / "scanned", file);
        const std::vector<Found> expected =
            pdf.length == 0 ? std::vector<Found>{} : std::vector<Found>{{3001, static_cast<LONGLONG>(pdf.length), "pdf"}};
        EXPECT_EQ(Listed(Scan(folder / "scanned")), expected);
    }
}

// The file is read in windows of 128 KiB; a signature may begin anywhere around their edges.
// Each way of searching (the plain loop, SSSE3, AVX2, AVX-512 where the processor has them) must find
// the same pieces.
// The search looks at an anchor's first four bytes, in groups chosen so that runs of zero and FF
// bytes and text pass rarely; a short anchor ("BM", two bytes) takes any bytes after it. Pieces
// in such data, across the edges of the read windows, are found by every way of searching.
TEST(Recogniser, PiecesAmongZerosFfAndTextAreFoundByEverySearch) {
    TempFolder folder;
    RunTool(folder, "seq 1 3000 > a.txt && gzip -c a.txt > piece.gz && convert -size 5x3 xc:red bmp:piece.bmp");
    const Bytes gzip = ReadBytes(folder / "piece.gz"), bmp = ReadBytes(folder / "piece.bmp");
    const std::string text = SampleText(4, 30000);
    const LONGLONG edge = 1 << 17;
    struct Placed {
        int window, shift;
        bool isBmp;
        int background;  // 0: zeros, 1: FF bytes, 2: text
    };
    const Placed placed[] = {{1, -1, true, 0}, {2, -3, false, 0}, {3, 0, true, 1}, {4, -2, false, 1},
                             {5, 1, true, 2}, {6, -1, false, 2}, {6, 40000, true, 0}};
    std::vector<Found> expected;
    Bytes file;
    for (const Placed& place : placed) {
        const Bytes& piece = place.isBmp ? bmp : gzip;
        const LONGLONG start = place.window * edge + place.shift;
        const std::size_t gap = static_cast<std::size_t>(start) - file.size();
        if (place.background == 2) {
            for (std::size_t i = 0; i < gap; ++i) file.push_back(static_cast<unsigned char>(text[i % text.size()]));
        } else {
            file.resize(file.size() + gap, place.background == 1 ? 0xff : 0x00);
        }
        Append(file, piece);
        expected.push_back({start, static_cast<LONGLONG>(piece.size()), place.isBmp ? "bmp" : "gzip"});
    }
    file.resize(file.size() + 1000, 0x00);
    WriteBytes(folder / "scanned", file);
    for (const ScanInstructions instructions :
         {ScanInstructions::Plain, ScanInstructions::AtMostSsse3, ScanInstructions::AtMostAvx2, ScanInstructions::Best}) {
        SetScanInstructions(instructions);
        EXPECT_EQ(Listed(Scan(folder / "scanned")), expected) << static_cast<int>(instructions);
    }
    SetScanInstructions(ScanInstructions::Best);
}

TEST(Recogniser, SignaturesAcrossTheReadWindowsAreFoundByEverySearch) {
    TempFolder folder;
    RunTool(folder, "seq 1 3000 > a.txt && gzip -c a.txt > piece.gz && tar cf piece.tar a.txt");
    const Bytes gzip = ReadBytes(folder / "piece.gz"), tar = ReadBytes(folder / "piece.tar");
    const LONGLONG edge = 1 << 17;
    std::vector<Found> expected;
    Bytes file;
    // A gzip whose signature begins just before, at and just after the edges of windows 1 to
    // 7, and a tar whose "ustar" (257 bytes into it) does so at the later edges.
    const int shifts[] = {-3, -2, -1, 0, 1, 2, 31};
    for (int window = 1; window <= 7; ++window) {
        const bool useTar = window > 4;
        const Bytes& piece = useTar ? tar : gzip;
        const LONGLONG start = window * edge + shifts[window - 1] - (useTar ? 257 : 0);
        Append(file, RandomBytes(static_cast<std::size_t>(start) - file.size(), static_cast<unsigned>(window)));
        Append(file, piece);
        expected.push_back({start, static_cast<LONGLONG>(piece.size()), useTar ? "tar" : "gzip"});
    }
    Append(file, RandomBytes(100, 99));
    WriteBytes(folder / "scanned", file);
    for (const ScanInstructions instructions :
         {ScanInstructions::Plain, ScanInstructions::AtMostSsse3, ScanInstructions::AtMostAvx2, ScanInstructions::Best}) {
        SetScanInstructions(instructions);
        EXPECT_EQ(Listed(Scan(folder / "scanned")), expected) << static_cast<int>(instructions);
    }
    SetScanInstructions(ScanInstructions::Best);
}

}  // namespace
