// The per-user installer as a Windows user meets it, run by tools/dist-test.sh in a fresh Wine
// prefix with TARVELO_SETUP naming the installer (a Unix path): installed silently, it leaves a
// Start menu entry, an entry among the installed apps, the service's logon entry and a running
// service, and the installed tarvelo.exe searches through its dialog; installed again over
// that copy after the user set the service up for their own inventory, it keeps that choice;
// uninstalled silently, nothing of it is left but the user's own inventory. With the service's
// port taken by another program, a silent setup fails and says so by its exit status.
#include "tests/app/PackageUse.h"
#include "tests/support/OtherProgram.h"
#include "tests/support/ProcessOutput.h"

#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>
#include <shlobj.h>
#include <wininet.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const DWORD kPatience = 30000; // ms; a bound, not an expected duration
const char kTerm[] = "coffee";
const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tarvelo";
const char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char kRunValue[] = "Tarvelo suggestion service";
const std::string kServiceRoot = "http://127.0.0.1:8631";
// A keyword of the user's own export that the WordNet sample does not hold.
const char kOwnKeyword[] = "kalimba coffee roast";

std::string SetupProgram() {
    const char* setup = std::getenv("TARVELO_SETUP");
    return setup ? WindowsPathOf(setup) : "";
}

std::string KnownFolder(REFKNOWNFOLDERID id) {
    wchar_t* path = nullptr;
    std::string result;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path))) {
        char narrow[MAX_PATH * 2] = {};
        WideCharToMultiByte(CP_ACP, 0, path, -1, narrow, sizeof narrow, nullptr, nullptr);
        result = narrow;
    }
    CoTaskMemFree(path);
    return result;
}

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool ReadString(const char* key, const char* value, std::string& text) {
    char data[4096];
    DWORD bytes = sizeof data;
    if (RegGetValueA(HKEY_CURRENT_USER, key, value, RRF_RT_REG_SZ, nullptr, data, &bytes) !=
        ERROR_SUCCESS)
        return false;
    text = data;
    return true;
}

std::string StringOf(const char* key, const char* value) {
    std::string text;
    return ReadString(key, value, text) ? text : "(none)";
}

bool KeyExists(const char* key) {
    HKEY handle = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return false;
    RegCloseKey(handle);
    return true;
}

// The program a shortcut (.lnk) starts and the arguments it gives, read the way the shell reads
// them.
std::string ShortcutTarget(const std::string& shortcut, std::string* arguments = nullptr) {
    std::string target;
    IShellLinkA* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link))))
        return target;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        wchar_t wide[MAX_PATH * 2] = {};
        MultiByteToWideChar(CP_ACP, 0, shortcut.c_str(), -1, wide, MAX_PATH * 2);
        char path[MAX_PATH * 2] = {};
        char given[MAX_PATH * 2] = {};
        if (SUCCEEDED(file->Load(wide, STGM_READ)) &&
            SUCCEEDED(link->GetPath(path, sizeof path, nullptr, 0)))
            target = path;
        if (arguments && SUCCEEDED(link->GetArguments(given, sizeof given)))
            *arguments = given;
        file->Release();
    }
    link->Release();
    return target;
}

// The ProductVersion of a program's version resource.
std::string ProductVersionOf(const std::string& program) {
    DWORD ignored = 0;
    std::vector<char> block(GetFileVersionInfoSizeA(program.c_str(), &ignored));
    char* version = nullptr;
    UINT length = 0;
    if (block.empty() || !GetFileVersionInfoA(program.c_str(), 0, block.size(), block.data()) ||
        !VerQueryValueA(block.data(), "\\StringFileInfo\\040904b0\\ProductVersion",
                        reinterpret_cast<void**>(&version), &length))
        return "";
    return version;
}

struct SPage {
    DWORD status = 0; // 0: nothing answered
    std::string body;
};

