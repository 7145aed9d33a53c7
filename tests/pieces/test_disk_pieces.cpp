// The recogniser on disk images and file systems: partition tables made by sfdisk, sgdisk and
// fdisk, file systems made by their own mkfs on image files (no privilege, no loop device),
// placed at odd offsets between random bytes, must be reported at exactly the place and length
// they were put, their partitions and what those hold as pieces inside them; cut or broken ones
// must not be. A test whose tool is missing is skipped and says which (scripts/install-deps
// installs them all).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "Files.h"
#include "PieceScanner.h"
#include "ScannedPieces.h"
#include "TestFiles.h"

namespace {

using namespace testsupport;

// The first of the space-separated `tools` that is not installed, or "".
std::string MissingTool(const std::string& tools) {
    std::size_t from = 0;
    while (from < tools.size()) {
        std::size_t to = tools.find(' ', from);
        if (to == std::string::npos) to = tools.size();
        const std::string tool = tools.substr(from, to - from);
        const std::string check = "PATH=\"$PATH:/usr/sbin:/sbin\" command -v '" + tool + "' >/dev/null 2>&1";
        if (!tool.empty() && std::system(check.c_str()) != 0) return tool;
        from = to + 1;
    }
    return "";
}

// True, and says so, when a tool of a case in a table is missing: the case is left out.
bool LeftOutWithout(const std::string& tools) {
    const std::string missing = MissingTool(tools);
    if (missing.empty()) return false;
    std::printf("left out: %s is not installed (scripts/install-deps installs it)\n", missing.c_str());
    return true;
}

#define SKIP_WITHOUT(tools)                                                                                      \
    do {                                                                                                         \
        const std::string missing = MissingTool(tools);                                                          \
        if (!missing.empty()) GTEST_SKIP() << missing << " is not installed (scripts/install-deps installs it)"; \
    } while (false)

std::string SampleText(unsigned variant, int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i) {
        text += "line " + std::to_string(i * 7 + variant) + " of sample " + std::to_string(variant) + "\n";
    }
    return text;
}

// Makes "piece" in `folder` with `command`, from the text files a.txt and b.txt, also in the
// folder tree/; returns its bytes.
Bytes MakeImage(const TempFolder& folder, const std::string& command) {
    const std::string a = SampleText(1, 4000), b = SampleText(2, 3000);
    WriteBytes(folder / "a.txt", Bytes(a.begin(), a.end()));
    WriteBytes(folder / "b.txt", Bytes(b.begin(), b.end()));
    RunTool(folder, "rm -rf piece tree && mkdir tree && cp a.txt b.txt tree/ && " + command);
    return ReadBytes(folder / "piece");
}

// mkfs.xfs refuses a file system under 300 MB unless it is run by xfstests (TEST_DIR, TEST_DEV
// and QA_CHECK_FS set).
struct FileSystemCase {
    const char* type;
    const char* tools;
    const char* command;
    const char* description;  // a part of the description the piece must have
};

