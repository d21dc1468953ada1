// The commands only Windows has:
//
//   tarvelo-suggest [--db FILE] install [--listen HOST[:PORT]] [--codepage CP]
//                                       [--token-file FILE] [--allow-host NAME]...
//                                       [--allow-imports]
//                                          start serving at every logon of this user, and now
//                                          (without --db: the inventory serve chooses)
//   tarvelo-suggest install --upstream URL [--token-file FILE] ...
//                                          the same, serving the team's inventory at URL
//   tarvelo-suggest uninstall              stop serving and no longer start at logon
//   tarvelo-suggest stop [--pid-file FILE] stop the server `serve --background` started
//   tarvelo-suggest.exe double-clicked     start serving unless a service runs, say how to go on
//   files dropped on tarvelo-suggest.exe   import them into the user's own inventory (main.cpp),
//                                          then wait for a key
//
// Starting at logon is a value in the user's own Run key
// (HKCU\Software\Microsoft\Windows\CurrentVersion\Run): it needs no administrator rights,
// Windows runs it at this user's logon only, the user sees it (and can turn it off) in Task
// Manager's Startup apps, and removing it is removing one value.

#include "service/src/commands/AccessOptions.h"
#include "service/src/commands/PlatformCommands.h"
#include "service/src/http/Client.h"
#include "service/src/http/Server.h"
#include "service/src/http/Token.h"
#include "service/src/http/UpstreamClient.h"
#include "service/src/inventory/Inventory.h"
#include "service/src/inventory/InventoryChoice.h"
#include "service/src/platform/Platform.h"
#include "service/src/platform/WindowsProcess.h"
#include "service/src/platform/WindowsText.h"
#include "service/src/text/CodePage.h"

#include <CLI/CLI.hpp>
#include <shellapi.h>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>

namespace tarvelo::platform {
namespace {

constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kRunValue[] = L"Tarvelo suggestion service";
constexpr DWORD kStopTimeoutMs = 10000;
// uninstall waits longer: the uninstaller deletes the program once it returns, and a server
// stopping after a day's imports empties a large write-ahead log first.
constexpr DWORD kUninstallStopTimeoutMs = 60000;
// The address the program asks.
constexpr int kProgramPort = 8631;

enum class ECommand { None, Install, Uninstall, Stop };
ECommand g_command = ECommand::None;
const std::string* g_dbPath = nullptr;
const CLI::Option* g_dbOption = nullptr;
std::string g_pidFile;
std::string g_listen;
std::optional<std::string> g_codePage;
SAccessOptions g_access;
// The team's service the installed service is in front of (serve --upstream); the token of
// g_access.tokenFile goes with every request to it.
std::string g_upstream;
bool g_tokenOverHttp = false;

std::wstring Quoted(const std::string& text) {
    return L"\"" + Widen(text) + L"\"";
}

bool ReadRunValue(std::wstring& value) {
    wchar_t data[4096];
    DWORD bytes = sizeof data;
    DWORD type = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, kRunValue, RRF_RT_REG_SZ, &type, data, &bytes) !=
        ERROR_SUCCESS)
        return false;
    value = data;
    return true;
}

std::string ThisProgram() {
    return Narrow(ThisProgramPath());
}

// The program a command line starts: its first argument, quoted or not.
std::wstring ProgramOf(const std::wstring& commandLine) {
    if (!commandLine.empty() && commandLine[0] == L'"')
        return commandLine.substr(1, commandLine.find(L'"', 1) - 1);
    return commandLine.substr(0, commandLine.find(L' '));
}

// The Run value, when it names a program that is no longer there (the program folder moved
// or removed without uninstalling): empty otherwise.
std::wstring StaleRunValue() {
    std::wstring value;
    if (!ReadRunValue(value))
        return {};
    const DWORD attributes = GetFileAttributesW(ProgramOf(value).c_str());
    return attributes == INVALID_FILE_ATTRIBUTES ? value : std::wstring();
}

// The command line the Run value holds: this program, serving the inventory in the background
// with the serve options install was given. Without --codepage it serves the system's code page
// of the logon, which follows the user changing it.
// Without --db given to install it names no inventory, so each logon's server chooses (the
// user's own once it holds keywords, else the sample).
// With --upstream it names the team's service instead, and the token file by its full path.
std::wstring ServeCommandLine(const std::string& dbPath, const std::string& listen,
                              const std::string& codePage) {
    std::wstring access;
    for (const std::string& argument : AccessArguments(g_access))
        access += L" " + (argument.rfind("--", 0) == 0 ? Widen(argument) : Quoted(argument));
    return Quoted(ThisProgram()) + (dbPath.empty() ? L"" : L" --db " + Quoted(dbPath)) +
           L" serve --background" + (listen.empty() ? L"" : L" --listen " + Quoted(listen)) +
           (codePage.empty() ? L"" : L" --codepage " + Quoted(codePage)) + access +
           (g_upstream.empty() ? L"" : L" --upstream " + Quoted(g_upstream)) +
           (g_tokenOverHttp ? L" --token-over-http" : L"");
}