// A page of the service on the program's address, fetched as the program fetches its pages.
SPage Fetch(const std::string& target) {
    SPage page;
    const HINTERNET session =
        InternetOpenA("InstallerEndToEnd", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    const std::string url = kServiceRoot + target;
    const HINTERNET request = InternetOpenUrlA(
        session, url.c_str(), nullptr, 0, INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0);
    if (request) {
        DWORD size = sizeof page.status;
        HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &page.status,
                       &size, nullptr);
        char buffer[4096];
        DWORD got = 0;
        while (InternetReadFile(request, buffer, sizeof buffer, &got) && got > 0)
            page.body.append(buffer, got);
        InternetCloseHandle(request);
    }
    InternetCloseHandle(session);
    return page;
}

// A suggestion page, for a term of plain words.
SPage FetchPage(const std::string& term) {
    std::string target = "/d/searchinventory/suggestion/?term=";
    for (char c : term)
        target += c == ' ' ? std::string("%20") : std::string(1, c);
    return Fetch(target);
}

struct SInstallation {
    std::string folder;   // %LOCALAPPDATA%\Programs\Tarvelo
    std::string menu;     // the Start menu's folder Tarvelo
    std::string shortcut; // its entry of the program
    std::string oldEntry; // the single Start menu entry of earlier versions
    std::string userData; // %LOCALAPPDATA%\Tarvelo
    std::string Program() const { return folder + "\\tarvelo.exe"; }
    std::string Service() const { return folder + "\\tarvelo-suggest.exe"; }
    std::string Uninstaller() const { return folder + "\\uninstall.exe"; }
};

SInstallation Expected() {
    const std::string local = KnownFolder(FOLDERID_LocalAppData);
    const std::string programs = KnownFolder(FOLDERID_Programs);
    return {local + "\\Programs\\Tarvelo", programs + "\\Tarvelo",
            programs + "\\Tarvelo\\Tarvelo.lnk", programs + "\\Tarvelo.lnk", local + "\\Tarvelo"};
}

// Everything an installation leaves: files, Start menu entry, apps entry, logon entry, and a
// service answering on the program's address. The logon entry must hold servedFile.
void ExpectInstalled(const SInstallation& at, const std::string& servedFile) {
    for (const char* file :
         {"tarvelo.exe", "tarvelo-suggest.exe", "README.txt", "THIRD-PARTY-NOTICES.txt",
          "sample\\wordnet.db", "sample\\WORDNET-LICENSE.txt", "uninstall.exe"})
        EXPECT_TRUE(Exists(at.folder + "\\" + file)) << file;
    // The dictionaries the release ships, each a .aff and a .dic file.
    const std::string names = TARVELO_SHIPPED_DICTIONARIES;
    for (std::size_t start = 0, end; start < names.size(); start = end + 1) {
        end = names.find(',', start);
        if (end == std::string::npos)
            end = names.size();
        for (const char* extension : {".aff", ".dic"}) {
            const std::string file = "dictionaries\\" + names.substr(start, end - start) + extension;
            EXPECT_TRUE(Exists(at.folder + "\\" + file)) << file;
        }
    }
    // The Start menu's entries: the program, its README, the import that files are dropped on
    // (the program's drop command), and the service's pages (an Internet shortcut).
    EXPECT_EQ(ShortcutTarget(at.shortcut), at.Program());
    EXPECT_EQ(ShortcutTarget(at.menu + "\\Tarvelo README.lnk"), at.folder + "\\README.txt");
    std::string arguments;
    EXPECT_EQ(ShortcutTarget(at.menu + "\\Import keywords into Tarvelo.lnk", &arguments),
              at.Service());
    EXPECT_EQ(arguments, "drop");
    char url[512] = {};
    GetPrivateProfileStringA("InternetShortcut", "URL", "", url, sizeof url,
                             (at.menu + "\\Tarvelo keywords.url").c_str());
    EXPECT_STREQ(url, "http://127.0.0.1:8631/");
    EXPECT_FALSE(Exists(at.oldEntry)) << "the entry of an earlier version is left";

    EXPECT_EQ(StringOf(kUninstallKey, "DisplayName"), "Tarvelo");
    EXPECT_EQ(StringOf(kUninstallKey, "DisplayVersion"), ProductVersionOf(at.Program()));
    EXPECT_EQ(StringOf(kUninstallKey, "Publisher"), "Tarvelo developers");
    EXPECT_EQ(StringOf(kUninstallKey, "UninstallString"), "\"" + at.Uninstaller() + "\"");
    EXPECT_EQ(StringOf(kUninstallKey, "QuietUninstallString"), "\"" + at.Uninstaller() + "\" /S");
    DWORD kilobytes = 0, size = sizeof kilobytes;
    EXPECT_EQ(RegGetValueA(HKEY_CURRENT_USER, kUninstallKey, "EstimatedSize", RRF_RT_REG_DWORD,
                           nullptr, &kilobytes, &size),
              ERROR_SUCCESS);
    // At least the sample inventory, which is most of it.
    WIN32_FILE_ATTRIBUTE_DATA sample{};
    GetFileAttributesExA((at.folder + "\\sample\\wordnet.db").c_str(), GetFileExInfoStandard,
                         &sample);
    EXPECT_GE(kilobytes, sample.nFileSizeLow / 1024);

    // The logon's service chooses its inventory itself: the Run value names none.
    const std::string run = StringOf(kRunKey, kRunValue);
    EXPECT_EQ(run.rfind("\"" + at.Service() + "\"", 0), 0u) << run;
    EXPECT_EQ(run.find("--db"), std::string::npos) << run;
    const SRun status = RunCaptured("\"" + at.Service() + "\" status", kPatience);
    EXPECT_NE(status.out.find("inventory: " + servedFile), std::string::npos) << status.out;
    EXPECT_EQ(FetchPage(kTerm).status, 200u);
    // The service's own pages speak to a Windows user of what they have.
    EXPECT_NE(Fetch("/help").body.find("Start menu"), std::string::npos);
    EXPECT_EQ(Fetch("/help").body.find("make run"), std::string::npos);
    EXPECT_EQ(Fetch("/about").body.find("no installation"), std::string::npos);
}

