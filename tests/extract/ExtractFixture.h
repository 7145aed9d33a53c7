// A fixture for range extraction: a fresh folder that is also the current directory, the
// messages the command returns, and the message boxes and wait cursor recorded (the engine must
// show no box itself).
#pragma once

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "Extract.h"
#include "Recorders.h"
#include "TestFiles.h"

namespace testsupport {

class ExtractFixture : public ::testing::Test {
protected:
    void SetUp() override {
        char previous[PATH_MAX];
        ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
        m_previousDirectory = previous;
        ASSERT_EQ(chdir(folder.Path().c_str()), 0);
        const char* tmpdir = std::getenv("TMPDIR");
        m_hadTmpdir = tmpdir != nullptr;
        if (m_hadTmpdir) m_previousTmpdir = tmpdir;
        ASSERT_EQ(mkdir((folder / "tmp").c_str(), 0777), 0);
        chmod((folder / "tmp").c_str(), 0777);
        setenv("TMPDIR", (folder / "tmp").c_str(), 1);
    }

    void TearDown() override {
        if (chdir(m_previousDirectory.c_str()) != 0) ADD_FAILURE() << "cannot return to " << m_previousDirectory;
        if (m_hadTmpdir) {
            setenv("TMPDIR", m_previousTmpdir.c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
    }

    // Fills the request as the dialog holds it when the user presses Proceed.
    void Fill(const std::string& input, const std::string& output, int mode, const std::string& start,
              const std::string& end, int endKind = kEndAddress) {
        request.m_strInputFile = input;
        request.m_strOutputFile = output;
        request.m_nMode = mode;
        request.m_strStart = start;
        request.m_strEnd = end;
        request.m_nEndKind = endKind;
    }

    // Fills the request for [start, start + length) of in.bin into out.bin, the length given as
    // an offset.
    void FillInToOut(int mode, std::size_t start, std::size_t length) {
        Fill("in.bin", "out.bin", mode, std::to_string(start), std::to_string(length), kEndOffset);
    }

    // Fills the request and runs the Proceed command on it.
    ExtractOutcome Run(const std::string& input, const std::string& output, int mode, const std::string& start,
             const std::string& end, int endKind = kEndAddress) {
        Fill(input, output, mode, start, end, endKind);
        const ExtractOutcome outcome = ExtractRange(request, target);
        told = outcome.messages;
        EXPECT_EQ(waitCursor.depth, 0) << "the wait cursor must end with the command";
        EXPECT_TRUE(boxes.shown.empty()) << "the engine showed a message box itself";
        return outcome;
    }

    // The string numbers of the messages the last command returned.
    std::vector<UINT> MessageIds() const {
        std::vector<UINT> ids;
        for (const ExtractMessage& message : told) ids.push_back(message.stringId);
        return ids;
    }

    // A file of `size` pattern bytes, remembered as `original`.
    std::string MakeInput(std::size_t size, const std::string& name = "in.bin") {
        original = PatternBytes(size, static_cast<unsigned>(size));
        WriteBytes(folder / name, original);
        return folder / name;
    }

    // What a Cut of [start, start + length) leaves of `original`.
    Bytes WithoutRange(std::size_t start, std::size_t length) const {
        Bytes rest = Slice(original, 0, start);
        rest.insert(rest.end(), original.begin() + static_cast<std::ptrdiff_t>(start + length), original.end());
        return rest;
    }

    TempFolder folder;
    Bytes original;
    RecordingWaitCursor waitCursor;
    RecordingMessages boxes{&waitCursor};
    RangeRequest request;
    OutputTarget target;               // where Run writes the range besides the output's name
    std::vector<ExtractMessage> told;  // by the last command

private:
    std::string m_previousDirectory;
    std::string m_previousTmpdir;
    bool m_hadTmpdir = false;
};

using Ids = std::vector<UINT>;

}  // namespace testsupport
