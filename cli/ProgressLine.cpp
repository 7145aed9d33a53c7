// kelto-cli's progress line.
#include "ProgressLine.h"

#include <unistd.h>

#include <utility>

namespace {

// "512 B", "3.4 KiB", ..., with one decimal from KiB on.
std::string Size(double bytes) {
    static const char* const kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB"};
    int unit = 0;
    while (bytes >= 1024.0 && unit < 5) {
        bytes /= 1024.0;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, kUnits[unit]);
    return text;
}

}  // namespace

ProgressLine::ProgressLine(std::FILE* stream, bool shown, std::function<bool()> stopRequested)
    : m_stream(stream), m_shown(shown), m_stopRequested(std::move(stopRequested)) {}

std::string ProgressLine::Text(const ExtractProgressState& state, double seconds) {
    const int percent = state.total > 0 ? static_cast<int>(state.done * 100 / state.total) : 0;
    std::string text = (percent < 10 ? "  " : percent < 100 ? " " : "") + std::to_string(percent) + "%  " +
                       Size(static_cast<double>(state.done)) + " of " + Size(static_cast<double>(state.total));
    if (seconds >= 0.1) text += "  " + Size(static_cast<double>(state.done) / seconds) + "/s";
    return text;
}

void ProgressLine::Update(const ExtractProgressState& state) {
    if (!m_shown) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastDrawn < std::chrono::milliseconds(100)) return;
    m_lastDrawn = now;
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