const FileSystemCase kFileSystems[] = {
    {"ext2", "mkfs.ext2", "truncate -s 3M piece && mkfs.ext2 -q -L KELTO -d tree piece",
     "ext2, volume KELTO, 3072 blocks of 1024"},
    {"ext3", "mkfs.ext3", "truncate -s 5M piece && mkfs.ext3 -q -L KELTO -d tree piece", "ext3, volume KELTO"},
    {"ext4", "mkfs.ext4", "truncate -s 5M piece && mkfs.ext4 -q -L KELTO -d tree piece",
     "ext4, volume KELTO, 5120 blocks of 1024, metadata checksums"},
    {"ext4", "mkfs.ext4", "truncate -s 6M piece && mkfs.ext4 -q -b 4096 -O ^metadata_csum -d tree piece",
     "ext4, volume without a name, 1536 blocks of 4096"},
    // A transaction in the journal holds a copy of the superblock's block: no piece of its own.
    {"ext4", "mkfs.ext4 debugfs",
     "truncate -s 5M piece && mkfs.ext4 -q -L KELTO piece && "
     "dd if=piece of=block bs=1024 skip=1 count=1 && printf 'jo\\njw -b 1 block\\njc\\n' > commands && "
     "debugfs -w -f commands piece",
     "ext4, volume KELTO"},
    {"fat12", "mkfs.vfat mcopy",
     "truncate -s 2M piece && mkfs.vfat -F 12 -n KELTO piece && mcopy -i piece a.txt b.txt ::/",
     "fat12, volume KELTO, 4096 sectors of 512"},
    {"fat16", "mkfs.vfat mcopy",
     "truncate -s 16M piece && mkfs.vfat -F 16 -n KELTO piece && mcopy -i piece a.txt b.txt ::/",
     "fat16, volume KELTO, 32768 sectors of 512"},
    {"fat32", "mkfs.vfat mcopy",
     "truncate -s 34M piece && mkfs.vfat -F 32 -s 1 -n KELTO piece && mcopy -i piece a.txt b.txt ::/",
     "fat32, volume KELTO, 69632 sectors of 512"},
    {"exfat", "mkfs.exfat", "truncate -s 4M piece && mkfs.exfat -L KELTO piece", "exfat, 8192 sectors of 512"},
    {"ntfs", "mkntfs", "truncate -s 3M piece && mkntfs -F -q -L KELTO piece", "ntfs, 6144 sectors of 512"},
    {"xfs", "mkfs.xfs", "truncate -s 16M piece && TEST_DIR=1 TEST_DEV=1 QA_CHECK_FS=1 mkfs.xfs -q -L KELTO piece",
     "xfs v5, volume KELTO, 4096 blocks of 4096"},
    {"xfs", "mkfs.xfs",
     "truncate -s 16M piece && TEST_DIR=1 TEST_DEV=1 QA_CHECK_FS=1 mkfs.xfs -q -m crc=0 -b size=1024 piece",
     "xfs v4, volume without a name, 16384 blocks of 1024"},
    {"btrfs", "mkfs.btrfs", "truncate -s 16M piece && mkfs.btrfs -q -M -L KELTO -r tree piece",
     "btrfs, volume KELTO, 1 device"},
    {"swap", "mkswap", "truncate -s 1M piece && mkswap -L KELTO piece", "swap, label KELTO, 256 pages of 4096"},
    {"swap", "mkswap", "truncate -s 1M piece && mkswap -p 16384 piece", "swap, without a label, 64 pages of 16384"},
    {"swap", "mkswap", "truncate -s 2M piece && mkswap -p 65536 piece", "swap, without a label, 32 pages of 65536"},
};

TEST(DiskPieces, EachFileSystemIsFoundExactlyWhereItWasPlacedBetweenRandomBytes) {
    for (const FileSystemCase& format : kFileSystems) {
        SCOPED_TRACE(format.command);
        if (LeftOutWithout(format.tools)) continue;
        TempFolder folder;
        const Bytes piece = MakeImage(folder, format.command);
        ASSERT_GT(piece.size(), 4096u);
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
            EXPECT_EQ(found.end, PieceEnd::Header);
        }
    }
}

TEST(DiskPieces, AFileSystemCutShortIsNotReported) {
    for (const FileSystemCase& format : kFileSystems) {
        SCOPED_TRACE(format.command);
        if (LeftOutWithout(format.tools)) continue;
        TempFolder folder;
        const Bytes piece = MakeImage(folder, format.command);
        for (const std::size_t kept : {piece.size() / 2, piece.size() - 1}) {
            Bytes file = RandomBytes(999, 3);
            Append(file, Slice(piece, 0, kept));
            WriteBytes(folder / "scanned", file);
            EXPECT_EQ(Listed(Scan(folder / "scanned")), std::vector<Found>{}) << "kept " << kept << " bytes";
        }
    }
}

// Which byte to break, counted from the image's start (negative: from its end).
struct Broken {
    const char* what;
    const char* tools;
    const char* command;
    long offset;
};

