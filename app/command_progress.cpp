#include "app/command_progress.h"

#include <algorithm>

namespace {

constexpr int kBarWidth = 30;
// "[", the bar, "] " and "100%".
constexpr int kBarLineWidth = 1 + kBarWidth + 2 + 4;
constexpr int kPlainStep = 10;

}  // namespace

void ProgressDisplay::Log(const std::string& text) {
    if (!m_enabled) {
        return;
    }
    if (!text.starts_with(m_shown)) {
        m_shown.clear();
        m_openLine.clear();
    }
    for (std::size_t i = m_shown.size(); i < text.size(); ++i) {
        const char byte = text[i];
        if (byte == '\r' || byte == '\n') {
            // Paragraph breaks in the log would only spread its lines apart.
            ShowOpenLine();
        } else {
            m_openLine += byte;
        }
    }
    m_shown = text;
}

void ProgressDisplay::Progress(int percent) {
    if (!m_enabled) {
        return;
    }
    // The engine moves the bar once a step is under way: the line that announced it is shown now,
    // even if a later piece ("done") continues it.
    ShowOpenLine();
    if (percent == m_percent) {
        return;
    }
    const int last = m_percent;
    m_percent = percent;
    if (m_terminal) {
        DrawBar();
    } else if (percent / kPlainStep != std::max(last, 0) / kPlainStep) {
        std::fprintf(m_out, "velmtool: %d%%\n", percent);
        std::fflush(m_out);
    }
}

void ProgressDisplay::Finish() {
    if (!m_enabled) {
        return;
    }
    ShowOpenLine();
    if (m_barDrawn) {
        std::fputc('\n', m_out);
        m_barDrawn = false;
    }
    std::fflush(m_out);
}

void ProgressDisplay::ShowOpenLine() {
    if (m_openLine.empty()) {
        return;
    }
    EraseBar();
    std::fprintf(m_out, "%s\n", m_openLine.c_str());
    m_openLine.clear();
    if (m_terminal && m_percent >= 0) {
        DrawBar();
    }
    std::fflush(m_out);
}

void ProgressDisplay::DrawBar() {
    EraseBar();
    const int filled = m_percent * kBarWidth / 100;
    std::fprintf(m_out, "[%s%s] %3d%%", std::string(static_cast<std::size_t>(filled), '#').c_str(),
                 std::string(static_cast<std::size_t>(kBarWidth - filled), '.').c_str(), m_percent);
    std::fflush(m_out);
    m_barDrawn = true;
}

void ProgressDisplay::EraseBar() {
    // Blanks rather than an erase sequence: consoles that know no escape sequences (Windows'
    // before it was taught them) would print one as text.
    if (m_barDrawn) {
        std::fprintf(m_out, "\r%*s\r", kBarLineWidth, "");
        m_barDrawn = false;
    }
}
