// kelto-cli's progress line.
#include "ProgressLine.h"

#include <unistd.h>

#include <utility>

#include "Messages.h"
#include "Resource.h"

ProgressLine::ProgressLine(std::FILE* stream, bool shown, std::function<bool()> stopRequested)
    : m_stream(stream), m_shown(shown), m_stopRequested(std::move(stopRequested)) {}

std::string ProgressLine::Text(const ExtractProgressState& state, double seconds) {
    const int percent = state.total > 0 ? static_cast<int>(state.done * 100 / state.total) : 0;
    // Putting the input back counts its own bytes: the line says so, or it would seem to drop.
    std::string text;
    if (state.phase == ExtractPhase::Restoring) {
        AfxLoadString(IDS_PHASE_RESTORING, text);
        text += ": ";
    }
    text += (percent < 10 ? "  " : percent < 100 ? " " : "") + std::to_string(percent) + "%  " +
            ByteSizeText(static_cast<double>(state.done)) + " of " + ByteSizeText(static_cast<double>(state.total));
    if (seconds >= 0.1) text += "  " + ByteSizeText(static_cast<double>(state.done) / seconds) + "/s";
    return text;
}

void ProgressLine::Update(const ExtractProgressState& state) {
    if (!m_shown) return;
    const auto now = std::chrono::steady_clock::now();
    // A new phase shows at once; within one, ten times a second is enough.
    if (state.phase == m_lastPhase && now - m_lastDrawn < std::chrono::milliseconds(100)) return;
    // The put-back counts its bytes from 0: its rate is measured from its own start.
    if (state.phase == ExtractPhase::Restoring && m_lastPhase != ExtractPhase::Restoring) m_began = now;
    m_lastDrawn = now;
    m_lastPhase = state.phase;
    const double seconds = std::chrono::duration<double>(now - m_began).count();
    std::string text = Text(state, seconds);
    const std::size_t width = text.size();
    if (width < m_width) text.append(m_width - width, ' ');
    std::fprintf(m_stream, "\r%s", text.c_str());
    std::fflush(m_stream);
    m_width = width;
}

void ProgressLine::Clear() {
    if (m_width == 0) return;
    std::fprintf(m_stream, "\r%s\r", std::string(m_width, ' ').c_str());
    std::fflush(m_stream);
    m_width = 0;
}

bool ProgressLineWanted(bool forced) { return forced || isatty(STDERR_FILENO) == 1; }
