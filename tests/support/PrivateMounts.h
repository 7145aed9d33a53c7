// Test support: file systems of a chosen kind for one test, mounted in a private mount namespace
// of a child process (a tmpfs of a chosen size, or an ext4 or xfs image through a loop device),
// and loop devices. These need root, or at least a user namespace; where the system refuses,
// the test is skipped with the reason.
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "TestFiles.h"

namespace testsupport {

// The exit status of a child that could not set up what the test needs.
constexpr int kSetupRefused = 77;

// Runs a shell command quietly; true when it succeeded.
inline bool Quietly(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Inside a child: a mount namespace of its own, so that whatever it mounts disappears with it
// (and a loop device mounted from an image file is released).
inline bool EnterPrivateMounts() {
    if (unshare(CLONE_NEWNS) != 0) {
        // Not root: a user namespace in which this user is root.
        const uid_t uid = getuid();
        const gid_t gid = getgid();
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        std::ofstream("/proc/self/setgroups") << "deny";
        std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
        std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    }
    return mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Runs `setup` and then `body` in a child with private mounts. `setup` returns an empty text
// when it made what the body needs, else why not; then the test is skipped with that reason.
// Test failures inside the child fail the test.
inline void RunWithPrivateMounts(const std::function<std::string()>& setup, const std::function<void()>& body) {
    TempFolder notes;
    const std::string reasonFile = notes / "reason";
    int exitStatus = -1;
    RunChild(
        [&] {
            std::string reason =
                EnterPrivateMounts() ? setup() : "no private mount namespace here (needs root or user namespaces)";
            if (!reason.empty()) {
                std::ofstream(reasonFile) << reason;
                std::fflush(nullptr);
                _exit(kSetupRefused);
            }
            body();
        },
        exitStatus);
    if (exitStatus == -1) return;
    if (exitStatus == kSetupRefused) {
        std::ifstream file(reasonFile);
        std::string reason((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        GTEST_SKIP() << reason;
    }
    EXPECT_EQ(exitStatus, 0) << "the child process reported a failure";
}

// Inside the child: a tmpfs of `size` (for example "4m") on the folder `at`.
inline std::string MountTmpfs(const std::string& at, const std::string& size) {
    mkdir(at.c_str(), 0777);
    if (mount("tmpfs", at.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0) {
        return "cannot mount a tmpfs: " + std::string(std::strerror(errno));
    }
    return std::string();
}

// Inside the child: a new file system of `type` (ext4, xfs) in a sparse image of `mib` MiB
// beside `at`, mounted on the folder `at` through a loop device.
inline std::string MountImage(const std::string& at, const std::string& type, int mib) {
    if (geteuid() != 0 || !Quietly("command -v losetup")) return "loop devices need root";
    if (!Quietly("command -v mkfs." + type)) return "mkfs." + type + " is missing (scripts/install-deps installs it)";
    const std::string image = at + ".img";
    if (!Quietly("truncate -s " + std::to_string(mib) + "M '" + image + "'")) return "cannot make the image";
    const std::string force = type == "xfs" ? "-f" : "-F";
    if (!Quietly("mkfs." + type + " -q " + force + " '" + image + "'")) return "mkfs." + type + " failed";
    mkdir(at.c_str(), 0777);
    if (!Quietly("mount -o loop '" + image + "' '" + at + "'")) {
        return "cannot mount a " + type + " image through a loop device here";
    }
    return std::string();
}

// A loop device over an image file, released at the end.
class LoopDevice {
public:
    explicit LoopDevice(const std::string& image) {
        if (geteuid() != 0) return;
        if (FILE* pipe = popen(("losetup -f --show '" + image + "' 2>/dev/null").c_str(), "r")) {
            char line[256] = {};
            if (std::fgets(line, sizeof line, pipe) != nullptr) m_device = line;
            pclose(pipe);
        }
        while (!m_device.empty() && (m_device.back() == '\n' || m_device.back() == ' ')) m_device.pop_back();
    }
    ~LoopDevice() {
        if (!m_device.empty()) Quietly("losetup -d '" + m_device + "'");
    }
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;

    // Empty when no loop device could be set up.
    const std::string& Path() const { return m_device; }

private:
    std::string m_device;
};

}  // namespace testsupport
