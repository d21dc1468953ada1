// rand_s (RandomBytes) is declared only with this, before the C library's headers.
#define _CRT_RAND_S

#include "service/src/platform/Platform.h"

#include "service/src/platform/Sockets.h"
#include "service/src/platform/WindowsConsole.h"
#include "service/src/platform/WindowsProcess.h"
#include "service/src/platform/WindowsText.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <io.h>
#include <iostream>
#include <microhttpd.h>
#include <shellapi.h>
#include <shlobj.h>
#include <stdexcept>
#include <thread>
#include <vector>
#include <winternl.h>

namespace tarvelo {

std::wstring ThisProgramPath() {
    wchar_t exe[MAX_PATH * 2];
    const DWORD length = GetModuleFileNameW(nullptr, exe, MAX_PATH * 2);
    return length == 0 || length >= MAX_PATH * 2 ? std::wstring() : std::wstring(exe, length);
}

unsigned long ReadPidFile(const std::string& path) {
    std::ifstream in(std::filesystem::u8path(path));
    unsigned long pid = 0;
    return in >> pid ? pid : 0;
}

bool StopServer(unsigned long pid, DWORD timeoutMs, bool& stopped) {
    stopped = false;
    HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, StopEventName(pid).c_str());
    if (!event)
        return false;
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    SetEvent(event);
    CloseHandle(event);
    if (process) {
        stopped = WaitForSingleObject(process, timeoutMs) == WAIT_OBJECT_0;
        CloseHandle(process);
    }
    return true;
}

namespace platform {
namespace {

// The environment variable that hands the background server the pipe to its starter.
constexpr wchar_t kReadyVariable[] = L"TARVELO_SUGGEST_READY";
HANDLE g_readyPipe = nullptr;

const bool g_socketsReady = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}();

std::string Environment(const wchar_t* name) {
    wchar_t value[MAX_PATH * 2];
    const DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH * 2);
    return length > 0 && length < MAX_PATH * 2 ? Narrow(value) : std::string();
}

std::string LocalAppData() {
    std::string path = Environment(L"LOCALAPPDATA");
    if (path.empty()) {
        wchar_t* known = nullptr;
        if (SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known) == S_OK)
            path = Narrow(known);
        CoTaskMemFree(known);
    }
    return path.empty() ? "." : path;
}

// A handle the background server inherits: the log (appended), or NUL.
HANDLE InheritableOutput(const std::string& logFile) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const std::wstring name = logFile.empty() ? L"NUL" : Widen(logFile);
    return CreateFileW(name.c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                       OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::uintmax_t FileSize(const std::string& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(std::filesystem::u8path(path), error);
    return error ? 0 : size;
}

// What the background server wrote to the log since `from`: its reason for not starting.
void ShowLogFrom(const std::string& logFile, std::uintmax_t from) {
    std::ifstream in(std::filesystem::u8path(logFile), std::ios::binary);
    in.seekg(static_cast<std::streamoff>(from));
    std::cerr << in.rdbuf();
}

// Starts this program again, detached from the console, with the same command line; the
// output and the pipe's write end are the only handles it inherits. Any other inheritable handle
// the starter holds, such as the output pipe of an installer that started it, would otherwise
// live on in the server, and whoever reads that pipe would wait for the server's end.
bool StartDetached(HANDLE output, HANDLE readyWrite, PROCESS_INFORMATION& process) {
    HANDLE inherited[] = {output, readyWrite};
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> list(size);
    const auto attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list.data());
    if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size))
        return false;
    UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                              sizeof inherited, nullptr, nullptr);
    SetEnvironmentVariableW(kReadyVariable,
                            std::to_wstring(reinterpret_cast<std::uintptr_t>(readyWrite)).c_str());
    const std::wstring exe = ThisProgramPath();
    std::wstring commandLine = GetCommandLineW();
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = output;
    startup.StartupInfo.hStdOutput = output;
    startup.StartupInfo.hStdError = output;
    startup.lpAttributeList = attributes;
    // Out of the starter's job where allowed, so closing the window it ran in does not end it.
    const DWORD flags = DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP | EXTENDED_STARTUPINFO_PRESENT;
    bool started = CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                  flags | CREATE_BREAKAWAY_FROM_JOB, nullptr, nullptr,
                                  &startup.StartupInfo, &process);
    if (!started)
        started = CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags, nullptr,
                                 nullptr, &startup.StartupInfo, &process);
    SetEnvironmentVariableW(kReadyVariable, nullptr);
    DeleteProcThreadAttributeList(attributes);
    return started;
}