// Another program's web server on the service's port: it answers every request with a page
// that is not Tarvelo's, until it goes.
class CAnotherServer {
public:
    explicit CAnotherServer(u_short port) {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        m_socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_listening = bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                      listen(m_socket, 16) == 0;
        if (m_listening)
            m_answerer = std::thread([this] { Answer(); });
    }
    ~CAnotherServer() {
        closesocket(m_socket); // ends the accept
        if (m_answerer.joinable())
            m_answerer.join();
        WSACleanup();
    }
    bool Listening() const { return m_listening; }

private:
    void Answer() {
        static const char kPage[] = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nanother program\n";
        for (SOCKET client; (client = accept(m_socket, nullptr, nullptr)) != INVALID_SOCKET;) {
            char request[4096];
            recv(client, request, sizeof request, 0);
            send(client, kPage, static_cast<int>(sizeof kPage - 1), 0);
            closesocket(client);
        }
    }
    SOCKET m_socket = INVALID_SOCKET;
    bool m_listening = false;
    std::thread m_answerer;
};

SRun RunSetup() {
    return RunCaptured("\"" + SetupProgram() + "\" /S", kPatience);
}

TEST(InstallerEndToEnd, InstallsUpgradesInPlaceAndUninstallsKeepingTheUsersInventory) {
    ASSERT_FALSE(SetupProgram().empty()) << "TARVELO_SETUP names no installer";
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    const SInstallation at = Expected();
    ASSERT_FALSE(Exists(at.folder)) << "the prefix is not fresh";

    // A first installation serves the sample.
    const SRun first = RunSetup();
    ASSERT_EQ(first.status, 0u) << first.out;
    const std::string sample = at.folder + "\\sample\\wordnet.db";
    {
        SCOPED_TRACE("installed");
        ExpectInstalled(at, sample);
    }
    const SRun query =
        RunCaptured("\"" + at.Service() + "\" --db \"" + sample + "\" query " + kTerm, kPatience);
    ASSERT_EQ(query.status, 0u) << query.out;
    SRow seed;
    std::vector<SRow> expected;
    ParseQuery(query.out, seed, expected);
    ASSERT_GT(expected.size(), 3u) << query.out;
    {
        SCOPED_TRACE("the installed program, started as its Start menu entry starts it");
        ExpectSearchShows(ShortcutTarget(at.shortcut), kTerm, seed, expected);
    }

    // The user imports an export of their own, as README.txt says, and the running service
    // moves to it with no other command.
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    const std::string ownExport = std::string(temp) + "own-export.csv";
    std::ofstream(ownExport) << "Keyword,Volume\n" << kOwnKeyword << ",1234\n";
    const std::string inventory = at.userData + "\\inventory.db";
    const SRun import =
        RunCaptured("\"" + at.Service() + "\" import \"" + ownExport + "\"", kPatience);
    ASSERT_EQ(import.status, 0u) << import.out;
    EXPECT_TRUE(PollUntil(
        [&] { return FetchPage("kalimba").body.find(kOwnKeyword) != std::string::npos; },
        kPatience));

    // Installed again over that copy: in place, and the service still serves what the user chose.
    // The single Start menu entry an earlier version made goes.
    ASSERT_TRUE(CopyFileA(at.shortcut.c_str(), at.oldEntry.c_str(), FALSE));
    const SRun again = RunSetup();
    ASSERT_EQ(again.status, 0u) << again.out;
    {
        SCOPED_TRACE("installed again");
        ExpectInstalled(at, inventory);
    }
    EXPECT_NE(FetchPage("kalimba").body.find(kOwnKeyword), std::string::npos);

    // Uninstalled: the uninstaller runs as a copy of itself, so its end is the folder's going.
    const SRun uninstall = RunCaptured("\"" + at.Uninstaller() + "\" /S", kPatience);
    ASSERT_EQ(uninstall.status, 0u) << uninstall.out;
    EXPECT_TRUE(PollUntil([&] { return !Exists(at.folder); }, kPatience)) << at.folder;
    EXPECT_FALSE(Exists(at.menu));
    EXPECT_FALSE(Exists(at.oldEntry));
    EXPECT_FALSE(KeyExists(kUninstallKey));
    EXPECT_EQ(StringOf(kRunKey, kRunValue), "(none)");
    EXPECT_EQ(FetchPage(kTerm).status, 0u) << "a service still answers";
    EXPECT_TRUE(Exists(inventory)) << "the user's own inventory was not kept";
    CoUninitialize();
}

