// Test support for kelto-cli: the program started as a child process in a folder, its standard
// output and error going into files of that folder, read back once it has ended.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "TestFiles.h"

namespace testsupport {

inline std::string ReadText(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// How kelto-cli ended and what it wrote.
struct CliEnded {
    int status = 0;  // as waitpid gives it
    std::string out;
    std::string err;
};

// Starts kelto-cli in `folder` with `arguments`: standard input from /dev/null, standard output
// and error into the folder's files .stdout and .stderr. `inChild` runs in the child right
// before the program starts (to change its environment, its limits or its standard output).
inline pid_t StartKeltoCli(const TempFolder& folder, const std::vector<std::string>& arguments,
                           const std::function<void()>& inChild = nullptr) {
    const std::string outPath = folder / ".stdout";
    const std::string errPath = folder / ".stderr";
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.Path().c_str()) != 0) _exit(126);
        if (!freopen(outPath.c_str(), "w", stdout) || !freopen(errPath.c_str(), "w", stderr)) _exit(126);
        if (!freopen("/dev/null", "r", stdin)) _exit(126);
        if (inChild) inChild();
        std::vector<char*> argv{const_cast<char*>(KELTO_CLI_PATH)};
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(KELTO_CLI_PATH, argv.data());
        _exit(127);
    }
    return child;
}

// Waits for kelto-cli started by StartKeltoCli, reads back its standard output and error, and
// removes their files from the folder.
inline CliEnded WaitKeltoCli(const TempFolder& folder, pid_t child) {
    const std::string outPath = folder / ".stdout";
    const std::string errPath = folder / ".stderr";
    CliEnded run;
    EXPECT_GT(child, 0) << "kelto-cli could not be started";
    if (child > 0) {
        EXPECT_EQ(waitpid(child, &run.status, 0), child);
    }
    run.out = ReadText(outPath);
    run.err = ReadText(errPath);
    unlink(outPath.c_str());
    unlink(errPath.c_str());
    return run;
}

}  // namespace testsupport