// The stop requests of this process, for the console's handler.
HANDLE g_stopEvent = nullptr;
HANDLE g_finishedEvent = nullptr;
// The console's event that asked, or none: `tarvelo-suggest stop` (or install, uninstall,
// setup) set the stop event from another process.
constexpr DWORD kNoConsoleEvent = ~DWORD(0);
std::atomic<DWORD> g_consoleEvent{kNoConsoleEvent};

std::string StopReason(DWORD consoleEvent) {
    switch (consoleEvent) {
    case CTRL_C_EVENT:
        return "Ctrl+C";
    case CTRL_BREAK_EVENT:
        return "Ctrl+Break";
    case CTRL_CLOSE_EVENT:
        return "its console window closing";
    case CTRL_LOGOFF_EVENT:
        return "the user logging off";
    case CTRL_SHUTDOWN_EVENT:
        return "Windows shutting down";
    case kNoConsoleEvent:
        return "the stop command (tarvelo-suggest stop, install, uninstall or setup)";
    }
    return "console event " + std::to_string(consoleEvent);
}

BOOL WINAPI OnConsoleControl(DWORD type) {
    DWORD none = kNoConsoleEvent;
    g_consoleEvent.compare_exchange_strong(none, type);
    SetEvent(g_stopEvent);
    // For these the process ends when the handler returns: let the server finish first.
    if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT)
        WaitForSingleObject(g_finishedEvent, 4000);
    return TRUE;
}

// A background server has no console, and a program with user32 loaded gets no console event
// at logoff or shutdown anyway: Windows asks its top-level windows (WM_QUERYENDSESSION, then
// WM_ENDSESSION, after which the process may end at once). A hidden window of the server's own
// hears that, asks the server to stop and lets it finish first.
constexpr wchar_t kSessionWindowClass[] = L"TarveloSuggestSession";

LRESULT CALLBACK OnSessionMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_QUERYENDSESSION)
        return TRUE;
    if (message == WM_ENDSESSION && wParam) {
        DWORD none = kNoConsoleEvent;
        g_consoleEvent.compare_exchange_strong(
            none, (lParam & ENDSESSION_LOGOFF) ? CTRL_LOGOFF_EVENT : CTRL_SHUTDOWN_EVENT);
        SetEvent(g_stopEvent);
        WaitForSingleObject(g_finishedEvent, 4000);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The hidden window's thread; it ends with the process.
void ListenForTheSessionsEnd() {
    std::thread([] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &OnSessionMessage;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kSessionWindowClass;
        RegisterClassW(&windowClass);
        if (!CreateWindowExW(0, kSessionWindowClass, L"tarvelo-suggest", WS_OVERLAPPED, 0, 0, 0,
                             0, nullptr, nullptr, windowClass.hInstance, nullptr))
            return;
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0)
            DispatchMessageW(&message);
    }).detach();
}

} // namespace

std::string DataDirectory() {
    return InDirectory(LocalAppData(), "Tarvelo");
}

std::string SystemCodePage() {
    return std::to_string(GetACP());
}

std::string SampleInventoryHint() {
    return "the sample inventory is sample\\wordnet.db beside tarvelo-suggest.exe";
}

std::string SampleInventory() {
    const std::wstring exe = ThisProgramPath();
    if (exe.empty())
        return std::string();
    const std::filesystem::path folder = std::filesystem::path(exe).parent_path();
    return Narrow((folder / L"sample" / L"wordnet.db").wstring());
}

std::string InDirectory(const std::string& directory, const std::string& name) {
    const bool separated =
        !directory.empty() && (directory.back() == '\\' || directory.back() == '/');
    return directory + (separated ? "" : "\\") + name;
}

std::string DefaultPidFile() {
    return InDirectory(DataDirectory(), "tarvelo-suggest.pid");
}

std::string DefaultLogFile() {
    return InDirectory(DataDirectory(), "tarvelo-suggest.log");
}