// Another program holds the service's port: a silent setup installs the files but fails, with
// exit status 3, and sets up no logon entry, so nothing reports success that did not happen.
TEST(InstallerEndToEnd, ASilentSetupWhoseServiceCannotStartFailsAndKeepsTheFiles) {
    ASSERT_FALSE(SetupProgram().empty()) << "TARVELO_SETUP names no installer";
    const SInstallation at = Expected();
    ASSERT_FALSE(Exists(at.folder)) << "the prefix is not fresh";
    {
        const CAnotherServer other(8631);
        ASSERT_TRUE(other.Listening());
        const SRun setup = RunSetup();
        EXPECT_EQ(setup.status, 3u) << setup.out;
        for (const std::string& file : {at.Program(), at.Service(), at.Uninstaller()})
            EXPECT_TRUE(Exists(file)) << file;
        EXPECT_EQ(StringOf(kRunKey, kRunValue), "(none)");
    }
    const SRun uninstall = RunCaptured("\"" + at.Uninstaller() + "\" /S", kPatience);
    ASSERT_EQ(uninstall.status, 0u) << uninstall.out;
    EXPECT_TRUE(PollUntil([&] { return !Exists(at.folder); }, kPatience)) << at.folder;
}

// The uninstaller removes the program only once no server of it runs any more: here one that
// uninstall does not stop (its own pid file and port, as a `serve` in a Command Prompt), which
// ends while the uninstaller waits. Removing files without waiting left the program behind.
TEST(InstallerEndToEnd, TheUninstallerWaitsForTheProgramToBeFree) {
    ASSERT_FALSE(SetupProgram().empty()) << "TARVELO_SETUP names no installer";
    const SInstallation at = Expected();
    ASSERT_FALSE(Exists(at.folder)) << "the prefix is not fresh";
    const SRun setup = RunSetup();
    ASSERT_EQ(setup.status, 0u) << setup.out;
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    const std::string pidFile = std::string(temp) + "other-server.pid";
    const std::string service = "\"" + at.Service() + "\" ";
    const SRun other = RunCaptured(service + "serve --listen 127.0.0.1:18662 --background "
                                             "--pid-file \"" + pidFile + "\"",
                                   kPatience);
    ASSERT_EQ(other.status, 0u) << other.out;

    // Started without waiting: the uninstaller's copy of itself, which does the work, runs
    // until the program is removed.
    std::string uninstall = "\"" + at.Uninstaller() + "\" /S";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessA(nullptr, uninstall.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process));
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // The logon entry goes just before the program's files.
    ASSERT_TRUE(PollUntil([] { return StringOf(kRunKey, kRunValue) == "(none)"; }, kPatience));
    EXPECT_TRUE(Exists(at.Service())) << "the program went while a server of it ran";
    const SRun stop = RunCaptured(service + "stop --pid-file \"" + pidFile + "\"", kPatience);
    EXPECT_EQ(stop.status, 0u) << stop.out;
    EXPECT_TRUE(PollUntil([&] { return !Exists(at.folder); }, kPatience)) << at.folder;
}