const char kMbr[] =
    "truncate -s 15482880 piece && printf 'label: dos\\nstart=2048, size=4096, type=83, bootable\\n"
    "start=6144, size=20000, type=5\\nstart=26144, size=4096, type=c\\nstart=8192, size=2048, type=83\\n"
    "start=12288, size=4096, type=82\\n' | sfdisk -q piece";
const char kGpt[] =
    "truncate -s 8M piece && sgdisk -n 1:2048:+2M -t 1:8300 -c 1:'root fs' -n 3:6144:+1M -t 3:ef00 "
    "-c 3:'EFI ☃' piece";
const char kGpt4096[] =
    "truncate -s 8M piece && printf 'g\\nn\\n1\\n256\\n+2M\\nn\\n2\\n\\n+1M\\nt\\n2\\n1\\nx\\nn\\n1\\nroot "
    "fs\\nr\\nw\\n' | "
    "fdisk -b 4096 piece";

TEST(DiskPieces, ABrokenChecksumOrMagicNumberMakesNoPiece) {
    const Broken cases[] = {
        {"ext4 superblock, under its CRC-32C", "mkfs.ext4", "truncate -s 5M piece && mkfs.ext4 -q -L KELTO piece",
         1024 + 0x78},
        {"ext2 inodes count", "mkfs.ext2", "truncate -s 3M piece && mkfs.ext2 -q piece", 1024 + 1},
        {"fat12 media byte in the FAT", "mkfs.vfat", "truncate -s 2M piece && mkfs.vfat -F 12 piece", 512 * 4},
        {"fat16 second FAT", "mkfs.vfat", "truncate -s 16M piece && mkfs.vfat -F 16 piece", 512 * 4 + 512 * 32},
        {"fat32 FSInfo signature", "mkfs.vfat", "truncate -s 34M piece && mkfs.vfat -F 32 -s 1 piece", 512 + 2},
        {"exfat boot region, under its checksum", "mkfs.exfat", "truncate -s 4M piece && mkfs.exfat piece", 700},
        {"ntfs backup boot sector", "mkntfs", "truncate -s 3M piece && mkntfs -F -q piece", -512 + 0x30},
        {"ntfs MFT record", "mkntfs", "truncate -s 3M piece && mkntfs -F -q piece", 4 * 4096},
        {"xfs v5 superblock, under its CRC-32C", "mkfs.xfs",
         "truncate -s 16M piece && TEST_DIR=1 TEST_DEV=1 QA_CHECK_FS=1 mkfs.xfs -q piece", 108},
        {"xfs allocation group header", "mkfs.xfs",
         "truncate -s 16M piece && TEST_DIR=1 TEST_DEV=1 QA_CHECK_FS=1 mkfs.xfs -q piece", 512 + 1},
        {"btrfs superblock, under its CRC-32C", "mkfs.btrfs", "truncate -s 16M piece && mkfs.btrfs -q -M piece",
         0x10000 + 0x12b},
        {"swap version", "mkswap", "truncate -s 1M piece && mkswap piece", 1024},
        {"gpt primary header", "sgdisk", kGpt, 512 + 60},
        {"gpt entry array (a partition's name)", "sgdisk", kGpt, 1024 + 58},
        {"gpt backup header", "sgdisk", kGpt, -512 + 60},
        {"gpt backup entry array", "sgdisk", kGpt, -512 - 32 * 512 + 58},
        {"gpt protective MBR's signature", "sgdisk", kGpt, 510},
        {"gpt (4096-byte sectors) primary header", "fdisk", kGpt4096, 4096 + 60},
        {"mbr second EBR's signature", "sfdisk", kMbr, 10240 * 512 + 510},
        {"mbr logical past its extended partition", "sfdisk", kMbr, 6144 * 512 + 446 + 15},
    };
    std::map<std::string, Bytes> made;  // each image made once
    for (const Broken& broken : cases) {
        SCOPED_TRACE(broken.what);
        if (LeftOutWithout(broken.tools)) continue;
        TempFolder folder;
        if (!made.count(broken.command)) made[broken.command] = MakeImage(folder, broken.command);
        Bytes piece = made[broken.command];
        {
            // Whole, the image is listed: the broken byte is what makes the difference.
            Bytes file = RandomBytes(1001, 5);
            Append(file, piece);
            WriteBytes(folder / "scanned", file);
            const std::vector<Found> whole = Listed(Scan(folder / "scanned"));
            ASSERT_FALSE(whole.empty());
            EXPECT_EQ(whole[0].start, 1001);
            EXPECT_EQ(whole[0].length, static_cast<LONGLONG>(piece.size()));
        }
        const std::size_t at = broken.offset < 0 ? piece.size() - static_cast<std::size_t>(-broken.offset)
                                                 : static_cast<std::size_t>(broken.offset);
        ASSERT_LT(at, piece.size());
        piece[at] ^= 0x5a;
        Bytes file = RandomBytes(1001, 5);
        Append(file, piece);
        Append(file, RandomBytes(1001, 6));
        WriteBytes(folder / "scanned", file);
        EXPECT_EQ(Listed(Scan(folder / "scanned")), std::vector<Found>{});
    }
}

