// What the panel's benchmarks share: the clock, the median of runs and how runs and ratios are
// printed, running a peer program (grep) as a child under the C locale, and texts taken from the
// file for the position checks.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace benchpeers {

using Clock = std::chrono::steady_clock;

inline double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 != 0 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Runs a program with LC_ALL=C; its standard output goes to `output` when given, else to
// /dev/null, its errors to /dev/null. Returns the exit status (-1 when it did not start or end
// normally).
inline int RunProgram(const std::vector<std::string>& args, std::string* output = nullptr) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> environment = {"LC_ALL=C"};
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "LC_ALL=", 7) != 0) environment.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    int pipeEnds[2] = {-1, -1};
    if (output != nullptr && pipe2(pipeEnds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output != nullptr) {
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (output != nullptr) {
        close(pipeEnds[1]);
        char buffer[4096];
        ssize_t got;
        while ((got = read(pipeEnds[0], buffer, sizeof(buffer))) > 0) output->append(buffer, got);
        close(pipeEnds[0]);
    }
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Eight letters and digits from `start` on, with the case of each letter turned; empty when
// there are none in the 1 MiB from there.
inline std::string TextFromFile(const std::string& path, long long start) {
    std::vector<char> window(1 << 20);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const ssize_t got = fd >= 0 ? pread(fd, window.data(), window.size(), start) : -1;
    if (fd >= 0) close(fd);
    for (ssize_t i = 0; i + 8 <= got; ++i) {
        const char* at = window.data() + i;
        if (std::all_of(at, at + 8, [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; })) {
            std::string text(at, 8);
            for (char& c : text) {
                const auto b = static_cast<unsigned char>(c);
                c = static_cast<char>(std::isupper(b) ? std::tolower(b) : std::toupper(b));
            }
            return text;
        }
    }
    return std::string();
}

inline void PrintTimes(const char* name, const std::vector<double>& times) {
    std::printf("  %-34s", name);
    for (double t : times) std::printf(" %7.1f", t * 1000);
    std::printf("   median %7.1f ms\n", Median(times) * 1000);
}

// The ratio of the medians and the median of the ratios within each run; both must be within
// the target for a PASS. A target of 0 only reports them.
inline void PrintRatio(const char* what, const std::vector<double>& ours,
                       const std::vector<double>& peer, double target) {
    const double ratio = Median(ours) / Median(peer);
    std::vector<double> paired;
    for (std::size_t i = 0; i < ours.size(); ++i) paired.push_back(ours[i] / peer[i]);
    const double pairedRatio = Median(paired);
    std::printf("  %-34s ratio %6.3f  paired %6.3f", what, ratio, pairedRatio);
    if (target > 0) {
        std::printf("  (target <= %.2f)  %s", target, ratio <= target && pairedRatio <= target ? "PASS" : "FAIL");
    }
    std::printf("\n");
}

// A check of the measured program that failed: said on standard error and counted, so that the
// benchmark ends with status 1 after printing its figures.
inline int& Failures() {
    static int failures = 0;
    return failures;
}

inline void Fail(const std::string& what) {
    std::fprintf(stderr, "MISMATCH: %s\n", what.c_str());
    ++Failures();
}

// The benchmark's exit status: 0, or 1 after naming the count of failed checks.
inline int ExitStatus() {
    if (Failures() != 0) std::fprintf(stderr, "%d mismatch(es)\n", Failures());
    return Failures() == 0 ? 0 : 1;
}

}  // namespace benchpeers
