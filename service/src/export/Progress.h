#pragma once

// The progress of an import: a bar on a terminal, one line redrawn in place, or each change
// handed to a function (an import the service runs for a web page).

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

namespace tarvelo {

class CProgress {
public:
    using FShown = std::function<void(const std::string& label, int percent)>;

    explicit CProgress(std::ostream* out) : m_out(out) {}
    explicit CProgress(FShown shown) : m_out(nullptr), m_onShow(std::move(shown)) {}
    ~CProgress() { Done(); }

    void Show(const std::string& label, std::int64_t done, std::int64_t total) {
        if ((!m_out && !m_onShow) || total <= 0)
            return;
        const int percent = static_cast<int>(std::min<std::int64_t>(100, done * 100 / total));
        if (label == m_label && percent == m_percent)
            return;
        m_label = label;
        m_percent = percent;
        if (m_onShow) {
            m_onShow(label, percent);
            return;
        }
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
    FShown m_onShow;
    std::string m_label;
    int m_percent = -1;
    bool m_shown = false;
};

} // namespace tarvelo