struct Expected {
    LONGLONG start;  // from the disk's start
    LONGLONG length;
    const char* type;
    const char* description;  // a part of the piece's description
};

void ExpectDisk(const TempFolder& folder, const Bytes& disk, const std::vector<Expected>& expected) {
    Bytes file = RandomBytes(5003, 21);
    const LONGLONG start = static_cast<LONGLONG>(file.size());
    Append(file, disk);
    Append(file, RandomBytes(3001, 22));
    WriteBytes(folder / "scanned", file);
    const ScanOutcome outcome = Scan(folder / "scanned");
    std::vector<Found> wanted;
    for (const Expected& piece : expected) wanted.push_back({start + piece.start, piece.length, piece.type});
    ASSERT_EQ(Listed(outcome), wanted);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NE(outcome.pieces[i].description.find(expected[i].description), std::string::npos)
            << outcome.pieces[i].description;
        // Tables, partitions and file systems end where their headers say.
        if (std::string(expected[i].type) != "gzip") {
            EXPECT_EQ(outcome.pieces[i].end, PieceEnd::Header);
        }
    }
    const std::vector<Piece> outermost = OutermostPieces(outcome.pieces);
    ASSERT_EQ(outermost.size(), 1u);
    EXPECT_EQ(outermost[0].type, expected[0].type);
}

// Three primaries, an extended partition with two logicals in it; the image ends where the last
// partition does. The EBRs (each a sector with the MBR's shape) are the disk's own, no pieces.
TEST(DiskPieces, AnMbrDiskHoldsItsPrimariesAndTheExtendedPartitionItsLogicals) {
    SKIP_WITHOUT("sfdisk");
    TempFolder folder;
    const Bytes disk = MakeImage(folder, kMbr);
    ASSERT_EQ(disk.size(), 30240u * 512);
    ExpectDisk(folder, disk,
               {{0, 30240 * 512, "mbr", "3 primary partitions, 2 logical partitions, 30240 sectors of 512"},
                {2048 * 512, 4096 * 512, "partition", "partition 1, Linux (0x83), bootable"},
                {6144 * 512, 20000 * 512, "partition", "partition 2, extended (0x05), 2 logical partitions"},
                {8192 * 512, 2048 * 512, "partition", "partition 5, logical, Linux (0x83)"},
                {12288 * 512, 4096 * 512, "partition", "partition 6, logical, Linux swap (0x82)"},
                {26144 * 512, 4096 * 512, "partition", "partition 3, FAT32 LBA (0x0c)"}});
}

// The disk ends with its backup header; partitions are numbered by their entry, named as the
// table names them.
TEST(DiskPieces, AGptDiskOf512ByteSectorsHoldsItsPartitionsWithTheirNames) {
    SKIP_WITHOUT("sgdisk");
    TempFolder folder;
    const Bytes disk = MakeImage(folder, kGpt);
    ExpectDisk(folder, disk,
               {{0, 8 << 20, "gpt", "2 partitions, 16384 sectors of 512"},
                {2048 * 512, 4096 * 512, "partition", "partition 1, Linux filesystem, name \"root fs\""},
                {6144 * 512, 2048 * 512, "partition", "partition 3, EFI system, name \"EFI ☃\""}});
}

