// The input files that the input field meets, one of each kind: two good ones, an empty one,
// and one that another user of the file holds open without sharing while the object lives.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Files.h"
#include "TestFiles.h"

struct InputFiles {
    InputFiles(const testsupport::TempFolder& folder, std::size_t goodSize)
        : good(folder / "good.bin"),
          other(folder / "other.bin"),
          empty(folder / "empty.bin"),
          locked(folder / "locked.bin") {
        testsupport::WriteBytes(good, testsupport::PatternBytes(goodSize));
        testsupport::WriteBytes(other, testsupport::PatternBytes(20));
        testsupport::WriteBytes(empty, {});
        testsupport::WriteBytes(locked, testsupport::PatternBytes(10));
        holder = CreateFileA(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, INVALID_HANDLE_VALUE);
        EXPECT_NE(holder, INVALID_HANDLE_VALUE);
    }
    ~InputFiles() { CloseHandle(holder); }
    InputFiles(const InputFiles&) = delete;
    InputFiles& operator=(const InputFiles&) = delete;

    const std::string good, other, empty, locked;
    HANDLE holder;
};
