/*
 * Runs a command line as a child process and hands back its exit status and output in an SRun.
 * RunCaptured gives the child a pipe, which a second thread drains while the caller waits for the
 * process. RunInConsole gives it a newly made console instead and reads the screen buffer after
 * the child has ended. In both, a failure to start is told in the output text, while the status
 * keeps its initial value.
 */
#include "tests/support/ProcessOutput.h"

#include <string>
#include <thread>

namespace {

// Drops a CR only when an LF follows it at once, so a lone CR stays: "a\r\r\nb" becomes "a\r\nb".
std::string WithUnixLineEnds(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            result += text[i];
    return result;
}

} // namespace

SRun RunCaptured(const std::string& commandLine, DWORD timeoutMs) {
    // The ANSI text gives at most one UTF-16 unit per byte, so its byte count is room enough; the
    // string is then cut to the units really written.
    std::wstring wide(commandLine.size(), L'\0');
    wide.resize(static_cast<std::size_t>(
        MultiByteToWideChar(CP_ACP, 0, commandLine.data(), static_cast<int>(commandLine.size()),
                            wide.data(), static_cast<int>(wide.size()))));
    return RunCaptured(wide, timeoutMs);
}

SRun RunCaptured(const std::wstring& commandLine, DWORD timeoutMs) {
    SRun run;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    CreatePipe(&read, &write, &inherit, 0);
    // The child inherits every inheritable handle, so the reading end is taken out and only the
    // writing end passes to it.
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = write;
    startup.hStdError = write;
    // CreateProcessW may write into the command line it is given, so it gets a copy.
    std::wstring mutableLine = commandLine;
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(nullptr, mutableLine.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &startup, &process);
    // The child has its own copy by now. While this one stayed open, the reader would never see
    // the end of the pipe.
    CloseHandle(write);
    if (!started) {
        CloseHandle(read);
        run.out = "could not start the program";
        return run;
    }
    std::string raw;
    // Reading starts before the wait: a pipe holds only so much, and a child blocked on a full one
    // would never end.
    std::thread reader([&] {
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got > 0)
            raw.append(buffer, got);
    });
    if (WaitForSingleObject(process.hProcess, timeoutMs) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 99);
    GetExitCodeProcess(process.hProcess, &run.status);
    // raw belongs to the reader until it ends, and read must stay open as long.
    reader.join();
    run.out = WithUnixLineEnds(raw);
    CloseHandle(read);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return run;
}

SRun RunInConsole(const std::wstring& commandLine, DWORD timeoutMs) {
    SRun run;
    // AllocConsole points the standard handles at the new console: they are put back after.
    const HANDLE saved[] = {GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE),
                            GetStdHandle(STD_ERROR_HANDLE)};
    // A process can have only one console, so AllocConsole fails while the old one is attached.
    FreeConsole();
    if (!AllocConsole()) {
        run.out = "could not make a console (error " + std::to_string(GetLastError()) + ")";
        return run;
    }
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    // CONOUT$ names the console's screen buffer wherever the standard handles point. It is opened
    // inheritable for the child and with read access for the reading back.
    HANDLE console =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherit, OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(console, &info);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = console;
    startup.hStdError = console;
    std::wstring mutableLine = commandLine;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(nullptr, mutableLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &process)) {
        if (WaitForSingleObject(process.hProcess, timeoutMs) != WAIT_OBJECT_0)
            TerminateProcess(process.hProcess, 99);
        GetExitCodeProcess(process.hProcess, &run.status);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
        std::wstring shown(cells, L' ');
        DWORD read = 0;
        // The cells come row after row with no line breaks. On a console 80 wide, "ab" above "c"
        // reads as "ab", 78 spaces and "c"; only the blanks after the last text are trimmed.
        ReadConsoleOutputCharacterW(console, shown.data(), cells, COORD{0, 0}, &read);
        shown.resize(read);
        while (!shown.empty() && shown.back() == L' ')
            shown.pop_back();
        // A UTF-16 unit takes at most 3 bytes in UTF-8, and a surrogate pair 4 for its two units.
        run.out.resize(shown.size() * 3);
        run.out.resize(static_cast<std::size_t>(WideCharToMultiByte(
            CP_UTF8, 0, shown.data(), static_cast<int>(shown.size()), run.out.data(),
            static_cast<int>(run.out.size()), nullptr, nullptr)));
    } else {
        run.out = "could not start the program";
    }
    CloseHandle(console);
    FreeConsole();
    SetStdHandle(STD_INPUT_HANDLE, saved[0]);
    SetStdHandle(STD_OUTPUT_HANDLE, saved[1]);
    SetStdHandle(STD_ERROR_HANDLE, saved[2]);
    return run;
}
