// The table of formats. Adding a format: one reader file and one row here.
#include "PieceFormats.h"

#include "PieceReaders.h"

using namespace std::string_view_literals;

const std::vector<PieceFormat>& PieceFormats() {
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
        // Disk images and file systems. A reader of a partition table also yields the partitions.
        {"mbr", "\x55\xaa"sv, 510, ReadMbr},
        {"gpt", "EFI PART\x00\x00\x01\x00"sv, 512, ReadGpt512},
        {"gpt", "EFI PART\x00\x00\x01\x00"sv, 4096, ReadGpt4096},
        {"ext", "\x53\xef"sv, 1080, ReadExt},
        {"fat12", "FAT12   "sv, 54, ReadFat},
        {"fat16", "FAT16   "sv, 54, ReadFat},
        {"fat", "FAT     "sv, 54, ReadFat},
        {"fat32", "FAT32   "sv, 82, ReadFat},
        {"exfat", "EXFAT   "sv, 3, ReadExfat},
        {"ntfs", "NTFS    "sv, 3, ReadNtfs},
        {"xfs", "XFSB"sv, 0, ReadXfs},
        {"btrfs", "_BHRfS_M"sv, 0x10040, ReadBtrfs},
        {"swap", "SWAPSPACE2"sv, 4086, ReadSwap4k},
        {"swap", "SWAPSPACE2"sv, 16374, ReadSwap16k},
        {"swap", "SWAPSPACE2"sv, 65526, ReadSwap64k},
    };
    return kFormats;
}