// The text of a window of another process (GetWindowText reads only captions there).
std::string ControlText(HWND window) {
    char text[2048] = {};
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                        SMTO_ABORTIFHUNG, 2000, &ignored);
    return text;
}

// A window, or a control of one, whose text holds the words; nullptr when none shows now.
HWND WindowWithText(const std::string& words) {
    struct SSearch {
        const std::string& words;
        HWND found = nullptr;
    } search{words};
    EnumWindows(
        [](HWND top, LPARAM state) -> BOOL {
            auto* found = reinterpret_cast<SSearch*>(state);
            if (!IsWindowVisible(top))
                return TRUE;
            EnumChildWindows(
                top,
                [](HWND window, LPARAM state) -> BOOL {
                    auto* found = reinterpret_cast<SSearch*>(state);
                    if (!IsWindowVisible(window) ||
                        ControlText(window).find(found->words) == std::string::npos)
                        return TRUE;
                    found->found = window;
                    return FALSE;
                },
                state);
            return found->found == nullptr;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Presses a button of a box or page as a click does: the button's notification to its window.
void Press(HWND window, int button) {
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(window, button)));
}

// The box "Tarvelo is open" that setup and the uninstaller show, once it shows (bounded).
HWND WaitForTheOpenBox() {
    HWND text = nullptr;
    PollUntil([&] { return (text = WindowWithText("Tarvelo is open.")) != nullptr; }, kPatience);
    return text ? GetAncestor(text, GA_ROOT) : nullptr;
}

const char kOpenBoxWords[] =
    "Tarvelo is open. Close Tarvelo, then click Retry.\r\nCancel leaves Tarvelo as it is.";

PROCESS_INFORMATION Start(std::string commandLine) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                   &startup, &process);
    return process;
}

