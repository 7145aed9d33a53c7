// Test support: a progress that records the phases of a command and asks it to stop in one.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "ExtractProgress.h"

namespace testsupport {

// Records the progress and asks to stop from the `nth` update of phase `target` on.
class StopInPhase : public IExtractProgress {
public:
    StopInPhase(ExtractPhase target, int nth) : m_target(target), m_nth(nth) {}

    void Update(const ExtractProgressState& state) override {
        if (phases.empty() || phases.back() != state.phase) phases.push_back(state.phase);
        if (state.stop != ExtractStop::None) stops.push_back(state.stop);
        EXPECT_LE(state.done, state.total);
        if (state.phase == m_target && ++m_seen >= m_nth) m_stop = true;
        last = state;
    }
    bool StopRequested() override { return m_stop; }

    std::vector<ExtractPhase> phases;
    std::vector<ExtractStop> stops;
    ExtractProgressState last;

private:
    ExtractPhase m_target;
    int m_nth;
    int m_seen = 0;
    bool m_stop = false;
};

}  // namespace testsupport
