// File operations: exclusive opens, new files and their modes, who else may write a file, refused
// file kinds, reads, seeks and sizes, free space.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>

#include "FileRanges.h"
#include "Files.h"
#include "TestFiles.h"

namespace {

using namespace testsupport;

// Share mode 0 asks for sole use of the file. The caller owns a returned handle and must close it,
// because a later exclusive open of the same file is refused while it stays open.
HANDLE OpenExclusive(const std::string& path, DWORD access, DWORD disposition) {
    return CreateFileA(path.c_str(), access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                       INVALID_HANDLE_VALUE);
}

// Sole use belongs to the file and not to its path, so a hard link, a symbolic link and a path
// through "sub/.." must all meet the same refusal. CREATE_ALWAYS would empty the file, so the
// emptying may happen only once sole use has been gained; a refused open leaves all 5000 bytes.
TEST(CreateFileA, ExclusiveOpenRefusesTheSameFileUnderEveryNameAndTruncatesNothing) {
    TempFolder folder;
    const Bytes original = PatternBytes(5000);
    WriteBytes(folder / "in.bin", original);
    ASSERT_EQ(link((folder / "in.bin").c_str(), (folder / "hard.bin").c_str()), 0);
    ASSERT_EQ(symlink("in.bin", (folder / "soft.bin").c_str()), 0);
    ASSERT_EQ(mkdir((folder / "sub").c_str(), 0755), 0);

    const HANDLE input = OpenExclusive(folder / "in.bin", GENERIC_READ, OPEN_EXISTING);
    ASSERT_NE(input, INVALID_HANDLE_VALUE);
    for (const char* name : {"in.bin", "hard.bin", "soft.bin", "sub/../in.bin"}) {
        const HANDLE second = OpenExclusive(folder / name, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
        EXPECT_EQ(second, INVALID_HANDLE_VALUE) << name;
        // A handle opened against expectation would itself hold the file and falsify the result
        // for the names that follow.
        if (second != INVALID_HANDLE_VALUE) CloseHandle(second);
    }
    CloseHandle(input);
    EXPECT_EQ(ReadBytes(folder / "in.bin"), original);

    // Once closed, the file opens again, and CREATE_ALWAYS empties it.
    const HANDLE again = OpenExclusive(folder / "hard.bin", GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(again, INVALID_HANDLE_VALUE);
    CloseHandle(again);
    // The file was emptied through "hard.bin" and is read through "in.bin": both names lead to the
    // same content.
    EXPECT_TRUE(ReadBytes(folder / "in.bin").empty());
}

// A flock belongs to one open of the file, not to the process, so this second descriptor conflicts
// with OpenExclusive just as another program's would. The exclusive open therefore has to respect
// flock locks.
TEST(CreateFileA, AFileLockedByAnotherOpenerIsRefused) {
    TempFolder folder;
    WriteBytes(folder / "in.bin", PatternBytes(100));
    const int other = open((folder / "in.bin").c_str(), O_RDONLY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX), 0);
    EXPECT_EQ(OpenExclusive(folder / "in.bin", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(OpenExclusive(folder / "in.bin", GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    close(other);
    // The refused CREATE_ALWAYS must have left the content alone, so the full 100 bytes are still
    // there.
    EXPECT_EQ(ReadBytes(folder / "in.bin").size(), 100u);
}

// A plain open of a fifo for reading waits until a writer comes. None ever does here, so an open
// that blocked would hang the test instead of failing it.
TEST(CreateFileA, DirectoriesFifosAndSocketsAreRefusedWithoutBlocking) {
    TempFolder folder;
    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
    const int server = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zeroed and at most one byte less than its size is copied, so the path always
    // ends in a zero.
    std::strncpy(address.sun_path, (folder / "socket").c_str(), sizeof address.sun_path - 1);
    // Binding is what makes the socket's entry in the folder; the socket need not listen for its
    // name to be there.
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    // The empty name stands for the folder itself, which covers the directory case.
    for (const char* name : {"", "fifo", "socket"}) {
        const std::string path = *name == '\0' ? folder.Path() : folder / name;
        EXPECT_EQ(OpenExclusive(path, GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE) << path;
        EXPECT_EQ(OpenExclusive(path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS), INVALID_HANDLE_VALUE) << path;
    }
    close(server);
    EXPECT_EQ(OpenExclusive(folder / "missing", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(Exists(folder / "missing"));
}

// Refusing special files must not extend to character devices. /dev/full accepts the open and
// fails each write with ENOSPC, which shows that WriteFileAt returns 0 for a write that moved
// nothing and leaves the cause in errno.
TEST(CreateFileA, CharacterDevicesOpenAsOutput) {
    const HANDLE full = OpenExclusive("/dev/full", GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(full, INVALID_HANDLE_VALUE);
    char byte = 'x';
    EXPECT_EQ(WriteFileAt(full, &byte, 1, 0), 0);
    EXPECT_EQ(errno, ENOSPC);
    CloseHandle(full);
}

TEST(CreateNewFile, MakesAFreeNameWithTheGivenBitsLessTheUmaskAndLocksIt) {
    TempFolder folder;
    // The mask 022 takes away write permission for group and others: 0666 becomes 0644, while 0640
    // has neither bit and stays as it is.
    const UmaskScope mask(022);
    const struct {
        unsigned permissions;
        int expected;
    } cases[] = {{0600, 0600}, {0640, 0640}, {0644, 0644}, {0666, 0644}, {0400, 0400}};
    for (const auto& c : cases) {
        const std::string path = folder / ("new-" + std::to_string(c.permissions));
        const HANDLE file = CreateNewFile(path.c_str(), 0, c.permissions);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << c.permissions;
        EXPECT_EQ(PermissionsOf(path), c.expected) << c.permissions;
        EXPECT_EQ(OpenExclusive(path, GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE) << "share mode 0 locks it";
        // This holds for mode 0400 too: permission bits are checked when a file is opened, and the
        // handle that created it already has write access.
        EXPECT_EQ(WriteFileAt(file, "abc", 3, 0), 3) << "open for writing";
        CloseHandle(file);
    }
}

// Creation must fail on any existing entry, including a symbolic link whose target is missing.
// Following "dangling" would create "target", which is why its absence is checked at the end.
TEST(CreateNewFile, ATakenNameIsNeitherOpenedNorFollowedNorEmptied) {
    TempFolder folder;
    WriteBytes(folder / "taken", PatternBytes(10));
    ASSERT_EQ(symlink("target", (folder / "dangling").c_str()), 0);
    ASSERT_EQ(symlink("taken", (folder / "link").c_str()), 0);
    ASSERT_EQ(mkdir((folder / "sub").c_str(), 0700), 0);
    for (const char* name : {"taken", "dangling", "link", "sub"}) {
        // Cleared so that EEXIST left by the previous name cannot satisfy the check for this one.
        errno = 0;
        EXPECT_EQ(CreateNewFile((folder / name).c_str(), 0, 0600), INVALID_HANDLE_VALUE) << name;
        EXPECT_EQ(errno, EEXIST) << name;
    }
    EXPECT_FALSE(Exists(folder / "target")) << "the link was followed";
    EXPECT_EQ(ReadBytes(folder / "taken"), PatternBytes(10));
}

TEST(CreateNewFile, InAnOpenFolderTheFileLandsThereWhateverItsPathNamesNow) {
    TempFolder folder;
    ASSERT_EQ(mkdir((folder / "pieces").c_str(), 0700), 0);
    // The descriptor stays bound to this folder through the rename below, whatever the path
    // "pieces" comes to mean.
    const int pieces = open((folder / "pieces").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(pieces, 0);
    // The folder's name is given to another folder meanwhile.
    ASSERT_EQ(rename((folder / "pieces").c_str(), (folder / "moved").c_str()), 0);
    ASSERT_EQ(mkdir((folder / "pieces").c_str(), 0777), 0);
    const HANDLE file = CreateNewFileIn(pieces, "001.bin", 0, 0600);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    EXPECT_TRUE(Exists(folder / "moved/001.bin"));
    EXPECT_TRUE(FolderEntries(folder / "pieces").empty());
    // The new "pieces" is empty, so this refusal shows that the check for a taken name also looks
    // in the folder behind the descriptor.
    EXPECT_EQ(CreateNewFileIn(pieces, "001.bin", 0, 0600), INVALID_HANDLE_VALUE);
    EXPECT_EQ(errno, EEXIST);
    close(pieces);
}

// The write bits for group (020) and others (002) decide: 0620 has the first and gives true, 0644
// has neither and gives false. Read and execute bits do not count, nor does the set-group-ID bit
// in 02600.
TEST(OtherUsersMayTakeFrom, AFileOfAnotherUserOrThatGroupOrOthersMayWrite) {
    TempFolder folder;
    const struct {
        mode_t mode;
        bool others;
    } cases[] = {{0600, false}, {0644, false}, {0400, false}, {0700, false}, {0620, true},
                 {0602, true},  {0666, true},  {0660, true},  {02600, false}};
    for (const auto& c : cases) {
        const std::string path = folder / "file";
        WriteBytes(path, PatternBytes(3));
        // The mode is set by chmod because the umask does not apply to it, so the file has exactly
        // the bits in the table.
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, INVALID_HANDLE_VALUE);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        EXPECT_EQ(OtherUsersMayTakeFrom(file), c.others) << std::oct << c.mode;
        CloseHandle(file);
    }
}

// Mode 0600 gives group and others nothing, so a true answer can come only from the owner being a
// different user.
TEST(OtherUsersMayTakeFrom, AFileOwnedByAnotherUserEvenWhenOnlyItsOwnerMayWriteIt) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root (CI runs as root)";
    TempFolder folder;
    const std::string path = folder / "file";
    WriteBytes(path, PatternBytes(3));
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, INVALID_HANDLE_VALUE);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(OtherUsersMayTakeFrom(file));
    CloseHandle(file);
}

TEST(ReadWriteSeek, TransferAndReportTheCountsThatMoved) {
    TempFolder folder;
    const Bytes bytes = PatternBytes(300);
    WriteBytes(folder / "data.bin", bytes);
    const HANDLE file = OpenExclusive(folder / "data.bin", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);

    LONGLONG size = 0;
    ASSERT_TRUE(GetFileSizeEx(file, &size));
    EXPECT_EQ(size, 300);

    LONGLONG position = 0;
    // From 250 in a file of 300 bytes only 50 remain, so the read of 100 below succeeds with a
    // count of 50. A short count marks the end of the file, not an error.
    ASSERT_TRUE(SetFilePointerEx(file, 250, &position, FILE_BEGIN));
    EXPECT_EQ(position, 250);
    unsigned char buffer[100];
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(file, buffer, 100, &read, nullptr));  // the end of the file comes first
    EXPECT_EQ(read, 50u);
    EXPECT_EQ(Bytes(buffer, buffer + 50), Slice(bytes, 250, 50));

    ASSERT_TRUE(TruncateFile(file, 100));
    ASSERT_TRUE(GetFileSizeEx(file, &size));
    EXPECT_EQ(size, 100);
    EXPECT_FALSE(SetFilePointerEx(file, -1, nullptr, FILE_BEGIN));
    CloseHandle(file);

    const HANDLE writeOnly = CreateFileA((folder / "data.bin").c_str(), GENERIC_WRITE, 0, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, INVALID_HANDLE_VALUE);
    ASSERT_NE(writeOnly, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(ReadFile(writeOnly, buffer, 10, &read, nullptr));
    // The count still held 50 from the earlier read, so 0 here shows that a failed read resets it.
    EXPECT_EQ(read, 0u);
    CloseHandle(writeOnly);
}

TEST(FreeSpace, ReportsWhatTheFolderHoldsAndFailsForMissingFolders) {
    // Starts at 1 so that the 0 expected for /proc, which has no storage of its own, must have
    // been written by the call.
    ULONGLONG available = 1;
    ASSERT_TRUE(GetDiskFreeSpaceExA("/proc", &available, nullptr, nullptr));
    EXPECT_EQ(available, 0u);
    ULONGLONG total = 0;
    ASSERT_TRUE(GetDiskFreeSpaceExA("", &available, &total, nullptr));  // the current directory
    EXPECT_GT(total, 0u);
    EXPECT_FALSE(GetDiskFreeSpaceExA("/kelto-no-such-folder/", &available, nullptr, nullptr));
}

TEST(CurrentDirectory, ReportsTheNeededLengthWhenTheBufferIsShort) {
    char buffer[kPathBufferLength];
    const DWORD length = GetCurrentDirectoryA(kPathBufferLength, buffer);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(std::strlen(buffer), length);
    char tiny[2];
    // A path that does not fit yields the size needed with its closing zero: "/tmp" gives 5. If
    // the current directory is "/", its length of 1 plus the zero fits in two bytes, and the
    // result is the plain length, 1.
    EXPECT_EQ(GetCurrentDirectoryA(sizeof tiny, tiny), length + 1 > 2 ? length + 1 : length);
}

}  // namespace
