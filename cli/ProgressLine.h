// kelto-cli's progress line on standard error: percent, bytes and rate, one line rewritten in
// place at most ten times a second, cleared at the end.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "ExtractProgress.h"

class ProgressLine : public IExtractProgress {
public:
    // `shown`: whether the line is drawn at all; `stopRequested` answers the engine's question.
    ProgressLine(std::FILE* stream, bool shown, std::function<bool()> stopRequested);
    ~ProgressLine() override { Clear(); }

    void Update(const ExtractProgressState& state) override;
    bool StopRequested() override { return m_stopRequested && m_stopRequested(); }

    // Removes the line (before a message is printed, and at the end).
    void Clear();

    // The line's text: "  42%  1.2 GiB of 2.9 GiB  812.4 MiB/s", after the phase's name while
    // the input is put back.
    static std::string Text(const ExtractProgressState& state, double seconds);

private:
    std::FILE* m_stream;
    bool m_shown;
    std::function<bool()> m_stopRequested;
    std::chrono::steady_clock::time_point m_began = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point m_lastDrawn{};
    ExtractPhase m_lastPhase = ExtractPhase::Copying;
    std::size_t m_width = 0;  // characters of the line on the terminal now
};

// True when kelto-cli shows its progress line: standard error is a terminal, or `forced`.
bool ProgressLineWanted(bool forced);
