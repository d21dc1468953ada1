#include "service/src/platform/WindowsConsole.h"

#include <windows.h>

#include <algorithm>
#include <iostream>
#include <streambuf>
#include <string>

namespace tarvelo::platform {
namespace {

// A stream buffer that writes UTF-8 to a console as UTF-16. It writes at each line end and
// flush; a character split between two writes waits for its last bytes. Bytes that are not
// UTF-8 show as U+FFFD, the usual replacement mark, rather than vanish.
class CConsoleBuffer : public std::streambuf {
public:
    explicit CConsoleBuffer(HANDLE console) : m_console(console) {}

protected:
    int_type overflow(int_type ch) override {
        if (traits_type::eq_int_type(ch, traits_type::eof()))
            return traits_type::not_eof(ch);
        m_pending += traits_type::to_char_type(ch);
        if (ch == '\n')
            WritePending();
        return ch;
    }

    std::streamsize xsputn(const char* text, std::streamsize count) override {
        const std::size_t size = static_cast<std::size_t>(count);
        m_pending.append(text, size);
        if (std::char_traits<char>::find(text, size, '\n'))
            WritePending();
        return count;
    }

    int sync() override {
        WritePending();
        return 0;
    }

private:
    // The length of the pending text without a character whose last bytes are still to come.
    std::size_t CompleteLength() const {
        const std::size_t size = m_pending.size();
        for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
            const unsigned char byte = static_cast<unsigned char>(m_pending[size - back]);
            if ((byte & 0xC0) == 0x80)
                continue; // a continuation byte: its lead byte is further back
            const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            return length > back ? size - back : size;
        }
        return size;
    }

    void WritePending() {
        const std::size_t complete = CompleteLength();
        if (complete == 0)
            return;
        const int size = static_cast<int>(complete);
        std::wstring wide(complete, L'\0');
        wide.resize(static_cast<std::size_t>(
            MultiByteToWideChar(CP_UTF8, 0, m_pending.data(), size, wide.data(), size)));
        for (std::size_t done = 0; done < wide.size();) {
            DWORD written = 0;
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
            if (!WriteConsoleW(m_console, wide.data() + done, chunk, &written, nullptr) ||
                written == 0)
                break;
            done += written;
        }
        m_pending.erase(0, complete);
    }

    HANDLE m_console;
    std::string m_pending;
};

// The console a standard handle is, or null when it is a file, a pipe or nothing.
HANDLE ConsoleOf(DWORD which) {
    HANDLE handle = GetStdHandle(which);
    DWORD mode = 0;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode))
        return nullptr;
    // The import's progress bar clears its line with an escape sequence, which consoles since
    // Windows 10 follow when asked; older ones refuse the mode and show the sequence as is.
    SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    return handle;
}

} // namespace

void WriteConsolesInUtf16() {
    // Made once and never freed: the streams flush into them until the very end of the program.
    if (HANDLE console = ConsoleOf(STD_OUTPUT_HANDLE)) {
        std::cout.flush();
        std::cout.rdbuf(new CConsoleBuffer(console));
    }
    if (HANDLE console = ConsoleOf(STD_ERROR_HANDLE)) {
        std::streambuf* buffer = new CConsoleBuffer(console);
        std::cerr.rdbuf(buffer);
        std::clog.rdbuf(buffer);
    }
}

} // namespace tarvelo::platform
