// Test support: a fresh temporary folder, files with known bytes, and running a piece of a test
// in a child process (as an unprivileged user, or under a file size limit).
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace testsupport {

using Bytes = std::vector<unsigned char>;

// Bytes that differ from their neighbours and do not repeat every 256 bytes, so a piece moved
// by a wrong offset never matches by accident.
// Bytes without any structure, the same for the same variant: the filler between the pieces a
// scan must find, and a file in which it must find none.
inline Bytes RandomBytes(std::size_t size, unsigned variant) {
    std::mt19937_64 generator(variant);
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; i += 8) {
        const std::uint64_t value = generator();
        for (std::size_t j = 0; j < 8 && i + j < size; ++j) bytes[i + j] = static_cast<unsigned char>(value >> (8 * j));
    }
    return bytes;
}

inline Bytes PatternBytes(std::size_t size, unsigned variant = 1) {
    Bytes bytes(size);
    std::uint32_t state = variant * 2654435761u + 12345u;
    for (std::size_t i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        bytes[i] = static_cast<unsigned char>(state >> 24);
    }
    return bytes;
}

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file.good()) << path;
}

// Reads the whole file, in blocks of 1 MiB (a byte at a time is slow for files of many MiB,
// above all under the sanitizers).
inline Bytes ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    Bytes bytes;
    constexpr std::size_t kBlock = 1 << 20;
    while (file) {
        const std::size_t had = bytes.size();
        bytes.resize(had + kBlock);
        file.read(reinterpret_cast<char*>(bytes.data() + had), static_cast<std::streamsize>(kBlock));
        bytes.resize(had + static_cast<std::size_t>(file.gcount()));
    }
    return bytes;
}

inline bool Exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// The permission bits of `path` itself (a symbolic link is not followed), or -1 when it cannot
// be asked.
inline int PermissionsOf(const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) return -1;
    return static_cast<int>(info.st_mode & 07777);
}

// Sets the process's umask while it lives, so that the modes of new files are known, and puts
// the previous one back.
class UmaskScope {
public:
    explicit UmaskScope(mode_t mask) : m_previous(umask(mask)) {}
    ~UmaskScope() { umask(m_previous); }
    UmaskScope(const UmaskScope&) = delete;
    UmaskScope& operator=(const UmaskScope&) = delete;

private:
    mode_t m_previous;
};

inline Bytes Slice(const Bytes& bytes, std::size_t start, std::size_t length) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                 bytes.begin() + static_cast<std::ptrdiff_t>(start + length));
}

// The names in a folder, "." and ".." left out.
inline std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
    }
    return names;
}

inline int OpenDescriptorCount() {
    return static_cast<int>(FolderEntries("/proc/self/fd").size());
}

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    // A new folder in `base`.
    explicit TempFolder(const std::string& base = "/tmp") {
        std::string name = base + "/kelto-test-XXXXXX";
        const char* made = mkdtemp(&name[0]);
        if (made != nullptr) m_path = made;
        // Readable and writable by the unprivileged user that some tests switch to.
        chmod(m_path.c_str(), 0777);
    }
    ~TempFolder() {
        if (!m_path.empty()) {
            const std::string command = "chmod -R u+rwx '" + m_path + "' 2>/dev/null; rm -rf '" + m_path + "'";
            if (std::system(command.c_str()) != 0) {}
        }
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Runs `body` in a child process and waits for it, for `seconds` at most when that is more than
// 0: a child still running then (blocked on a FIFO, say) is killed, with a test failure. The
// child exits with 1 after a test failure, else with 0, unless the body ends it with a status of
// its own. `exitStatus` becomes the child's exit status; it stays -1, with a test failure, when
// the child could not be started, was killed for its time or a signal ended it.
inline void RunChild(const std::function<void()>& body, int& exitStatus, int seconds = 0) {
    exitStatus = -1;
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        body();
        std::fflush(nullptr);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    bool ended = true;
    if (seconds > 0) {
        const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
        ASSERT_GE(pidfd, 0) << std::strerror(errno);
        pollfd done{pidfd, POLLIN, 0};
        int ready;
        do {
            ready = poll(&done, 1, seconds * 1000);
        } while (ready < 0 && errno == EINTR);
        close(pidfd);
        ended = ready > 0;
        if (!ended) kill(child, SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(ended) << "still running after " << seconds << " s";
    ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal " << WTERMSIG(status);
    exitStatus = WEXITSTATUS(status);
}

// Runs `body` in a child process and expects it to finish without a test failure, within
// `seconds` when that is more than 0. Settings the body makes (user, limits, signals,
// environment) stay in the child.
inline void RunInChild(const std::function<void()>& body, int seconds = 0) {
    int exitStatus = -1;
    RunChild(body, exitStatus, seconds);
    if (exitStatus != -1) {
        EXPECT_EQ(exitStatus, 0) << "the child process reported a failure";
    }
}

// Inside a child: gives up root, so that file permissions apply as they do to any user.
inline void BecomeUnprivileged() {
    if (geteuid() != 0) return;
    const passwd* nobody = getpwnam("nobody");
    const uid_t uid = nobody != nullptr ? nobody->pw_uid : 65534;
    const gid_t gid = nobody != nullptr ? nobody->pw_gid : 65534;
    ASSERT_EQ(setgroups(0, nullptr), 0);
    ASSERT_EQ(setresgid(gid, gid, gid), 0);
    ASSERT_EQ(setresuid(uid, uid, uid), 0);
}

// Inside a child: writes that would reach beyond `bytes` in any file fail with EFBIG.
inline void LimitFileSize(rlim_t bytes) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
}

}  // namespace testsupport
