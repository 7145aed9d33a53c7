// The Cut on the file systems it meets: the collapse taken on ext4 and xfs, a sparse input on a
// full tmpfs, and a block device as the input. Those that need root (mounts, loop devices) are
// skipped with the reason where the system refuses them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "CutJournal.h"
#include "ExtractFixture.h"
#include "FaultPlan.h"
#include "PrivateMounts.h"

namespace {

using namespace testsupport;

class CutOnFileSystems : public ExtractFixture {
protected:
    ExtractOutcome Cut(const std::string& in, const std::string& out, std::size_t start, std::size_t length) {
        return Run(in, out, kModeCut, std::to_string(start), std::to_string(length), kEndOffset);
    }

    // Cuts on both sides of the block size in `dir`: block multiples collapse (no truncation),
    // the others move the tail in place and truncate.
    void CheckCutsIn(const std::string& dir) {
        const struct {
            std::size_t size;
            std::size_t start;
            std::size_t length;
            bool collapses;
        } cases[] = {
            {1 << 20, 8192, 65536, true},                  // aligned
            {1 << 20, 1000, 65536, true},                  // unaligned start: fix-up, then collapse
            {3 << 20, 409605, 1 << 20, true},
            {1 << 20, 1000, 65535, false},                 // unaligned length
            {1 << 20, (1 << 20) - 65536, 65536, false},    // ends at the file's end: truncation
            {1 << 20, 4095, 4096, true},                   // one block, fix-up of a single byte
        };
        const std::string in = dir + "/in.bin";
        const std::string out = dir + "/out.bin";
        for (const auto& c : cases) {
            original = PatternBytes(c.size, static_cast<unsigned>(c.start));
            WriteBytes(in, original);
            FaultPlan plan;
            Cut(in, out, c.start, c.length);
            EXPECT_EQ(MessageIds(), Ids{118}) << dir << " " << c.start << " " << c.length;
            EXPECT_EQ(ReadBytes(in), WithoutRange(c.start, c.length)) << dir << " " << c.start << " " << c.length;
            EXPECT_EQ(ReadBytes(out), Slice(original, c.start, c.length)) << dir << " " << c.start << " " << c.length;
            EXPECT_EQ(plan.Count(FileStep::Collapse, in), c.collapses ? 1 : 0) << dir << " " << c.start;
            EXPECT_EQ(plan.Count(FileStep::Truncate, in), c.collapses ? 0 : 1) << dir << " " << c.start;
        }
    }
};

TEST_F(CutOnFileSystems, TheCollapseIsTakenOnExt4OrXfsWhereTheTestsRun) {
    struct statfs info;
    ASSERT_EQ(statfs(folder.Path().c_str(), &info), 0);
    if (info.f_type != EXT4_SUPER_MAGIC && info.f_type != XFS_SUPER_MAGIC) {
        GTEST_SKIP() << "the temporary folder is on neither ext4 nor xfs; the image tests cover them as root";
    }
    CheckCutsIn(folder.Path());
}

TEST_F(CutOnFileSystems, TheCollapseIsTakenOnAnExt4Image) {
    const std::string mounted = folder / "ext4";
    RunWithPrivateMounts([&] { return MountImage(mounted, "ext4", 64); }, [&] { CheckCutsIn(mounted); });
}

TEST_F(CutOnFileSystems, TheCollapseIsTakenOnAnXfsImageAndSharedBlocksAreUnsharedBeforeTheMove) {
    // xfs copies the range by sharing its blocks with the output; the move in place then writes
    // over shared blocks, which the reservation unshares first.
    const std::string mounted = folder / "xfs";
    RunWithPrivateMounts([&] { return MountImage(mounted, "xfs", 320); }, [&] { CheckCutsIn(mounted); });
}

TEST_F(CutOnFileSystems, ASparseInputOnAFullTmpfsIsLeftAsItWas) {
    const std::string small = folder / "small";
    RunWithPrivateMounts([&] { return MountTmpfs(small, "4m"); }, [&] {
        // 256 KiB of data, a hole up to 64 MiB less 256 KiB, and 256 KiB of data.
        const std::size_t size = 64u << 20;
        const Bytes head = PatternBytes(256 << 10, 1);
        const Bytes end = PatternBytes(256 << 10, 2);
        original.assign(size, 0);
        std::copy(head.begin(), head.end(), original.begin());
        std::copy(end.begin(), end.end(), original.end() - static_cast<std::ptrdiff_t>(end.size()));
        const std::string in = small + "/in.bin";
        const int fd = open(in.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
        ASSERT_EQ(pwrite(fd, end.data(), end.size(), size - end.size()), static_cast<ssize_t>(end.size()));
        close(fd);
        // Fill the rest of the tmpfs.
        const int filler = open((small + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(filler, 0);
        const Bytes block(65536, 0x5a);
        while (write(filler, block.data(), block.size()) > 0) {}
        close(filler);

        // The holes cannot be reserved: 119 before anything changes.
        const std::string out = folder / "out.bin";
        ExtractOutcome outcome = Cut(in, out, 100, 4096);
        EXPECT_EQ(MessageIds(), Ids{119});
        EXPECT_EQ(outcome.result, ExtractResult::Failed);
        EXPECT_EQ(ReadBytes(in), original);
        EXPECT_EQ(ReadBytes(out), Slice(original, 100, 4096));

        // Where the input's blocks cannot be reserved, the journal's can: the disk is full
        // before the input changes.
        FaultPlan plan;
        plan.Fail(FileStep::Reserve, in, 1, 1, EOPNOTSUPP);
        outcome = Cut(in, out, 100, 4096);
        EXPECT_EQ(MessageIds(), Ids{119});
        EXPECT_EQ(outcome.result, ExtractResult::Failed);
        EXPECT_EQ(outcome.systemError, ENOSPC);
        EXPECT_EQ(ReadBytes(in), original);
        EXPECT_NE(access(CutJournalPath(in).c_str(), F_OK), 0) << "no journal is left behind";
        EXPECT_EQ(ReadBytes(out), Slice(original, 100, 4096));
    });
}

TEST_F(CutOnFileSystems, ABlockDeviceIsCopiedFromButNotCut) {
    original = PatternBytes(1 << 20, 9);
    WriteBytes(folder / "disk.img", original);
    LoopDevice device(folder / "disk.img");
    if (device.Path().empty()) GTEST_SKIP() << "no loop device could be set up here (needs root and /dev/loop*)";

    ExtractOutcome outcome = Cut(device.Path(), folder / "cut.bin", 1000, 5000);
    EXPECT_EQ(MessageIds(), Ids{111});
    EXPECT_EQ(told[0].kind, MessageKind::Failure);
    EXPECT_EQ(told[0].systemError, EINVAL);
    EXPECT_EQ(outcome.result, ExtractResult::Refused);
    EXPECT_FALSE(Exists(folder / "cut.bin")) << "nothing is made before the refusal";
    EXPECT_EQ(ReadBytes(device.Path()), original);

    outcome = Run(device.Path(), folder / "copy.bin", kModeCopy, "1000", "5000", kEndOffset);
    EXPECT_EQ(MessageIds(), Ids{115});
    EXPECT_EQ(ReadBytes(folder / "copy.bin"), Slice(original, 1000, 5000));
}

}  // namespace
