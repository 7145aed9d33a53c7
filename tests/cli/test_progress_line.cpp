// kelto-cli's progress line: its text, and a new phase drawn at once.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ProgressLine.h"

namespace {

ExtractProgressState State(ExtractPhase phase, LONGLONG done, LONGLONG total) {
    ExtractProgressState state;
    state.phase = phase;
    state.done = done;
    state.total = total;
    return state;
}

TEST(ProgressLine, TheTextNamesThePutBackButNotTheOtherPhases) {
    struct Case {
        ExtractPhase phase;
        const char* expected;
    };
    const Case cases[] = {
        {ExtractPhase::Copying, " 25%  1.0 MiB of 4.0 MiB"},
        {ExtractPhase::Moving, " 25%  1.0 MiB of 4.0 MiB"},
        {ExtractPhase::Restoring, "Putting the input file back as it was:  25%  1.0 MiB of 4.0 MiB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProgressLine::Text(State(c.phase, 1 << 20, 4 << 20), 0.0), c.expected);
    }
}

// The put-back after a stop is often shorter than a tenth of a second: it is drawn at once.
TEST(ProgressLine, ANewPhaseIsDrawnAtOnce) {
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    {
        ProgressLine line(stream, true, nullptr);
        line.Update(State(ExtractPhase::Moving, 1, 4));
        line.Update(State(ExtractPhase::Moving, 2, 4));  // within a tenth of a second: not drawn
        line.Update(State(ExtractPhase::Restoring, 0, 4));
    }
    std::rewind(stream);
    std::string written;
    for (int c; (c = std::fgetc(stream)) != EOF;) written += static_cast<char>(c);
    std::fclose(stream);
    EXPECT_EQ(written.find(" 50%"), std::string::npos) << written;
    EXPECT_NE(written.find("\rPutting the input file back as it was:   0%"), std::string::npos) << written;
}

}  // namespace