DWORD WaitForEnd(PROCESS_INFORMATION& process) {
    DWORD status = 0xFFFFFFFF;
    if (WaitForSingleObject(process.hProcess, kPatience) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    process = {};
    return status;
}

// Closes the program as its window's close box does, and waits for it to end.
void CloseProgram(PROCESS_INFORMATION& program) {
    EnumWindows(
        [](HWND window, LPARAM pid) -> BOOL {
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == static_cast<DWORD>(pid))
                PostMessageA(window, WM_CLOSE, 0, 0);
            return TRUE;
        },
        static_cast<LPARAM>(program.dwProcessId));
    if (WaitForSingleObject(program.hProcess, kPatience) != WAIT_OBJECT_0)
        TerminateProcess(program.hProcess, 1);
    WaitForEnd(program);
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The pid of the service answering on the program's address, or "" when none does.
std::string ServicePid(const SInstallation& at) {
    const SRun status = RunCaptured("\"" + at.Service() + "\" status", kPatience);
    const std::size_t pid = status.out.find("(pid ");
    return status.status != 0 || pid == std::string::npos
               ? std::string()
               : status.out.substr(pid + 5, status.out.find(')', pid) - pid - 5);
}

// What must not change while Tarvelo is open: a mark added to README.txt (setup would write the
// file again), the uninstaller that setup writes anew, the running service (its pid), the
// logon entry, the apps entry and the Start menu.
struct SUntouched {
    std::string readme, uninstaller, pid, run, version;
    bool menu = false;
    static SUntouched Of(const SInstallation& at) {
        return {ReadAll(at.folder + "\\README.txt"), ReadAll(at.Uninstaller()), ServicePid(at),
                StringOf(kRunKey, kRunValue), StringOf(kUninstallKey, "DisplayVersion"),
                Exists(at.shortcut)};
    }
    void ExpectSame(const SInstallation& at) const {
        const SUntouched now = Of(at);
        EXPECT_EQ(now.readme, readme) << "README.txt was written";
        EXPECT_TRUE(now.uninstaller == uninstaller) << "uninstall.exe was written";
        EXPECT_FALSE(now.pid.empty()) << "no service answers";
        EXPECT_EQ(now.pid, pid) << "the service was stopped";
        EXPECT_EQ(now.run, run);
        EXPECT_EQ(now.version, version);
        EXPECT_EQ(now.menu, menu);
        EXPECT_TRUE(Exists(at.Program()) && Exists(at.Service()));
    }
};

// Setup and the uninstaller meet the installation's tarvelo.exe open: before they stop the
// service or touch a file, silently they end with status 5; with a window the box "Tarvelo is
// open" asks to close it, Cancel ends changing nothing, and Retry once it is closed goes on to
// the upgrade page, which names the version installed.
TEST(InstallerEndToEnd, WithTarveloOpenSetupAndUninstallChangeNothing) {
    ASSERT_FALSE(SetupProgram().empty()) << "TARVELO_SETUP names no installer";
    const SInstallation at = Expected();
    ASSERT_FALSE(Exists(at.folder)) << "the prefix is not fresh";
    ASSERT_EQ(RunSetup().status, 0u);
    std::ofstream(at.folder + "\\README.txt", std::ios::app | std::ios::binary) << "mark\r\n";
    // As an earlier version would have left it.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kUninstallKey, 0, KEY_SET_VALUE, &key),
              ERROR_SUCCESS);
    RegSetValueExA(key, "DisplayVersion", 0, REG_SZ, reinterpret_cast<const BYTE*>("1.30"), 5);
    RegCloseKey(key);
    PROCESS_INFORMATION program = Start("\"" + at.Program() + "\"");
    ASSERT_NE(program.hProcess, nullptr);
    WaitForInputIdle(program.hProcess, kPatience);
    const SUntouched before = SUntouched::Of(at);
    ASSERT_FALSE(before.pid.empty()) << "no service answers after setup";

    const std::string inPlace = " /S _?=" + at.folder; // the uninstaller's status is its own
    for (const std::string& silent :
         {"\"" + SetupProgram() + "\" /S", "\"" + at.Uninstaller() + "\"" + inPlace}) {
        SCOPED_TRACE(silent);
        EXPECT_EQ(RunCaptured(silent, kPatience).status, 5u);
        before.ExpectSame(at);
    }

    // Cancel, in setup and in the uninstaller (whose copy of itself shows the box).
    for (const std::string& shown : {"\"" + SetupProgram() + "\"", "\"" + at.Uninstaller() + "\""}) {
        SCOPED_TRACE(shown);
        PROCESS_INFORMATION run = Start(shown);
        const HWND box = WaitForTheOpenBox();
        ASSERT_NE(box, nullptr) << "no box says Tarvelo is open";
        EXPECT_NE(WindowWithText(kOpenBoxWords), nullptr) << ControlText(GetDlgItem(box, 0xFFFF));
        Press(box, IDCANCEL);
        const DWORD status = WaitForEnd(run);
        if (shown.find("uninstall") == std::string::npos) {
            EXPECT_EQ(status, 5u);
        }
        EXPECT_TRUE(PollUntil([] { return !WindowWithText("Tarvelo is open."); }, kPatience));
        before.ExpectSame(at);
    }

    // Retry once Tarvelo is closed: setup goes on, to the page that says it is an upgrade. Its
    // Cancel ends setup there, before anything was changed.
    PROCESS_INFORMATION setup = Start("\"" + SetupProgram() + "\"");
    const HWND box = WaitForTheOpenBox();
    ASSERT_NE(box, nullptr) << "no box says Tarvelo is open";
    CloseProgram(program);
    Press(box, IDRETRY);
    HWND title = nullptr;
    EXPECT_TRUE(PollUntil(
        [&] { return (title = WindowWithText("Upgrade Tarvelo 1.30 to ")) != nullptr; },
        kPatience));
    EXPECT_NE(WindowWithText("This is an upgrade: Tarvelo 1.30 is installed in " + at.folder),
              nullptr);
    if (title) {
        Press(GetAncestor(title, GA_ROOT), IDCANCEL);
        HWND sure = nullptr;
        EXPECT_TRUE(PollUntil([&] { return (sure = WindowWithText("Are you sure")) != nullptr; },
                              kPatience));
        if (sure)
            Press(GetAncestor(sure, GA_ROOT), IDYES);
    }
    WaitForEnd(setup);
    EXPECT_EQ(ReadAll(at.folder + "\\README.txt"), before.readme);
    EXPECT_EQ(ServicePid(at), before.pid);

    const SRun uninstall = RunCaptured("\"" + at.Uninstaller() + "\" /S", kPatience);
    ASSERT_EQ(uninstall.status, 0u) << uninstall.out;
    EXPECT_TRUE(PollUntil([&] { return !Exists(at.folder); }, kPatience)) << at.folder;
}