// The volume's serial number and the file's id on it (NTFS counts reuses of a file record into
// the id, so a file put in place of another differs). Not the creation time: Wine gives the
// time of the last write there, so every write would look like another file. Not
// GetFileInformationByHandle: for the volume's serial number it gives, Wine opens the volume
// each time (and says so where it may not). Windows 7 has no FileIdInfo: its file index then.
bool FileIdentity(const std::string& path, std::uint64_t& device, std::uint64_t& file) {
    HANDLE handle = CreateFileW(Widen(path).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    // FILE_ID_INFO and its class (Windows 8 on), which the Windows 7 headers leave out.
    struct {
        ULONGLONG volume;
        BYTE id[16];
    } id{};
    constexpr auto kFileIdInfo = static_cast<FILE_INFO_BY_HANDLE_CLASS>(18);
    bool known = GetFileInformationByHandleEx(handle, kFileIdInfo, &id, sizeof id);
    if (known) {
        std::uint64_t halves[2];
        std::memcpy(halves, id.id, sizeof halves);
        device = id.volume;
        file = halves[0] ^ halves[1];
    } else {
        using QueryInformationFile = LONG(WINAPI*)(HANDLE, IO_STATUS_BLOCK*, void*, ULONG, int);
        static const auto query = reinterpret_cast<QueryInformationFile>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationFile")));
        constexpr int kFileInternalInformation = 6;
        LARGE_INTEGER index{};
        IO_STATUS_BLOCK status{};
        known = query && query(handle, &status, &index, sizeof index, kFileInternalInformation) == 0;
        device = 0;
        file = static_cast<std::uint64_t>(index.QuadPart);
    }
    CloseHandle(handle);
    return known;
}

std::string ErrorText(DWORD error) {
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = text ? Narrow(text) : std::string();
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.'))
        message.pop_back();
    return message.empty() ? "error " + std::to_string(error) : message;
}

bool HeldByAnotherProgram(const std::string& path) {
    HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
    }
    // A range locked with LockFileEx opens, but cannot be read.
    char byte = 0;
    DWORD read = 0;
    const bool locked =
        !ReadFile(file, &byte, 1, &read, nullptr) && GetLastError() == ERROR_LOCK_VIOLATION;
    CloseHandle(file);
    return locked;
}

// MoveFileEx without MOVEFILE_REPLACE_EXISTING moves only where no file is, in one step.
EMove MoveIfAbsent(const std::string& from, const std::string& to, std::string& why) {
    if (MoveFileExW(Widen(from).c_str(), Widen(to).c_str(), MOVEFILE_WRITE_THROUGH))
        return EMove::Moved;
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
        return EMove::TargetExists;
    why = ErrorText(error);
    return EMove::Failed;
}

