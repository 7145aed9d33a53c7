// The recogniser on real files: fixtures made by each format's own tool, placed at odd offsets
// between random bytes, must be reported at exactly the place and length they were put; cut,
// broken or absent ones must not be.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Files.h"
#include "PieceScanner.h"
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

// Runs a shell command in `folder`; the tools come from scripts/install-deps.
void RunTool(const TempFolder& folder, const std::string& command) {
    const std::string line = "cd '" + folder.Path() + "' && { " + command + " ; } >/dev/null 2>&1";
    ASSERT_EQ(std::system(line.c_str()), 0) << "failed (is the tool installed? scripts/install-deps): " << command;
}

ScanOutcome Scan(const std::string& path) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, INVALID_HANDLE_VALUE);
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << path;
    ScanOutcome outcome = ScanFile(file);
    CloseHandle(file);
    EXPECT_EQ(outcome.error, 0);
    return outcome;
}

struct Found {
    LONGLONG start;
    LONGLONG length;
    std::string type;
    bool operator==(const Found& other) const {
        return start == other.start && length == other.length && type == other.type;
    }
};

std::ostream& operator<<(std::ostream& stream, const Found& found) {
    return stream << found.type << " at " << found.start << " length " << found.length;
}

std::vector<Found> Listed(const ScanOutcome& outcome) {
    std::vector<Found> found;
    for (const Piece& piece : outcome.pieces) found.push_back({piece.start, piece.length, piece.type});
    return found;
}

void Append(Bytes& to, const Bytes& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

// Where `inner` lies in `outer` (stored as it is), or npos.
std::size_t Find(const Bytes& outer, const Bytes& inner) {
    const auto at = std::search(outer.begin(), outer.end(), inner.begin(), inner.end());
    return at == outer.end() ? std::string::npos : static_cast<std::size_t>(at - outer.begin());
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

TEST(Recogniser, EachFormatIsFoundExactlyWhereItWasPlacedBetweenRandomBytes) {
    for (const FormatCase& format : kFormats) {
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
        }
    }
}

TEST(Recogniser, AMemberCutShortAtTheFileEndIsNotReported) {
    for (const FormatCase& format : kFormats) {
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
        {"7z a -bd piece.7z a.txt && mv piece.7z piece", 9},      // the start header's CRC
        {"7z a -bd piece.7z a.txt && mv piece.7z piece", -3},     // the next header's bytes
        {"tar cf piece a.txt", 150},                              // the header checksum field
        {"tar cf piece a.txt", 10},                               // a name byte under the checksum
        {"printf 'a.txt\\n' | cpio -o -H newc > piece", 20},     // a header field that is no hex digit
        {"convert -size 64x48 gradient:red-blue png:piece", 30},  // IHDR's CRC
        {"convert -size 64x48 gradient:red-blue png:piece", -2},  // IEND's CRC
        {"convert -size 64x48 gradient:red-blue png:piece", 50},  // the image data (its chunk's CRC fails)
    };
    for (const Broken& broken : cases) {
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
    };
    for (const FormatCase& format : cases) {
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

// A JPEG whose EXIF block holds a thumbnail: the thumbnail's EOI does not end the photo, and
// the thumbnail is a piece of its own inside it.
TEST(Recogniser, AJpegThumbnailIsAPieceInsideThePhoto) {
    TempFolder folder;
    RunTool(folder, "convert -size 320x240 gradient:red-blue jpeg:photo.jpg && "
                    "convert -size 64x48 gradient:green-yellow jpeg:thumb.jpg && "
                    "exiftool -q -overwrite_original '-ThumbnailImage<=thumb.jpg' photo.jpg");
    const Bytes photo = ReadBytes(folder / "photo.jpg"), thumbnail = ReadBytes(folder / "thumb.jpg");
    const std::size_t inside = Find(photo, thumbnail);
    ASSERT_NE(inside, std::string::npos);
    Bytes file = RandomBytes(5003, 21);
    Append(file, photo);
    Append(file, RandomBytes(3001, 22));
    WriteBytes(folder / "scanned", file);
    EXPECT_EQ(Listed(Scan(folder / "scanned")),
              (std::vector<Found>{{5003, static_cast<LONGLONG>(photo.size()), "jpeg"},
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
