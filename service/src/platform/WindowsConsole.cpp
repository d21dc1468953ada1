#include "service/src/platform/WindowsConsole.h"

#include "service/src/platform/ConsoleBuffer.h"

#include <windows.h>

#include <algorithm>
#include <iostream>
#include <string>

namespace tarvelo::platform {
namespace {

// Writes UTF-8 text to a console as UTF-16. Bytes that are not UTF-8 show as U+FFFD, the
// usual replacement mark, rather than vanish.
void WriteAsUtf16(HANDLE console, const char* text, std::size_t size) {
    std::wstring wide(size, L'\0');
    const int length = static_cast<int>(size);
    wide.resize(static_cast<std::size_t>(
        MultiByteToWideChar(CP_UTF8, 0, text, length, wide.data(), length)));
    for (std::size_t done = 0; done < wide.size();) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
        if (!WriteConsoleW(console, wide.data() + done, chunk, &written, nullptr) || written == 0)
            break;
        done += written;
    }
}

// A stream buffer for the console (ConsoleBuffer.h: one lock for all threads).
std::streambuf* ConsoleBuffer(HANDLE console) {
    return new CUtf8LineBuffer(
        [console](const char* text, std::size_t size) { WriteAsUtf16(console, text, size); });
}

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
        std::cout.rdbuf(ConsoleBuffer(console));
    }
    if (HANDLE console = ConsoleOf(STD_ERROR_HANDLE)) {
        std::streambuf* buffer = ConsoleBuffer(console);
        std::cerr.rdbuf(buffer);
        std::clog.rdbuf(buffer);
    }
}

} // namespace tarvelo::platform
