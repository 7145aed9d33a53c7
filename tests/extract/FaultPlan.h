// Test support: failures made at chosen calls of the file layer, and a record of the calls.
#pragma once

#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "FileRanges.h"

namespace testsupport {

// The file an open descriptor belongs to, by its path.
inline std::string PathOf(HANDLE file) {
    char target[4096];
    const ssize_t length = readlink(("/proc/self/fd/" + std::to_string(file)).c_str(), target, sizeof target - 1);
    return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

// Makes chosen calls of the file layer fail, or runs something just before them, and records
// every call. Calls are counted per step and file, from 1.
class FaultPlan {
public:
    struct Call {
        FileStep step;
        std::string path;
    };

    FaultPlan() {
        m_previous = SetFileFaultHook([this](FileStep step, HANDLE file, LONGLONG, LONGLONG) {
            return OnCall(step, PathOf(file));
        });
    }
    ~FaultPlan() { SetFileFaultHook(m_previous); }

    // Calls `from` to `to` of `step` on `path` fail with `error`.
    FaultPlan& Fail(FileStep step, const std::string& path, int from, int to, int error) {
        m_rules.push_back({step, path, from, to, error, nullptr});
        return *this;
    }
    FaultPlan& FailFrom(FileStep step, const std::string& path, int from, int error) {
        return Fail(step, path, from, 1 << 30, error);
    }
    // Runs `action` before call `nth` of `step` on `path`, which then goes on.
    FaultPlan& Before(FileStep step, const std::string& path, int nth, std::function<void()> action) {
        m_rules.push_back({step, path, nth, nth, 0, std::move(action)});
        return *this;
    }

    int Count(FileStep step, const std::string& path) const {
        int count = 0;
        for (const Call& call : calls) count += call.step == step && call.path == path;
        return count;
    }

    std::vector<Call> calls;

private:
    struct Rule {
        FileStep step;
        std::string path;
        int from;
        int to;
        int error;
        std::function<void()> action;
    };

    int OnCall(FileStep step, const std::string& path) {
        calls.push_back({step, path});
        const int nth = Count(step, path);
        for (const Rule& rule : m_rules) {
            if (rule.step != step || rule.path != path || nth < rule.from || nth > rule.to) continue;
            if (rule.action) {
                rule.action();
            } else {
                return rule.error;
            }
        }
        return 0;
    }

    std::vector<Rule> m_rules;
    FileFaultHook m_previous;
};

}  // namespace testsupport
