#pragma once

// The progress bar of an import on a terminal: one line, redrawn in place.

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>

namespace tarvelo {

class CProgress {
public:
    explicit CProgress(std::ostream* out) : m_out(out) {}
    ~CProgress() { Done(); }

    void Show(const std::string& label, std::int64_t done, std::int64_t total) {
        if (!m_out || total <= 0)
            return;
        const int percent = static_cast<int>(std::min<std::int64_t>(100, done * 100 / total));
        if (label == m_label && percent == m_percent)
            return;
        m_label = label;
        m_percent = percent;
        const int width = 30, filled = percent * width / 100;
        *m_out << "\r" << std::string(filled, '#') << std::string(width - filled, '.') << " "
               << percent << "% " << label.substr(0, 40) << "\x1b[K" << std::flush;
        m_shown = true;
    }

    void Done() {
        if (m_out && m_shown)
            *m_out << "\r\x1b[K" << std::flush;
        m_shown = false;
        m_label.clear();
    }

private:
    std::ostream* m_out;
    std::string m_label;
    int m_percent = -1;
    bool m_shown = false;
};

} // namespace tarvelo