TEST(DiskPieces, AGptWrittenBySfdiskIsFoundToo) {
    SKIP_WITHOUT("sfdisk");
    TempFolder folder;
    const Bytes disk = MakeImage(folder,
                                 "truncate -s 6M piece && printf 'label: gpt\\nstart=2048, size=2048, "
                                 "type=swap, name=\"a swap\"\\nstart=4096, size=4096, type=home\\n' | sfdisk -q piece");
    ExpectDisk(folder, disk,
               {{0, 6 << 20, "gpt", "2 partitions, 12288 sectors of 512"},
                {2048 * 512, 2048 * 512, "partition", "partition 1, Linux swap, name \"a swap\""},
                {4096 * 512, 4096 * 512, "partition", "partition 2, Linux /home"}});
}

TEST(DiskPieces, AGptDiskOf4096ByteSectorsIsFound) {
    SKIP_WITHOUT("fdisk");
    TempFolder folder;
    const Bytes disk = MakeImage(folder, kGpt4096);
    ExpectDisk(folder, disk,
               {{0, 8 << 20, "gpt", "2 partitions, 2048 sectors of 4096"},
                {256 * 4096, 512 * 4096, "partition", "partition 1, Linux filesystem, name \"root fs\""},
                {768 * 4096, 256 * 4096, "partition", "partition 2, EFI system"}});
}

// A disk image whose first partition holds an ext4 that holds a gzip: the disk, the partition,
// the file system (as long as the partition, listed after it) and the gzip, each at its place.
TEST(DiskPieces, APartitionHoldingAnExt4HoldingAGzipListsEveryLevel) {
    SKIP_WITHOUT("sfdisk mkfs.ext4 mkfs.vfat");
    TempFolder folder;
    const Bytes disk =
        MakeImage(folder,
                  "gzip -k tree/a.txt && truncate -s 4M ext4.img && mkfs.ext4 -q -L INNER -d tree ext4.img && "
                  "truncate -s 16M fat.img && mkfs.vfat -F 16 fat.img && "
                  "truncate -s $(( (2048 + 8192 + 32768) * 512 )) piece && "
                  "printf 'label: dos\\nstart=2048, size=8192, type=83\\nstart=10240, size=32768, type=6\\n' | sfdisk "
                  "-q piece && "
                  "dd if=ext4.img of=piece bs=512 seek=2048 conv=notrunc && dd if=fat.img of=piece bs=512 seek=10240 "
                  "conv=notrunc");
    const Bytes gzip = ReadBytes(folder / "tree/a.txt.gz");
    const std::size_t gzipAt = Find(disk, gzip);
    ASSERT_NE(gzipAt, std::string::npos);
    ExpectDisk(folder, disk,
               {{0, 43008 * 512, "mbr", "2 primary partitions"},
                {2048 * 512, 8192 * 512, "partition", "partition 1, Linux (0x83)"},
                {2048 * 512, 8192 * 512, "ext4", "ext4, volume INNER"},
                {static_cast<LONGLONG>(gzipAt), static_cast<LONGLONG>(gzip.size()), "gzip", "original name a.txt"},
                {10240 * 512, 32768 * 512, "partition", "partition 2, FAT16 (0x06)"},
                {10240 * 512, 32768 * 512, "fat16", "fat16"}});
}

// Sectors of random bytes that all end with the boot signature 0x55 0xAA, as an MBR and a FAT
// boot sector do: no table, no file system.
TEST(DiskPieces, RandomSectorsWithTheBootSignatureHoldNoPiece) {
    Bytes file = RandomBytes(8 << 20, 17);
    for (std::size_t at = 510; at + 1 < file.size(); at += 512) {
        file[at] = 0x55;
        file[at + 1] = 0xaa;
    }
    TempFolder folder;
    WriteBytes(folder / "scanned", file);
    EXPECT_EQ(Listed(Scan(folder / "scanned")), std::vector<Found>{});
}

}  // namespace