// The checks serve makes of --upstream and --token-file, before they are written for every
// logon; 0, or the exit status (said why).
int CheckUpstream(bool dbGiven) {
    if (g_upstream.empty())
        return 0;
    SUpstreamUrl url;
    std::string why, token;
    if (dbGiven) {
        std::cerr << "tarvelo-suggest: --db and --upstream together: a service in front of the "
                     "team's has no inventory of its own; not installed\n";
        return 2;
    }
    if (!ParseUpstreamUrl(g_upstream, url, why)) {
        std::cerr << "tarvelo-suggest: " << why << "; not installed\n";
        return 2;
    }
    if (g_access.tokenFile.empty())
        return 0;
    try {
        token = ReadTokenFile(g_access.tokenFile);
    } catch (const std::runtime_error& error) {
        std::cerr << "tarvelo-suggest: " << error.what() << "; not installed\n";
        return 2;
    }
    if (!IsLoopbackHost(url.HostHeader()) && !g_tokenOverHttp) {
        std::cerr << "tarvelo-suggest: not sending the token over plain http to " << url.Text()
                  << ", where anyone on the network between can read it (give "
                     "--token-over-http to send it all the same); not installed\n";
        return 2;
    }
    return 0;
}

bool WriteRunValue(const std::wstring& value) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    const LONG result =
        RegSetValueExW(key, kRunValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

bool DeleteRunValue() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return false;
    const LONG result = RegDeleteValueW(key, kRunValue);
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

// Stops the background server of the pid file, if one of ours runs, waiting up to timeoutMs
// for its process to end; says what it did.
void StopRunningServer(const std::string& pidFile, DWORD timeoutMs, bool& wasRunning) {
    const unsigned long pid = ReadPidFile(pidFile);
    bool stopped = false;
    wasRunning = pid != 0 && StopServer(pid, timeoutMs, stopped);
    if (wasRunning)
        std::cout << "tarvelo-suggest: " << (stopped ? "stopped" : "asked to stop")
                  << " the server (pid " << pid << ")\n";
}

// Why the address cannot be served now, or empty. The background server of ours that
// install replaces may hold it; another Tarvelo service or another program may not.
std::string AddressTaken(const std::string& host, int port) {
    std::map<std::string, std::string> fields;
    const EListener listener = AskStatus(host, port, fields);
    if (listener == EListener::Nothing)
        return {};
    const std::string where = UrlHost(host) + ":" + std::to_string(port);
    const unsigned long pid = ReadPidFile(DefaultPidFile());
    HANDLE ours = pid ? OpenEventW(SYNCHRONIZE, FALSE, StopEventName(pid).c_str()) : nullptr;
    if (ours)
        CloseHandle(ours);
    if (listener == EListener::Other)
        return "another program, not Tarvelo, listens on " + where +
               ": close it, or give install another --listen, and install again";
    if (ours)
        return {};
    return "another Tarvelo service already listens on " + where +
           ", one install did not start (a `serve` in a Command Prompt, or one with its own "
           "--pid-file): end it (Ctrl+C in its window, or `tarvelo-suggest stop --pid-file "
           "FILE`) and install again";
}

// Runs a command line, its output going where ours goes; returns its exit status.
int RunAndWait(std::wstring commandLine) {
    std::cout.flush();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError})
        SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
        std::cerr << "tarvelo-suggest: cannot start " << Narrow(ProgramOf(commandLine)) << " ("
                  << ErrorText(GetLastError()) << ")\n";
        return 1;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(status);
}

