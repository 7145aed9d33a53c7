// File operations: exclusive opens, refused file kinds, reads, writes, temporary files, free space.
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>

#include "Files.h"
#include "TestFiles.h"

namespace {

using namespace testsupport;

HANDLE OpenExclusive(const std::string& path, DWORD access, DWORD disposition) {
    return CreateFileA(path.c_str(), access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                       INVALID_HANDLE_VALUE);
}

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
        if (second != INVALID_HANDLE_VALUE) CloseHandle(second);
    }
    CloseHandle(input);
    EXPECT_EQ(ReadBytes(folder / "in.bin"), original);

    // Once closed, the file opens again, and CREATE_ALWAYS empties it.
    const HANDLE again = OpenExclusive(folder / "hard.bin", GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(again, INVALID_HANDLE_VALUE);
    CloseHandle(again);
    EXPECT_TRUE(ReadBytes(folder / "in.bin").empty());
}

TEST(CreateFileA, AFileLockedByAnotherOpenerIsRefused) {
    TempFolder folder;
    WriteBytes(folder / "in.bin", PatternBytes(100));
    const int other = open((folder / "in.bin").c_str(), O_RDONLY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX), 0);
    EXPECT_EQ(OpenExclusive(folder / "in.bin", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(OpenExclusive(folder / "in.bin", GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    close(other);
    EXPECT_EQ(ReadBytes(folder / "in.bin").size(), 100u);
}

TEST(CreateFileA, DirectoriesFifosAndSocketsAreRefusedWithoutBlocking) {
    TempFolder folder;
    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
    const int server = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, (folder / "socket").c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    for (const char* name : {"", "fifo", "socket"}) {
        const std::string path = *name == '\0' ? folder.Path() : folder / name;
        EXPECT_EQ(OpenExclusive(path, GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE) << path;
        EXPECT_EQ(OpenExclusive(path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS), INVALID_HANDLE_VALUE) << path;
    }
    close(server);
    EXPECT_EQ(OpenExclusive(folder / "missing", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(Exists(folder / "missing"));
}

TEST(CreateFileA, CharacterDevicesOpenAsOutput) {
    const HANDLE full = OpenExclusive("/dev/full", GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(full, INVALID_HANDLE_VALUE);
    char byte = 'x';
    DWORD written = 99;
    EXPECT_FALSE(WriteFile(full, &byte, 1, &written, nullptr));
    EXPECT_EQ(written, 0u);
    CloseHandle(full);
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
    ASSERT_TRUE(SetFilePointerEx(file, 250, &position, FILE_BEGIN));
    EXPECT_EQ(position, 250);
    unsigned char buffer[100];
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(file, buffer, 100, &read, nullptr));  // the end of the file comes first
    EXPECT_EQ(read, 50u);
    EXPECT_EQ(Bytes(buffer, buffer + 50), Slice(bytes, 250, 50));

    ASSERT_TRUE(SetFilePointerEx(file, 100, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(file));
    ASSERT_TRUE(GetFileSizeEx(file, &size));
    EXPECT_EQ(size, 100);
    EXPECT_FALSE(SetFilePointerEx(file, -1, nullptr, FILE_BEGIN));
    CloseHandle(file);

    const HANDLE writeOnly = CreateFileA((folder / "data.bin").c_str(), GENERIC_WRITE, 0, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, INVALID_HANDLE_VALUE);
    ASSERT_NE(writeOnly, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(ReadFile(writeOnly, buffer, 10, &read, nullptr));
    EXPECT_EQ(read, 0u);
    CloseHandle(writeOnly);
}

TEST(TemporaryFiles, TempPathFollowsTmpdirWhenItNamesAFolder) {
    TempFolder folder;
    const char* saved = std::getenv("TMPDIR");
    const std::string savedValue = saved != nullptr ? saved : "";
    char buffer[kPathBufferLength];

    setenv("TMPDIR", folder.Path().c_str(), 1);
    ASSERT_EQ(GetTempPathA(kPathBufferLength, buffer), folder.Path().size() + 1);
    EXPECT_EQ(std::string(buffer), folder.Path() + "/");

    WriteBytes(folder / "plain", PatternBytes(1));
    for (const std::string& notAFolder : {folder / "plain", folder / "missing", std::string()}) {
        setenv("TMPDIR", notAFolder.c_str(), 1);
        EXPECT_EQ(GetTempPathA(kPathBufferLength, buffer), 5u);
        EXPECT_STREQ(buffer, "/tmp/");
    }
    unsetenv("TMPDIR");
    EXPECT_EQ(GetTempPathA(kPathBufferLength, buffer), 5u);
    EXPECT_EQ(GetTempPathA(5, buffer), 0u);  // no room for the terminator
    if (saved != nullptr) setenv("TMPDIR", savedValue.c_str(), 1);
}

TEST(TemporaryFiles, TempFileNamesAreNewPrivateFilesWithThePrefix) {
    TempFolder folder;
    char first[kPathBufferLength];
    char second[kPathBufferLength];
    ASSERT_NE(GetTempFileNameA((folder.Path() + "/").c_str(), "kelto", 0, first), 0u);
    ASSERT_NE(GetTempFileNameA(folder.Path().c_str(), "kelto", 0, second), 0u);
    EXPECT_STRNE(first, second);
    for (const char* name : {first, second}) {
        const std::string path = name;
        EXPECT_EQ(path.rfind(folder.Path() + "/kel", 0), 0u) << path;
        struct stat info;
        ASSERT_EQ(stat(name, &info), 0);
        EXPECT_EQ(info.st_size, 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    EXPECT_TRUE(DeleteFileA(first));
    EXPECT_FALSE(Exists(first));
    EXPECT_EQ(GetTempFileNameA((folder / "missing").c_str(), "kelto", 0, first), 0u);
}

TEST(FreeSpace, ReportsWhatTheFolderHoldsAndFailsForMissingFolders) {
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
    EXPECT_EQ(GetCurrentDirectoryA(sizeof tiny, tiny), length + 1 > 2 ? length + 1 : length);
}

}  // namespace