// A file the uninstaller cannot remove (another program holds it open): it says so with exit
// status 6 and keeps the apps entry and uninstall.exe, so that uninstalling again, once the file
// is free, removes the rest.
TEST(InstallerEndToEnd, AnUninstallThatLeavesAFileSaysSoAndCanBeRunAgain) {
    ASSERT_FALSE(SetupProgram().empty()) << "TARVELO_SETUP names no installer";
    const SInstallation at = Expected();
    ASSERT_FALSE(Exists(at.folder)) << "the prefix is not fresh";
    ASSERT_EQ(RunSetup().status, 0u);
    const std::string readme = at.folder + "\\README.txt";
    const HANDLE held = CreateFileA(readme.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const SRun failed =
        RunCaptured("\"" + at.Uninstaller() + "\" /S _?=" + at.folder, kPatience);
    EXPECT_EQ(failed.status, 6u) << failed.out;
    EXPECT_TRUE(Exists(readme));
    EXPECT_TRUE(Exists(at.Uninstaller()));
    EXPECT_EQ(StringOf(kUninstallKey, "UninstallString"), "\"" + at.Uninstaller() + "\"");
    CloseHandle(held);

    const SRun again = RunCaptured("\"" + at.Uninstaller() + "\" /S", kPatience);
    ASSERT_EQ(again.status, 0u) << again.out;
    EXPECT_TRUE(PollUntil([&] { return !Exists(at.folder); }, kPatience)) << at.folder;
    EXPECT_FALSE(KeyExists(kUninstallKey));
    EXPECT_FALSE(Exists(at.menu));
}

} // namespace
