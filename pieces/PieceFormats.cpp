// The table of formats. Adding a format: one reader file and one row here.
#include "PieceFormats.h"

#include "PieceReaders.h"

using namespace std::string_view_literals;

// Ties each anchor to the reader that checks it. A piece's start is the anchor's place less
// anchorOffset: "ustar" found at 1257 makes 1000 the start for ReadTar. A format with several
// signatures has a row for each, as tiff's four rows share ReadTiff, while tar's second row, for
// headers found by their checksum field, has a reader of its own.
const std::vector<PieceFormat>& PieceFormats() {
    // The sv suffix counts an anchor's zero bytes in its length; a plain literal would end at the
    // first one, leaving truetype's anchor empty. Some literals are split because a hex escape
    // takes in every hex digit after it: unsplit, \x7f would run on into the E of ELF. Rows
    // without a fifth value leave plausible null, so test it before calling.
    static const std::vector<PieceFormat> kFormats = {
        {"gzip", "\x1f\x8b\x08"sv, 0, ReadGzip},
        {"bzip2", "BZh"sv, 0, ReadBzip2},
        {"xz", "\xfd" "7zXZ\x00"sv, 0, ReadXz},
        {"zstd", "\x28\xb5\x2f\xfd"sv, 0, ReadZstd},
        {"lz4", "\x04\x22\x4d\x18"sv, 0, ReadLz4},
        {"zip", "PK\x03\x04"sv, 0, ReadZip},
        {"7z", "7z\xbc\xaf\x27\x1c"sv, 0, ReadSevenZip},
        {"tar", "ustar"sv, 257, ReadTar},
        {"cpio", "07070"sv, 0, ReadCpio},
        {"squashfs", "hsqs"sv, 0, ReadSquashfs},
        {"iso9660", "\x01" "CD001\x01"sv, 32768, ReadIso9660},
        {"elf", "\x7f" "ELF"sv, 0, ReadElf},
        {"png", "\x89PNG\r\n\x1a\n"sv, 0, ReadPng},
        {"jpeg", "\xff\xd8\xff"sv, 0, ReadJpeg},
        {"gif", "GIF8"sv, 0, ReadGif},
        {"bmp", "BM"sv, 0, ReadBmp},
        {"pdf", "%PDF-"sv, 0, ReadPdf},
        {"sqlite", "SQLite format 3\x00"sv, 0, ReadSqlite},
        {"riff", "RIFF"sv, 0, ReadRiff},
        {"tar", "\x00 "sv, 154, ReadTarV7, PlausibleTarV7},  // V7 headers: the end of the checksum field
        {"ar", "!<arch>\n"sv, 0, ReadAr},
        {"lzip", "LZIP\x01"sv, 0, ReadLzip},
        {"lzma", "\x5d\x00\x00"sv, 0, ReadLzma, PlausibleLzma},
        {"lzop", "\x89LZO\x00\r\n\x1a\n"sv, 0, ReadLzop},
        {"cab", "MSCF\x00\x00\x00\x00"sv, 0, ReadCab},
        {"uimage", "\x27\x05\x19\x56"sv, 0, ReadUImage},
        {"fdt", "\xd0\x0d\xfe\xed"sv, 0, ReadFdt},
        {"android-boot", "ANDROID!"sv, 0, ReadAndroidBoot},
        {"android-sparse", "\x3a\xff\x26\xed"sv, 0, ReadAndroidSparse},
        {"cramfs", "Compressed ROMFS"sv, 16, ReadCramfs},
        {"romfs", "-rom1fs-"sv, 0, ReadRomfs},
        {"jffs2", "\x85\x19"sv, 0, ReadJffs2, PlausibleJffs2},
        {"jffs2", "\x19\x85"sv, 0, ReadJffs2, PlausibleJffs2},
        {"ubi", "UBI#\x01"sv, 0, ReadUbi},
        {"ubifs", "\x31\x18\x10\x06"sv, 0, ReadUbifs},
        {"truetype", "\x00\x01\x00\x00"sv, 0, ReadSfnt, PlausibleSfnt},
        {"opentype", "OTTO"sv, 0, ReadSfnt, PlausibleSfnt},
        {"ttc", "ttcf"sv, 0, ReadSfnt},
        {"woff", "wOFF"sv, 0, ReadWoff},
        {"woff2", "wOF2"sv, 0, ReadWoff},
        {"ico", "\x00\x00\x01\x00"sv, 0, ReadIco, PlausibleIco},
        {"cur", "\x00\x00\x02\x00"sv, 0, ReadIco, PlausibleIco},
        {"pe", "MZ"sv, 0, ReadPe},
        {"isomedia", "ftyp"sv, 4, ReadIsoMedia},
        {"ogg", "OggS\x00"sv, 0, ReadOgg},
        {"tiff", "II*\x00"sv, 0, ReadTiff},
        {"tiff", "MM\x00*"sv, 0, ReadTiff},
        {"tiff", "II+\x00"sv, 0, ReadTiff},
        {"tiff", "MM\x00+"sv, 0, ReadTiff},
        {"flac", "fLaC"sv, 0, ReadFlac},
        {"wasm", "\x00" "asm\x01\x00\x00\x00"sv, 0, ReadWasm},
    };
    // The table is built on the first call and never changed, so references to its rows stay valid
    // between calls.
    return kFormats;
}
