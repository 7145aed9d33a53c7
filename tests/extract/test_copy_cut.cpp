// The Proceed command on real files: copy, cut (both ways of moving the tail), and what each
// failure leaves behind.
#include <gtest/gtest.h>

#include <sys/file.h>

#include <fstream>

#include "ExtractFixture.h"
#include "Files.h"
#include "Memory.h"
#include "Resource.h"

namespace {

using namespace testsupport;

class CopyOrCut : public ExtractFixture {
protected:
    // A file of `size` pattern bytes, remembered as `original`.
    std::string MakeInput(std::size_t size, const std::string& name = "in.bin") {
        original = PatternBytes(size, static_cast<unsigned>(size));
        WriteBytes(folder / name, original);
        return folder / name;
    }

    // What a Cut of [start, start + length) leaves in the input file.
    Bytes WithoutRange(std::size_t start, std::size_t length) const {
        Bytes rest = Slice(original, 0, start);
        rest.insert(rest.end(), original.begin() + static_cast<std::ptrdiff_t>(start + length), original.end());
        return rest;
    }

    Bytes original;
};

// Makes the Cut believe that `available` bytes can be committed, or that the query fails.
class FakeMemoryStatus {
public:
    explicit FakeMemoryStatus(ULONGLONG available, bool queryFails = false) {
        s_available = available;
        m_previous = SetMemoryStatusQuery(queryFails ? FailedQuery : Query);
    }
    ~FakeMemoryStatus() { SetMemoryStatusQuery(m_previous); }

private:
    static BOOL Query(MEMORYSTATUSEX* status) {
        status->ullAvailPageFile = s_available;
        return TRUE;
    }
    static BOOL FailedQuery(MEMORYSTATUSEX*) { return FALSE; }
    static inline ULONGLONG s_available = 0;
    MemoryStatusQuery m_previous;
};

// No memory to commit: the tail goes through a temporary file.
class ShortOfMemory : public FakeMemoryStatus {
public:
    explicit ShortOfMemory(bool queryFails = false) : FakeMemoryStatus(0, queryFails) {}
};

TEST_F(CopyOrCut, CopiesAcrossChunkBoundaries) {
    const std::string input = MakeInput(3 * 65535 + 17);
    for (const LONGLONG length : {1LL, 65534LL, 65535LL, 65536LL, 131070LL, 131071LL}) {
        messages.shown.clear();
        Run("in.bin", "out.bin", kModeCopy, "7", std::to_string(length), kEndOffset);
        EXPECT_EQ(MessageIds(), Ids{115}) << length;
        EXPECT_EQ(ReadBytes(folder / "out.bin"), Slice(original, 7, static_cast<std::size_t>(length))) << length;
    }
    EXPECT_EQ(ReadBytes(input), original);
    EXPECT_EQ(messages.shown.back().text, "The range was successfuly copied to file " + folder / "out.bin");
    EXPECT_EQ(dialog.m_strTemp, messages.shown.back().text);  // formatted into the work text
    EXPECT_EQ(messages.shown.back().waitCursorDepth, 1);       // shown before the cursor ends
}

TEST_F(CopyOrCut, ShortensARangeThatRunsPastTheEnd) {
    MakeInput(1000);
    Run("in.bin", "out.bin", kModeCopy, "0", "1009");
    EXPECT_EQ(MessageIds(), (Ids{108, 115}));
    EXPECT_EQ(messages.shown[0].type, 0x30u);
    EXPECT_EQ(ReadBytes(folder / "out.bin"), original);

    MakeInput(50);
    messages.shown.clear();
    Run("in.bin", "out.bin", kModeCopy, "10", "100", kEndOffset);
    EXPECT_EQ(MessageIds(), (Ids{108, 115}));
    EXPECT_EQ(ReadBytes(folder / "out.bin"), Slice(original, 10, 40));

    messages.shown.clear();
    Run("in.bin", "out.bin", kModeCopy, "49", "49");  // the last byte alone: no warning
    EXPECT_EQ(MessageIds(), Ids{115});
    EXPECT_EQ(ReadBytes(folder / "out.bin"), Slice(original, 49, 1));
}

TEST_F(CopyOrCut, StartAtOrBeyondTheEndLeavesBothFilesAsTheyWere) {
    const struct {
        std::size_t size;
        const char* start;
    } cases[] = {{0, "0"}, {0, "5"}, {50, "50"}, {50, "0x7fffffffffffff00"}};
    for (const auto& c : cases) {
        MakeInput(c.size);
        // The output holds what an earlier command put there; a refused request keeps it.
        WriteBytes(folder / "out.bin", PatternBytes(10));
        messages.shown.clear();
        const int begunBefore = waitCursor.begun;
        Run("in.bin", "out.bin", kModeCut, c.start, "1", kEndOffset);
        EXPECT_EQ(MessageIds(), Ids{121}) << c.size << " " << c.start;
        EXPECT_EQ(messages.shown[0].type, 0x30u);
        EXPECT_EQ(ReadBytes(folder / "out.bin"), PatternBytes(10));
        EXPECT_EQ(ReadBytes(folder / "in.bin"), original);
        EXPECT_EQ(waitCursor.begun, begunBefore) << "no wait cursor before the copy starts";
    }
    // An output that did not exist has been created, empty.
    messages.shown.clear();
    Run("in.bin", "new.bin", kModeCopy, "50", "1", kEndOffset);
    EXPECT_EQ(MessageIds(), Ids{121});
    EXPECT_TRUE(Exists(folder / "new.bin"));
    EXPECT_TRUE(ReadBytes(folder / "new.bin").empty());
}

TEST_F(CopyOrCut, CutsTheMiddleTheEndAndTheWholeFileInMemory) {
    const struct {
        std::size_t size;
        std::size_t start;
        std::size_t length;
        const char* end;
        int endKind;
        Ids expected;
    } cases[] = {
        {200000, 70000, 65536, "65536", kEndOffset, {118}},  // middle: the tail moves down
        {200000, 150000, 50000, "199999", kEndAddress, {118}},  // ends at the last byte
        {200000, 150000, 50000, "60000", kEndOffset, {108, 118}},  // shortened to the end
        {1000, 0, 1000, "999", kEndAddress, {118}},  // the whole file
        {1000, 0, 1, "0", kEndAddress, {118}},
    };
    for (const auto& c : cases) {
        MakeInput(c.size);
        messages.shown.clear();
        Run("in.bin", "out.bin", kModeCut, std::to_string(c.start), c.end, c.endKind);
        EXPECT_EQ(MessageIds(), c.expected) << c.start << " " << c.end;
        EXPECT_EQ(ReadBytes(folder / "out.bin"), Slice(original, c.start, c.length)) << c.start;
        EXPECT_EQ(ReadBytes(folder / "in.bin"), WithoutRange(c.start, c.length)) << c.start;
    }
    EXPECT_TRUE(FolderEntries(folder / "tmp").empty());
}

TEST_F(CopyOrCut, CutsThroughATemporaryFileWhenMemoryIsShort) {
    for (const bool queryFails : {false, true}) {
        ShortOfMemory shortOfMemory(queryFails);
        MakeInput(300000);
        messages.shown.clear();
        Run("in.bin", "out.bin", kModeCut, "65535", "131070", kEndOffset);
        EXPECT_EQ(MessageIds(), Ids{118});
        EXPECT_EQ(ReadBytes(folder / "out.bin"), Slice(original, 65535, 131070));
        EXPECT_EQ(ReadBytes(folder / "in.bin"), WithoutRange(65535, 131070));
        EXPECT_TRUE(FolderEntries(folder / "tmp").empty()) << "the temporary file is removed";
    }
}

TEST_F(CopyOrCut, TemporaryFileInTheSystemFolderWhenTmpdirIsNoFolder) {
    ShortOfMemory shortOfMemory;
    setenv("TMPDIR", (folder / "no-such-folder").c_str(), 1);
    const std::size_t before = FolderEntries("/tmp").size();
    MakeInput(5000);
    Run("in.bin", "out.bin", kModeCut, "10", "19");
    EXPECT_EQ(MessageIds(), Ids{118});
    EXPECT_EQ(ReadBytes(folder / "in.bin"), WithoutRange(10, 10));
    EXPECT_LE(FolderEntries("/tmp").size(), before);
}

TEST_F(CopyOrCut, InMemoryTailLongerThanOneTransferIsReadWholeBeforeWriting) {
    MakeInput(1000);
    FileHandles handles;
    handles.input = CreateFileA((folder / "in.bin").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, INVALID_HANDLE_VALUE);
    ASSERT_NE(handles.input, INVALID_HANDLE_VALUE);
    // The range [100, 400) was copied out; the tail of 600 bytes stands at 400.
    ASSERT_TRUE(SetFilePointerEx(handles.input, 400, nullptr, FILE_BEGIN));
    ASSERT_TRUE(MoveTailInMemory(handles, 100, 600, 7));
    FileHandles::Close(handles.input);
    EXPECT_EQ(ReadBytes(folder / "in.bin"), WithoutRange(100, 300));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(CopyOrCut, TailThatCannotBeAllocatedShows114AndLeavesTheInputUnchanged) {
    std::ifstream overcommit("/proc/sys/vm/overcommit_memory");
    int policy = 0;
    overcommit >> policy;
    if (policy == 1) GTEST_SKIP() << "the kernel grants every allocation";
    // A sparse terabyte whose tail the system claims it could hold, but no allocation can.
    WriteBytes(folder / "big.bin", Bytes{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'});
    ASSERT_EQ(truncate((folder / "big.bin").c_str(), 1LL << 40), 0);
    FakeMemoryStatus plenty(~0ULL);
    Run("big.bin", "head.bin", kModeCut, "0", "9");
    EXPECT_EQ(MessageIds(), Ids{114});
    EXPECT_EQ(messages.shown[0].type, 0u);
    EXPECT_EQ(ReadBytes(folder / "head.bin"), (Bytes{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}));
    struct stat info;
    ASSERT_EQ(stat((folder / "big.bin").c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 1LL << 40);
}

TEST_F(CopyOrCut, NoRoomForTheTailLeavesTheInputUnchanged) {
    ShortOfMemory shortOfMemory;
    setenv("TMPDIR", "/proc", 1);  // a folder with no free bytes at all
    MakeInput(5000);
    Run("in.bin", "out.bin", kModeCut, "100", "199");
    EXPECT_EQ(MessageIds(), Ids{119});
    EXPECT_EQ(messages.shown[0].type, 0x30u);
    EXPECT_EQ(ReadBytes(folder / "out.bin"), Slice(original, 100, 100));
    EXPECT_EQ(ReadBytes(folder / "in.bin"), original);
}

TEST_F(CopyOrCut, TemporaryFileThatCannotBeMadeShows120) {
    MakeInput(5000);
    ASSERT_EQ(chmod((folder / "in.bin").c_str(), 0666), 0);
    ASSERT_EQ(chmod((folder / "tmp").c_str(), 0555), 0);
    RunInChild([&] {
        BecomeUnprivileged();
        ShortOfMemory shortOfMemory;
        Run("in.bin", "out.bin", kModeCut, "100", "199");
        EXPECT_EQ(MessageIds(), Ids{120});
        EXPECT_EQ(messages.shown[0].type, 0u);
        EXPECT_EQ(ReadBytes(folder / "in.bin"), original);
        EXPECT_EQ(ReadBytes(folder / "out.bin"), Slice(original, 100, 100));
    });
}

TEST_F(CopyOrCut, FullDiskShows116AndACutLeavesTheInputUnchanged) {
    MakeInput(200000);
    for (const int mode : {kModeCopy, kModeCut}) {
        messages.shown.clear();
        Run("in.bin", "/dev/full", mode, "0", "70000", kEndOffset);
        EXPECT_EQ(MessageIds(), Ids{116});
        EXPECT_EQ(messages.shown[0].type, 0x10u);
        EXPECT_EQ(messages.shown[0].text,
                  "Failed to operate with output file. The file maybe corrupted.\n"
                  "If it is located on network, there could be not enough space on target machine.");
        EXPECT_EQ(ReadBytes(folder / "in.bin"), original);
    }
}

TEST_F(CopyOrCut, ReadOnlyInputCopiesButCannotBeCut) {
    MakeInput(3000);
    ASSERT_EQ(chmod((folder / "in.bin").c_str(), 0444), 0);
    RunInChild([&] {
        BecomeUnprivileged();
        Run("in.bin", "out.bin", kModeCopy, "5", "14");
        EXPECT_EQ(MessageIds(), Ids{115});
        EXPECT_EQ(ReadBytes(folder / "out.bin"), Slice(original, 5, 10));
        messages.shown.clear();
        Run(folder / "in.bin", folder / "out2.bin", kModeCut, "5", "14");
        EXPECT_EQ(MessageIds(), Ids{111});
        EXPECT_EQ(messages.shown[0].type, 0x10u);
        EXPECT_FALSE(Exists(folder / "out2.bin"));
    });
    EXPECT_EQ(ReadBytes(folder / "in.bin"), original);
}

TEST_F(CopyOrCut, TheInputUnderAnotherNameIsRefusedWith112AndLeftWhole) {
    MakeInput(4000);
    ASSERT_EQ(link("in.bin", "hard.bin"), 0);
    ASSERT_EQ(symlink("in.bin", "soft.bin"), 0);
    for (const std::string& output : {folder / "in.bin", std::string("hard.bin"), std::string("soft.bin"),
                                     std::string("./in.bin")}) {
        for (const int mode : {kModeCopy, kModeCut}) {
            messages.shown.clear();
            Run("in.bin", output, mode, "0", "99");
            EXPECT_EQ(MessageIds(), Ids{112}) << output;
            EXPECT_EQ(ReadBytes(folder / "in.bin"), original) << output;
        }
    }
}

TEST_F(CopyOrCut, InputsThatCannotBeOpenedShow111AndMakeNoOutput) {
    ASSERT_EQ(mkdir("folder", 0755), 0);
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    for (const std::string input : {"missing.bin", "folder", "fifo"}) {
        messages.shown.clear();
        Run(input, "out.bin", kModeCopy, "0", "1");
        EXPECT_EQ(MessageIds(), Ids{111}) << input;
        EXPECT_FALSE(Exists(folder / "out.bin"));
    }

    MakeInput(100);
    const int other = open("in.bin", O_RDONLY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX), 0);  // another program holds it
    messages.shown.clear();
    Run("in.bin", "out.bin", kModeCut, "0", "1");
    EXPECT_EQ(MessageIds(), Ids{111});
    close(other);

    messages.shown.clear();
    Run("in.bin", "no-such-folder/out.bin", kModeCopy, "0", "1");
    EXPECT_EQ(MessageIds(), Ids{112});  // the output cannot be made
    messages.shown.clear();
    Run("in.bin", "folder", kModeCopy, "0", "1");
    EXPECT_EQ(MessageIds(), Ids{112});
    EXPECT_EQ(ReadBytes(folder / "in.bin"), original);
}

TEST_F(CopyOrCut, CopyBytesNeverWritesBytesThatWereNotRead) {
    // A source that ends early, as when another program shortens the input during a copy.
    MakeInput(70000);
    const HANDLE source = CreateFileA((folder / "in.bin").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, INVALID_HANDLE_VALUE);
    const HANDLE destination = CreateFileA((folder / "out.bin").c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                           nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, INVALID_HANDLE_VALUE);
    ASSERT_NE(source, INVALID_HANDLE_VALUE);
    ASSERT_NE(destination, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(CopyBytes(source, destination, 131070, kCopyChunkSize));
    CloseHandle(source);
    CloseHandle(destination);
    EXPECT_EQ(MessageIds(), Ids{113});
    EXPECT_EQ(ReadBytes(folder / "out.bin"), Slice(original, 0, 65535));

    // A source that cannot be read at all.
    messages.shown.clear();
    const HANDLE writeOnly = CreateFileA((folder / "in.bin").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, INVALID_HANDLE_VALUE);
    const HANDLE sink = CreateFileA("/dev/null", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                    INVALID_HANDLE_VALUE);
    ASSERT_NE(writeOnly, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(CopyBytes(writeOnly, sink, 10, kCopyChunkSize));
    CloseHandle(writeOnly);
    CloseHandle(sink);
    EXPECT_EQ(MessageIds(), Ids{113});
    EXPECT_EQ(messages.shown[0].type, 0x10u);
}

// Under a file size limit, writes that reach beyond it fail: a real write failure at a chosen
// place. The input is 1000 bytes, the range [100, 200), the tail 800 bytes.
class CutUnderSizeLimit : public CopyOrCut {};

TEST_F(CutUnderSizeLimit, FailureWhileTheTailGoesOutKeepsTheInputAndRemovesTheTemporaryFile) {
    MakeInput(1000);
    RunInChild([&] {
        ShortOfMemory shortOfMemory;
        LimitFileSize(500);  // the range fits, the tail does not fit the temporary file
        Run("in.bin", "out.bin", kModeCut, "100", "199");
        EXPECT_EQ(MessageIds(), Ids{116});
    });
    EXPECT_EQ(ReadBytes(folder / "out.bin"), Slice(original, 100, 100));
    EXPECT_EQ(ReadBytes(folder / "in.bin"), original);
    EXPECT_TRUE(FolderEntries(folder / "tmp").empty());
}

TEST_F(CutUnderSizeLimit, FailureWhileTheTailComesBackKeepsItAndSaysWhere) {
    MakeInput(1000);
    RunInChild([&] {
        ShortOfMemory shortOfMemory;
        LimitFileSize(850);  // the temporary file takes the 800 bytes; the input cannot reach 900
        Run("in.bin", "out.bin", kModeCut, "100", "199");
        EXPECT_EQ(MessageIds(), (Ids{116, 0}));
    });
    const std::vector<std::string> kept = FolderEntries(folder / "tmp");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].rfind("kel", 0), 0u);
    EXPECT_EQ(ReadBytes(folder / ("tmp/" + kept[0])), Slice(original, 200, 800));
    EXPECT_EQ(ReadBytes(folder / "in.bin").size(), 1000u) << "the input is not truncated";
}

TEST_F(CutUnderSizeLimit, FailureWhileTheTailIsWrittenBackFromMemoryKeepsItInAFile) {
    MakeInput(1000);
    RunInChild([&] {
        LimitFileSize(850);
        Run("in.bin", "out.bin", kModeCut, "100", "199");
        EXPECT_EQ(MessageIds(), (Ids{113, 0}));
        ASSERT_EQ(messages.shown.size(), 2u);
        const std::vector<std::string> kept = FolderEntries(folder / "tmp");
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(messages.shown[1].text, "The bytes that followed the range are kept in the file " +
                                              folder / "tmp/" + kept[0] +
                                              "\nWrite them back at the start address to restore the input file.");
    });
    const std::vector<std::string> kept = FolderEntries(folder / "tmp");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(ReadBytes(folder / ("tmp/" + kept[0])), Slice(original, 200, 800));
}

TEST_F(CopyOrCut, EveryHandleIsClosedAndTheWaitCursorEndsOnEveryWayOut) {
    MakeInput(100000);
    const int descriptorsBefore = OpenDescriptorCount();
    Run("in.bin", "out.bin", kModeCut, "10", "20");     // success
    Run("in.bin", "/dev/full", kModeCopy, "0", "99999");  // failure inside the copy
    Run("in.bin", "out.bin", kModeCut, "999999", "1", kEndOffset);  // refused after opening
    {
        ShortOfMemory shortOfMemory;
        Run("in.bin", "out.bin", kModeCut, "0", "9");   // through the temporary file
    }
    EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore);
    EXPECT_EQ(waitCursor.depth, 0);
    EXPECT_EQ(waitCursor.begun, 3);
}

}  // namespace
