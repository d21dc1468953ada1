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

// The program a shortcut (.lnk) starts, read the way the shell reads it.
std::string ShortcutTarget(const std::string& shortcut) {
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
        if (SUCCEEDED(file->Load(wide, STGM_READ)) &&
            SUCCEEDED(link->GetPath(path, sizeof path, nullptr, 0)))
            target = path;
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
    std::string shortcut; // the Start menu entry
    std::string userData; // %LOCALAPPDATA%\Tarvelo
    std::string Program() const { return folder + "\\tarvelo.exe"; }
    std::string Service() const { return folder + "\\tarvelo-suggest.exe"; }
    std::string Uninstaller() const { return folder + "\\uninstall.exe"; }
};

SInstallation Expected() {
    const std::string local = KnownFolder(FOLDERID_LocalAppData);
    return {local + "\\Programs\\Tarvelo", KnownFolder(FOLDERID_Programs) + "\\Tarvelo.lnk",
            local + "\\Tarvelo"};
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
    EXPECT_EQ(ShortcutTarget(at.shortcut), at.Program());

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
    EXPECT_FALSE(Exists(at.shortcut));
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

} // namespace