// Windows replaces a file only while nobody has it open without sharing its deletion, as
// SQLite opens its files: replacing an inventory being served fails, and says so.
bool MoveReplacing(const std::string& from, const std::string& to, std::string& why) {
    if (MoveFileExW(Widen(from).c_str(), Widen(to).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    why = ErrorText(GetLastError());
    return false;
}

bool WriteNewOwnerOnlyFile(const std::string& path, const std::string& bytes, std::string& why) {
    const HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        why = ErrorText(GetLastError());
        return false;
    }
    DWORD written = 0;
    const bool whole =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size() && FlushFileBuffers(file);
    if (!whole)
        why = ErrorText(GetLastError());
    CloseHandle(file);
    if (!whole)
        DeleteFileW(Widen(path).c_str());
    return whole;
}

std::vector<std::string> Arguments(int argc, char** argv) {
    WriteConsolesInUtf16();
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(Narrow(wide[i]));
    LocalFree(wide);
    return arguments;
}

bool StderrIsTerminal() {
    return _isatty(_fileno(stderr)) != 0;
}

bool StdinIsTerminal() {
    return _isatty(_fileno(stdin)) != 0;
}

long ProcessId() {
    return static_cast<long>(GetCurrentProcessId());
}

std::string RandomBytes(std::size_t n) {
    // rand_s draws from RtlGenRandom, the system's cryptographic source, four bytes a call.
    std::string bytes;
    while (bytes.size() < n) {
        unsigned int value = 0;
        if (rand_s(&value) != 0)
            throw std::runtime_error("no random bytes from the system");
        for (int i = 0; i < 4 && bytes.size() < n; ++i, value >>= 8)
            bytes += static_cast<char>(value & 0xFF);
    }
    return bytes;
}

unsigned ServerPollingFlags() {
    return MHD_USE_POLL;
}

int StartInBackground(const std::string& logFile, long& pid) {
    const std::string handed = Environment(kReadyVariable);
    if (!handed.empty()) {
        g_readyPipe = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::stoull(handed)));
        SetEnvironmentVariableW(kReadyVariable, nullptr);
        return -1;
    }
    std::error_code ignored;
    if (!logFile.empty())
        std::filesystem::create_directories(std::filesystem::u8path(logFile).parent_path(),
                                            ignored);
    const std::uintmax_t logStart = logFile.empty() ? 0 : FileSize(logFile);
    HANDLE output = InheritableOutput(logFile);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readyRead = nullptr, readyWrite = nullptr;
    PROCESS_INFORMATION process{};
    if (output == INVALID_HANDLE_VALUE || !CreatePipe(&readyRead, &readyWrite, &inherit, 0)) {
        std::cerr << "tarvelo-suggest: cannot start in the background: cannot open "
                  << (logFile.empty() ? "NUL" : logFile) << "\n";
        return 1;
    }
    SetHandleInformation(readyRead, HANDLE_FLAG_INHERIT, 0);
    const bool started = StartDetached(output, readyWrite, process);
    CloseHandle(readyWrite);
    CloseHandle(output);
    if (!started) {
        CloseHandle(readyRead);
        std::cerr << "tarvelo-suggest: cannot start in the background (error " << GetLastError()
                  << ")\n";
        return 1;
    }
    char status = 1;
    DWORD read = 0;
    if (!ReadFile(readyRead, &status, 1, &read, nullptr) || read != 1)
        status = 1;
    CloseHandle(readyRead);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    pid = static_cast<long>(process.dwProcessId);
    if (status != 0 && !logFile.empty())
        ShowLogFrom(logFile, logStart);
    return status;
}

bool WritePidFile(const std::string& path, long pid, std::string& why) {
    // Opened as it is: a link or junction is refused, not followed.
    HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        why = "cannot open it (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const std::string text = std::to_string(pid) + "\r\n";
    DWORD written = 0;
    bool done = false;
    if (!GetFileInformationByHandle(file, &info))
        why = "cannot read its attributes";
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        why = "it is a symbolic link";
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        why = "it is not a regular file";
    else if (info.nNumberOfLinks > 1)
        why = "it has other names (hard links)";
    else if (!SetEndOfFile(file) ||
             !WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
             written != text.size())
        why = "cannot write it (error " + std::to_string(GetLastError()) + ")";
    else
        done = true;
    CloseHandle(file);
    return done;
}

void StopBackground(long pid) {
    bool stopped = false;
    StopServer(static_cast<unsigned long>(pid), 10000, stopped);
}

void ReportBackgroundStatus(int status, const std::string&) {
    if (!g_readyPipe)
        return;
    const char byte = static_cast<char>(status);
    DWORD written = 0;
    WriteFile(g_readyPipe, &byte, 1, &written, nullptr);
    CloseHandle(g_readyPipe);
    g_readyPipe = nullptr;
}

// Windows' heap keeps freed blocks for reuse by itself (its low-fragmentation heap).
void KeepFreedMemoryForTheNextRequest() {}

CStopRequests::CStopRequests() {
    g_stopEvent = CreateEventW(nullptr, TRUE, FALSE, StopEventName(GetCurrentProcessId()).c_str());
    g_finishedEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // A process started in a console process group of its own ignores Ctrl+C unless told.
    SetConsoleCtrlHandler(nullptr, FALSE);
    SetConsoleCtrlHandler(&OnConsoleControl, TRUE);
    ListenForTheSessionsEnd();
}

CStopRequests::~CStopRequests() {
    SetEvent(g_finishedEvent);
    SetConsoleCtrlHandler(&OnConsoleControl, FALSE);
}

std::string CStopRequests::Wait() {
    WaitForSingleObject(g_stopEvent, INFINITE);
    return StopReason(g_consoleEvent.load());
}

} // namespace platform
} // namespace tarvelo