int Install(const std::string& dbPath, bool given) {
    if (const int status = CheckUpstream(given); status != 0)
        return status;
    std::error_code error;
    const std::string absolute =
        std::filesystem::absolute(std::filesystem::u8path(dbPath), error).u8string();
    const SChosenInventory chosen = ChooseInventory(absolute, given);
    try {
        if (g_upstream.empty())
            CInventory inventory(chosen.path, CInventory::EMode::ReadOnly);
    } catch (const CInventoryError& failure) {
        std::cerr << "tarvelo-suggest: " << failure.what() << "\nnot installed.\n";
        return 1;
    }
    if (g_codePage) {
        try {
            CCodePage::ForPages(*g_codePage);
        } catch (const std::exception& failure) {
            std::cerr << "tarvelo-suggest: " << failure.what() << "; not installed\n";
            return 2;
        }
    }
    std::string host;
    int port = 0;
    if (!ParseListen(g_listen.empty() ? "127.0.0.1" : g_listen, kDefaultPort, host, port)) {
        std::cerr << "tarvelo-suggest: " << ListenMistake(g_listen) << "; not installed\n";
        return 2;
    }
    SAccessRules rules;
    if (std::string why; !AccessRulesFor(g_access, host, rules, why)) {
        std::cerr << "tarvelo-suggest: " << why << "; not installed\n";
        return 2;
    }
    const std::string taken = AddressTaken(host, port);
    if (!taken.empty()) {
        std::cerr << "tarvelo-suggest: not installed: " << taken << "\n";
        return 3;
    }
    const std::wstring commandLine =
        ServeCommandLine(given ? absolute : std::string(), g_listen, g_codePage.value_or(""));
    if (const std::wstring stale = StaleRunValue(); !stale.empty())
        std::cout << "tarvelo-suggest: the logon entry started " << Narrow(ProgramOf(stale))
                  << ", which is no longer there; it is replaced by this program's\n";
    if (!WriteRunValue(commandLine)) {
        std::cerr
            << "tarvelo-suggest: cannot write the logon entry in the registry; not installed\n";
        return 1;
    }
    std::cout << "tarvelo-suggest: installed: serves "
              << (!g_upstream.empty() ? "the team's inventory at " + g_upstream
                  : chosen.movesTo.empty()
                      ? absolute
                      : "the sample " + chosen.path + " until your inventory " + absolute +
                            " holds keywords, then yours,")
              << " from every logon of this user on\n"
              << std::flush;
    bool wasRunning = false;
    StopRunningServer(DefaultPidFile(), kStopTimeoutMs, wasRunning);
    const int status = RunAndWait(commandLine);
    if (status == 3)
        std::cout << "tarvelo-suggest: something else serves the port now; this inventory is "
                     "served from the next logon on\n";
    else if (status != 0)
        std::cerr << "tarvelo-suggest: installed, but the service did not start now (exit status "
                  << status << "; see above); it tries again at the next logon\n";
    return status;
}

int Uninstall() {
    bool wasRunning = false;
    StopRunningServer(DefaultPidFile(), kUninstallStopTimeoutMs, wasRunning);
    std::wstring value;
    const bool installed = ReadRunValue(value);
    if (installed && !DeleteRunValue()) {
        std::cerr << "tarvelo-suggest: cannot remove the logon entry from the registry\n";
        return 1;
    }
    std::cout << "tarvelo-suggest: "
              << (installed ? "uninstalled: no longer starts at logon"
                            : "was not installed to start at logon")
              << "; the inventory " << *g_dbPath << " is kept\n";
    return 0;
}

int Stop(const std::string& pidFile) {
    const unsigned long pid = ReadPidFile(pidFile);
    bool stopped = false;
    if (pid == 0 || !StopServer(pid, kStopTimeoutMs, stopped)) {
        std::cerr << "tarvelo-suggest: no server of ours is running (pid file " << pidFile << ")\n";
        return 1;
    }
    if (!stopped) {
        std::cerr << "tarvelo-suggest: the server (pid " << pid << ") did not stop in time\n";
        return 1;
    }
    std::cout << "tarvelo-suggest: stopped (pid " << pid << ")\n";
    return 0;
}

// Starts the service on the program's address as the logon would (with what `install` set up,
// if it was), unless something answers there; says what runs, or why nothing does. Returns
// 0 when a Tarvelo service runs there now, else the failing exit status (3: another program
// holds the address).
int StartUnlessRunning() {
    const std::string where = "http://127.0.0.1:" + std::to_string(kProgramPort);
    std::map<std::string, std::string> fields;
    switch (AskStatus("127.0.0.1", kProgramPort, fields)) {
    case EListener::Tarvelo:
        std::cout << "The Tarvelo suggestion service already runs on " << where
                  << (fields["problem"].empty() ? "" : ", but cannot serve its inventory now: " +
                                                           fields["problem"])
                  << ".\n";
        return 0;
    case EListener::Other:
        std::cout << "Something that is no Tarvelo service already uses " << where
                  << ": Tarvelo finds no suggestions until that program ends.\n";
        return 3;
    case EListener::Nothing:
        break;
    }
    std::wstring commandLine;
    if (const std::wstring stale = StaleRunValue(); !stale.empty()) {
        std::cout << "The logon entry starts " << Narrow(ProgramOf(stale))
                  << ", which is no longer there: starting this program instead (install it "
                     "again to start it at logon).\n";
        commandLine = ServeCommandLine(std::string(), "", "");
    } else if (!ReadRunValue(commandLine)) {
        commandLine = ServeCommandLine(std::string(), "", "");
    }
    const int status = RunAndWait(commandLine);
    if (status == 0)
        std::cout << "The Tarvelo suggestion service runs on " << where << " now.\n";
    else
        std::cout << "\nThe Tarvelo suggestion service did not start (exit status " << status
                  << "): the lines above say why.\n";
    return status;
}

// Reads the console window's own keyboard, whatever the standard input is.
void WaitForAKey() {
    const HANDLE input =
        CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (input == INVALID_HANDLE_VALUE)
        return;
    FlushConsoleInputBuffer(input);
    INPUT_RECORD record{};
    DWORD read = 0;
    while (ReadConsoleInputW(input, &record, 1, &read) && read == 1)
        if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown)
            break;
    CloseHandle(input);
}

// A Command Prompt shares its console with the programs it starts; Explorer gives a console
// program a console of its own.
bool AloneInItsConsole() {
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) == 1;
}

// Told once, as main starts (RunDoubleClicked, DroppedOnTheProgram): another program that
// attaches to the console later, to read what it shows, does not change how the program was
// started.
bool StartedAlone() {
    static const bool alone = AloneInItsConsole();
    return alone;
}

bool IsAbsolutePath(const std::string& path) {
    return (path.size() > 2 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) ||
           path.rfind("\\\\", 0) == 0;
}

} // namespace

bool DroppedOnTheProgram(const std::vector<std::string>& arguments) {
    if (arguments.size() < 2 || !StartedAlone())
        return false;
    for (auto argument = arguments.begin() + 1; argument != arguments.end(); ++argument)
        if (!IsAbsolutePath(*argument))
            return false;
    return true;
}

void WaitForAKeyIfAlone() {
    if (!StartedAlone())
        return;
    std::cout << "\nPress any key to close this window.\n" << std::flush;
    WaitForAKey();
}

int OpenInBrowser(const std::string& url) {
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", Widen(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (result > 32)
        return 0;
    std::cerr << "tarvelo-suggest: cannot open " << url << " in the browser (error " << result
              << "); open it there yourself\n";
    WaitForAKeyIfAlone();
    return 1;
}

int RunDoubleClicked() {
    if (!StartedAlone())
        return -1;
    const int status = StartUnlessRunning();
    if (status == 0)
        std::cout
            << "\nOpen Tarvelo (Tarvelo in the Start menu, or tarvelo.exe beside this program),\n"
               "type a keyword and press Enter. The service runs until you log off, and from\n"
               "every logon once installed (the installer, or \"tarvelo-suggest install\").\n";
    std::cout << "\nPress any key to close this window.\n" << std::flush;
    WaitForAKey();
    return status;
}

void AddCommands(CLI::App& app, const std::string& dbPath) {
    g_dbPath = &dbPath;
    g_dbOption = app.get_option("--db");
    CLI::App* install = app.add_subcommand(
        "install", "Serve the inventory from every logon of this user on, and start now");
    install->add_option("--listen", g_listen,
                        "HOST or HOST:PORT to serve on (default 127.0.0.1:8631)");
    install->add_option("--codepage", g_codePage,
                        "The program's ANSI code page to serve (default: the system's at logon)");
    AddAccessOptions(*install, g_access);
    CLI::Option* upstream = install->add_option(
        "--upstream", g_upstream,
        "Serve the team's inventory from the service at this http:// URL (not with --db); the "
        "token of --token-file goes with every request to it");
    install
        ->add_flag("--token-over-http", g_tokenOverHttp,
                   "With --upstream and --token-file: send the token also to an upstream on "
                   "another computer")
        ->needs(install->get_option("--token-file"))
        ->needs(upstream);
    install->callback([] { g_command = ECommand::Install; });
    app.add_subcommand("uninstall", "Stop serving and no longer start at logon")->callback([] {
        g_command = ECommand::Uninstall;
    });
    CLI::App* stop = app.add_subcommand("stop", "Stop the server serve --background started");
    g_pidFile = DefaultPidFile();
    stop->add_option("--pid-file", g_pidFile, "The pid file serve --background wrote")
        ->capture_default_str();
    stop->callback([] { g_command = ECommand::Stop; });
}

int RunCommand() {
    switch (g_command) {
    case ECommand::Install:
        return Install(*g_dbPath, g_dbOption->count() > 0);
    case ECommand::Uninstall:
        return Uninstall();
    case ECommand::Stop:
        return Stop(g_pidFile);
    case ECommand::None:
        break;
    }
    return -1;
}

} // namespace tarvelo::platform
