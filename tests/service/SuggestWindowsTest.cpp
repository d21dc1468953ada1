// tarvelo-suggest.exe as a Windows user meets it: the real program run as its own process (its
// output and exit status read back), its pages fetched over loopback with raw requests, its
// logon entry read from the registry. Each test has a scratch directory that stands in for
// %LOCALAPPDATA%, so the default inventory, pid file and log are the test's own.

#include "service/src/text/CodePage.h"
#include "service/src/platform/Sockets.h"
#include "service/src/platform/WindowsText.h"
#include "tests/support/OtherProgram.h"
#include "tests/support/ProcessOutput.h"
#include "tests/support/StandInBrowser.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace tarvelo;

namespace {

const DWORD kPatience = 20000; // ms; a bound, not an expected duration

const bool g_socketsReady = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}();
const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t kRunValue[] = L"Tarvelo suggestion service";

std::string SuggestExe() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return (std::filesystem::path(path).parent_path() / TARVELO_SUGGEST_EXE).string();
}

// Runs the service's program with these arguments and waits for it (bounded).
SRun Suggest(const std::string& arguments) {
    return RunCaptured("\"" + SuggestExe() + "\" " + arguments, kPatience);
}

// A raw HTTP exchange over loopback: the bytes go out exactly as given (headers: more lines,
// each with its CRLF).
std::string RawGet(int port, const std::string& target, const std::string& host = "127.0.0.1",
                   const std::string& headers = "") {
    SOCKET fd = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    DWORD timeout = 5000;
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout),
               sizeof timeout);
    std::string answer;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string request = "GET " + target + " HTTP/1.1\r\nHost: " + host +
                                    "\r\nUser-Agent: Mozilla/4.0 "
                                    "(compatible; MSIE 6.0; Windows NT 5.1)\r\n" +
                                    headers + "Connection: close\r\n\r\n";
        send(fd, request.data(), static_cast<int>(request.size()), 0);
        char buffer[65536];
        for (int n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;)
            answer.append(buffer, static_cast<std::size_t>(n));
    }
    closesocket(fd);
    return answer;
}

int Status(const std::string& answer) {
    return answer.compare(0, 5, "HTTP/") == 0 && answer.size() > 12 ? std::atoi(answer.c_str() + 9)
                                                                    : 0;
}

std::string Body(const std::string& answer) {
    const std::size_t end = answer.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

// The keyword cells of a suggestion page, in order (the seed term cell first).
std::vector<std::string> KeywordCells(const std::string& body) {
    std::vector<std::string> cells;
    for (std::size_t end = body.find("</a></td>"); end != std::string::npos;
         end = body.find("</a></td>", end + 1)) {
        const std::size_t start = body.rfind('>', end - 1);
        cells.push_back(body.substr(start + 1, end - start - 1));
    }
    return cells;
}

bool Listens(int port) {
    return Status(RawGet(port, "/")) == 200;
}

// Sets a value in the user's Run key (a logon entry), or removes it (value empty).
void SetRunValue(const wchar_t* name, const std::wstring& value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    if (value.empty())
        RegDeleteValueW(key, name);
    else
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

// The values of the user's Run key, by name.
std::map<std::wstring, std::wstring> RunValues() {
    std::map<std::wstring, std::wstring> values;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return values;
    for (DWORD index = 0;; ++index) {
        wchar_t name[512], data[4096];
        DWORD nameLength = 512, dataBytes = sizeof data, type = 0;
        if (RegEnumValueW(key, index, name, &nameLength, nullptr, &type,
                          reinterpret_cast<BYTE*>(data), &dataBytes) != ERROR_SUCCESS)
            break;
        values[name] = std::wstring(data, dataBytes / sizeof(wchar_t));
    }
    RegCloseKey(key);
    return values;
}

// A scratch directory standing in for %LOCALAPPDATA%, and the inventories in it.
class SuggestWindows : public ::testing::Test {
protected:
    void SetUp() override {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        m_dir = std::filesystem::path(temp) /
                ("tarvelo-suggest-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        GetEnvironmentVariableW(L"LOCALAPPDATA", m_savedAppData, MAX_PATH);
        SetEnvironmentVariableA("LOCALAPPDATA", m_dir.string().c_str());
    }
    void TearDown() override {
        SetEnvironmentVariableW(L"LOCALAPPDATA", m_savedAppData);
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    std::string Path(const std::string& name) const { return (m_dir / name).string(); }
    std::string Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(Path(name), std::ios::binary) << bytes;
        return Path(name);
    }
    // An inventory from tab-separated "keyword<TAB>count" lines (UTF-8).
    std::string Inventory(const std::string& name, const std::string& rows) {
        const std::string tsv = Write(name + ".tsv", "Keyword\tCount\n" + rows);
        const SRun run =
            Suggest("--db \"" + Path(name) + "\" import --no-progress \"" + tsv + "\"");
        EXPECT_EQ(run.status, 0u) << run.out;
        return Path(name);
    }
    std::string Serve(const std::string& db, int port) {
        return "--db \"" + db + "\" serve --listen 127.0.0.1:" + std::to_string(port) +
               " --background";
    }

    std::filesystem::path m_dir;
    wchar_t m_savedAppData[MAX_PATH] = L"";
};

TEST(SuggestWindowsCodePage, Win32ConversionsRefuseWhatIconvRefuses) {
    const CCodePage cp1252("1252");
    std::string out;
    EXPECT_TRUE(cp1252.ToUtf8("caf\xE9 \x80", out));
    EXPECT_EQ(out, "caf\xC3\xA9 \xE2\x82\xAC");
    for (const char* undefined : {"\x81", "\x8D", "\x8F", "\x90", "\x9D"})
        EXPECT_FALSE(cp1252.ToUtf8(undefined, out)) << int(static_cast<unsigned char>(*undefined));
    EXPECT_FALSE(cp1252.FromUtf8("\xC4\x81", out)); // a with macron: no best-fit "a"
    EXPECT_FALSE(cp1252.FromUtf8("\xC2\x81", out)); // a C1 control
    EXPECT_TRUE(cp1252.FromUtf8("\xE2\x82\xAC", out));
    EXPECT_EQ(out, "\x80");

    const CCodePage cp1251("CP1251");
    EXPECT_EQ(cp1251.Label(), "windows-1251");
    EXPECT_TRUE(cp1251.ToUtf8("\xEA\xEE\xF4\xE5", out)); // "кофе"
    EXPECT_EQ(out, "\xD0\xBA\xD0\xBE\xD1\x84\xD0\xB5");

    EXPECT_TRUE(CCodePage("ISO-8859-15").ToUtf8("\xA4", out)); // the euro sign there
    EXPECT_EQ(out, "\xE2\x82\xAC");
    EXPECT_TRUE(CCodePage("65001").ToUtf8("caf\xC3\xA9", out));
    EXPECT_FALSE(CCodePage("UTF-8").ToUtf8("caf\xE9", out));
    EXPECT_FALSE(CCodePage("UTF-16LE").ToUtf8(std::string("\x00\xD8", 2), out)); // lone surrogate
    EXPECT_FALSE(CCodePage("UTF-16LE").ToUtf8(std::string("a", 1), out));        // odd length
    EXPECT_TRUE(CCodePage("UTF-16BE").ToUtf8(std::string("\x00\xE9", 2), out));
    EXPECT_EQ(out, "\xC3\xA9");
    EXPECT_THROW(CCodePage("no-such-code-page"), std::invalid_argument);

    // The pages' code page: the ANSI code pages only, under the names browsers know.
    const struct {
        const char* name;
        const char* label; // nullptr: refused
    } pages[] = {
        {"1252", "windows-1252"}, {"CP1250", "windows-1250"},
        {"874", "windows-874"},   {"shift_jis", "shift_jis"},
        {"936", "gbk"},           {"euc-kr", "euc-kr"},
        {"big5", "big5"},         {"utf-8", "utf-8"},
        {"65001", "utf-8"},       {"UTF-16LE", nullptr},
        {"037", nullptr},         {"UTF-7", nullptr},
        {"ISO-8859-15", nullptr}, {"", nullptr},
        {"437", nullptr},
    };
    for (const auto& page : pages) {
        if (!page.label) {
            EXPECT_THROW(CCodePage::ForPages(page.name), std::invalid_argument) << page.name;
            continue;
        }
        EXPECT_EQ(CCodePage::ForPages(page.name).Label(), page.label) << page.name;
    }
}

TEST_F(SuggestWindows, ServerReadsTheRawTargetAndStopsFromAnotherProcess) {
    const std::string db = Inventory("raw.db", "c#\t50\nc# tutorial\t40\nc++\t30\nc++ primer\t20\n"
                                               "a&b\t10\na&b shop\t5\ncaf\xC3\xA9\t9\n"
                                               "caf\xC3\xA9 cr\xC3\xA8me\t8\n");
    const int port = 18641;
    const std::string pidFile = Path("serve.pid");
    const SRun start = Suggest(Serve(db, port) + " --pid-file \"" + pidFile + "\" --log \"" +
                               Path("serve.log") + "\"");
    ASSERT_EQ(start.status, 0u) << start.out;
    EXPECT_NE(start.out.find("serving 8 keywords"), std::string::npos) << start.out;
    ASSERT_TRUE(std::filesystem::exists(pidFile));

    struct SCase {
        const char* term; // as the program sends it: raw but for %20 for spaces
        std::vector<std::string> cells;
    };
    const SCase cases[] = {
        {"c#", {"&nbsp;c#", "c# tutorial"}},
        {"c%23", {"&nbsp;c#", "c# tutorial"}},
        {"c++", {"&nbsp;c++", "c++ primer"}},
        {"a&b", {"&nbsp;a&b", "a&b shop"}},
        {"caf\xE9", {"&nbsp;caf\xE9", "caf\xE9 cr\xE8me"}},
        {"caf%E9%20cr%E8me", {"&nbsp;caf\xE9 cr\xE8me"}},
    };
    for (const SCase& item : cases) {
        const std::string answer =
            RawGet(port, std::string("/d/searchinventory/suggestion/?term=") + item.term);
        EXPECT_EQ(Status(answer), 200) << item.term;
        EXPECT_NE(answer.find("Content-Type: text/html; charset=windows-1252"), std::string::npos);
        EXPECT_EQ(KeywordCells(Body(answer)), item.cells) << item.term;
    }
    for (const char* bad : {"caf\x81", "%zz", "", "a<b"})
        EXPECT_EQ(Status(RawGet(port, std::string("/d/searchinventory/suggestion/?term=") + bad)),
                  400)
            << bad;

    const SRun stop = Suggest("stop --pid-file \"" + pidFile + "\"");
    EXPECT_EQ(stop.status, 0u) << stop.out;
    EXPECT_FALSE(Listens(port));
    EXPECT_FALSE(std::filesystem::exists(pidFile)) << "the server left its pid file";
    EXPECT_EQ(Suggest("stop --pid-file \"" + pidFile + "\"").status, 1u);
}

TEST_F(SuggestWindows, PageKeepsItsFormatWithinTheCap) {
    // 200 matches of 190 bytes each: the page would exceed 100000 bytes with every row.
    std::string rows;
    for (int i = 0; i < 200; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%03d", i);
        rows += "word " + std::string(name) + " " + std::string(181, 'x') + "\t" +
                std::to_string(1000 - i) + "\n";
    }
    const std::string db = Inventory("big.db", rows + "word\t5000\n");
    const int port = 18643;
    ASSERT_EQ(Suggest(Serve(db, port)).status, 0u);
    const std::string answer = RawGet(port, "/d/searchinventory/suggestion/?term=word");
    const std::string body = Body(answer);
    Suggest("stop");
    ASSERT_EQ(Status(answer), 200);
    EXPECT_LE(body.size(), 100000u);
    EXPECT_GT(body.size(), 90000u);
    const std::vector<std::string> cells = KeywordCells(body);
    ASSERT_GT(cells.size(), 100u);
    EXPECT_LT(cells.size(), 201u) << "rows are dropped from the end";
    EXPECT_EQ(cells[0], "&nbsp;word"); // the seed term cell
    EXPECT_EQ(cells[1], "word 000 " + std::string(181, 'x'));
    char last[16];
    std::snprintf(last, sizeof last, "word %03u ", static_cast<unsigned>(cells.size() - 2));
    EXPECT_EQ(cells.back().substr(0, 9), last);
    EXPECT_NE(body.find("&nbsp;5000</td>"), std::string::npos) << "the seed count cell";
    EXPECT_EQ(body.substr(body.size() - 8), "</html>\n");
}

TEST_F(SuggestWindows, KeywordPlannerUtf16ImportRoundTrip) {
    const std::string text = "Keyword Stats 2024-05-01 at 10_00_00\r\n"
                             "All locations\r\n"
                             "Keyword\tCurrency\tAvg. monthly searches\r\n"
                             "red shoes\tEUR\t10K \xE2\x80\x93 100K\r\n"
                             "blue shoes\tEUR\t1,500\r\n"
                             "green shoes\tEUR\t--\r\n"
                             "caf\xC3\xA9 shoes\tEUR\t590\r\n";
    std::string utf16 = "\xFF\xFE";
    const std::wstring wide = [&] {
        std::wstring w(text.size(), L'\0');
        w.resize(MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                     w.data(), static_cast<int>(w.size())));
        return w;
    }();
    for (const wchar_t ch : wide) {
        utf16 += static_cast<char>(ch & 0xFF);
        utf16 += static_cast<char>(ch >> 8);
    }
    const std::string file = Write("Keyword Stats.csv", utf16);
    // No --db: the default inventory, %LOCALAPPDATA%\Tarvelo\inventory.db.
    const SRun import = Suggest("import --no-progress \"" + file + "\"");
    ASSERT_EQ(import.status, 0u) << import.out;
    for (const char* said : {"Google Keyword Planner", "UTF-16LE (byte order mark)",
                             "imported 3, skipped 1", "ranges taken at their lower bound",
                             "skipped (no data; give --missing-as N to keep them): lines 6"})
        EXPECT_NE(import.out.find(said), std::string::npos) << said << "\n" << import.out;
    EXPECT_TRUE(std::filesystem::exists(m_dir / "Tarvelo" / "inventory.db"));

    const SRun query = Suggest("query shoes");
    EXPECT_EQ(query.status, 0u) << query.out;
    EXPECT_EQ(query.out, "seed\tshoes\t0\t(not in the inventory)\n"
                         "1\tred shoes\t10000\n"
                         "2\tblue shoes\t1500\n"
                         "3\tcaf\xC3\xA9 shoes\t590\n");
}

// spellfix1 compiled into the Windows service: an import makes the spelling table, and a term
// that finds nothing is answered for its nearest most frequent spelling, within its script.
TEST_F(SuggestWindows, MisspeltTermsAreAnsweredForTheInventorysSpelling) {
    const std::string cyrillic = "\xD0\xBA\xD0\xBE\xD1\x84\xD0\xB5"; // кофе
    const std::string kalo = "\xD0\xBA\xD0\xB0\xD0\xBB\xD0\xBE";     // кало
    const std::string db = Inventory("spelling.db", "coffee\t500\ncoffee shop\t300\nespresso\t90\n"
                                                    "stock market\t70\nflea market\t30\n"
                                                    "marker pen\t20\n" +
                                                        cyrillic + "\t45\n" + kalo + "\t15\n");
    const struct {
        std::string term, first; // the first row, empty for none
    } cases[] = {
        {"cofee", "coffee\t500"},       // 1 edit
        {"cofefe", "coffee\t500"},      // two neighbours swapped
        {"esspreso", "espresso\t90"},   // 2 edits
        {"markel", "stock market\t70"}, // the most frequent of market and marker
        {"\xD0\xBA\xD0\xBE\xD1\x84\xD1\x8D", cyrillic + "\t45"}, // кофэ
        {"kxlo", ""},                                            // кало is of another script
        {"coffee shop", ""}, // found as typed: its own row is the seed
    };
    for (const auto& c : cases) {
        // A wide command line: the term's Cyrillic letters reach the service as typed.
        const SRun query = RunCaptured(Widen("\"" + SuggestExe() + "\" --db \"" + db +
                                             "\" query --codepage 1251 \"" + c.term + "\""),
                                       kPatience);
        EXPECT_EQ(query.status, 0u) << c.term << "\n" << query.out;
        const std::size_t line = query.out.find('\n');
        const std::string rows = line == std::string::npos ? "" : query.out.substr(line + 1);
        EXPECT_EQ(rows.substr(0, rows.find('\n')), c.first.empty() ? "" : "1\t" + c.first)
            << c.term << "\n"
            << query.out;
    }
    const int port = 18661;
    ASSERT_EQ(Suggest(Serve(db, port)).status, 0u);
    const std::string page = Body(RawGet(port, "/search?q=cofee"));
    const std::string program = Body(RawGet(port, "/d/searchinventory/suggestion/?term=cofee"));
    Suggest("stop");
    EXPECT_NE(page.find("Showing results for <b>coffee</b> (you typed <a "
                        "href=\"/search?q=cofee&amp;verbatim=1\">cofee</a>)."),
              std::string::npos)
        << page;
    const std::vector<std::string> cells = KeywordCells(program);
    ASSERT_EQ(cells.size(), 3u) << program;
    EXPECT_EQ(cells[0], "&nbsp;cofee"); // the seed term cell: the term as typed
    EXPECT_EQ(cells[1], "coffee");
    EXPECT_EQ(cells[2], "coffee shop");
}

// What a user reads in a Command Prompt and what a program reading the output gets are the same
// text, "caf\xC3\xA9", "\xE2\x80\x93", Cyrillic and paths included, on standard output and
// error alike. To a console it goes as UTF-16 (the console's own code page, 437 or 850 in a
// default Command Prompt, garbles UTF-8 bytes: "caf\xC3\x83\xC2\xA9"); to a pipe it stays UTF-8.
TEST_F(SuggestWindows, ConsoleAndPipeShowTheSameText) {
    const std::filesystem::path folder = m_dir / std::filesystem::u8path("caf\xC3\xA9");
    std::filesystem::create_directories(folder);
    const std::string db = (folder / "inventory.db").u8string();
    const std::string none = (folder / "none.db").u8string();
    const std::string coffee = "\xD0\xBA\xD0\xBE\xD1\x84\xD0\xB5"; // Russian for "coffee"
    const std::string beans = coffee + " \xD0\xB7\xD0\xB5\xD1\x80\xD0\xBD\xD0\xBE";
    std::ofstream(folder / "export.tsv", std::ios::binary)
        << "Keyword\tCount\n" + coffee + "\t70\n" + beans + "\t20\ncaf\xC3\xA9 cr\xC3\xA8me\t8\n";
    const auto command = [](const std::string& db, const std::string& arguments) {
        return Widen("\"" + SuggestExe() + "\" --db \"" + db + "\" " + arguments);
    };
    const SRun import =
        RunCaptured(command(db, "import --no-progress --note \"Jan \xE2\x80\x93 Mar\" \"" +
                                    (folder / "export.tsv").u8string() + "\""),
                    kPatience);
    ASSERT_EQ(import.status, 0u) << import.out;

    struct SCase {
        std::string db, arguments;
        DWORD status;
        std::vector<std::string> shown;
    };
    const SCase cases[] = {
        {db,
         "stats",
         0,
         {"inventory: " + db, "highest: \"" + coffee + "\" with 70",
          "what the counts are: Jan \xE2\x80\x93 Mar"}},
        {db, "query --codepage 1251 " + coffee, 0, {"seed", beans}},
        {db, "query caf\xC3\xA9", 0, {"caf\xC3\xA9 cr\xC3\xA8me"}},
        {db, "query --groups " + coffee, 0, {"\xD0\xB7\xD0\xB5\xD1\x80\xD0\xBD\xD0\xBE"}}, // зерно
        {none, "stats", 1, {"no inventory at " + none}}, // standard error
    };
    for (const SCase& item : cases) {
        const SRun piped = RunCaptured(command(item.db, item.arguments), kPatience);
        const SRun console = RunInConsole(command(item.db, item.arguments), kPatience);
        EXPECT_EQ(piped.status, item.status) << item.arguments << "\n" << piped.out;
        EXPECT_EQ(console.status, item.status) << item.arguments << "\n" << console.out;
        for (const std::string& text : item.shown) {
            EXPECT_NE(piped.out.find(text), std::string::npos)
                << item.arguments << ": " << text << "\npiped:\n"
                << piped.out;
            EXPECT_NE(console.out.find(text), std::string::npos)
                << item.arguments << ": " << text << "\nconsole:\n"
                << console.out;
        }
    }
}

// An import of Cyrillic keywords on a Windows of code page 1252 (this one) says that the code
// page served by default cannot show them, and how to install the service for the one that
// does; given that code page, it says nothing more.
TEST_F(SuggestWindows, ImportSaysWhichKeywordsTheServedCodePageCannotShow) {
    const std::string coffee = "\xD0\xBA\xD0\xBE\xD1\x84\xD0\xB5";
    const std::string file = Write("ru.tsv", "Keyword\tCount\n" + coffee + "\t9\ncoffee\t5\n");
    struct SCase {
        const char* options;
        std::string said; // empty: nothing said
    } cases[] = {
        {"", "the code page served, windows-1252, cannot show 1 of the inventory's keywords "
             "(such as \"" +
                 coffee +
                 "\"), so the program never finds them (the search page in a browser does); "
                 "code page 1251 shows more of them: install the service for it with "
                 "`tarvelo-suggest install --codepage 1251` for a program running in code page "
                 "1251"},
        {"--codepage 1251", ""},
    };
    for (const SCase& item : cases) {
        const SRun import =
            RunCaptured(Widen("\"" + SuggestExe() + "\" --db \"" + Path("ru.db") +
                              "\" import --no-progress " + item.options + " \"" + file + "\""),
                        kPatience);
        EXPECT_EQ(import.status, 0u) << import.out;
        if (item.said.empty())
            EXPECT_EQ(import.out.find("cannot show"), std::string::npos) << import.out;
        else
            EXPECT_NE(import.out.find(item.said), std::string::npos) << import.out;
        // On Windows the installed service serves the program: `serve` is no advice.
        EXPECT_EQ(import.out.find("serve --codepage"), std::string::npos) << import.out;
    }
}

TEST_F(SuggestWindows, ImportWhileServingIsSeenOnceCommitted) {
    const std::string db = Inventory("live.db", "coffee\t10\n");
    const int port = 18648;
    ASSERT_EQ(Suggest(Serve(db, port)).status, 0u);
    const std::string target = "/d/searchinventory/suggestion/?term=coffee";
    EXPECT_EQ(KeywordCells(Body(RawGet(port, target))), std::vector<std::string>{"&nbsp;coffee"});
    const std::string more = Write("more.tsv", "Keyword\tCount\ncoffee beans\t5\ncoffee\t12\n");
    const SRun import = Suggest("--db \"" + db + "\" import --no-progress \"" + more + "\"");
    EXPECT_EQ(import.status, 0u) << import.out;
    const std::string answer = RawGet(port, target);
    EXPECT_EQ(KeywordCells(Body(answer)),
              (std::vector<std::string>{"&nbsp;coffee", "coffee beans"}));
    EXPECT_NE(answer.find("&nbsp;12</td>"), std::string::npos);
    EXPECT_EQ(Suggest("stop").status, 0u);
    // The stopped server emptied and removed the write-ahead log the import left.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::u8path(db + "-wal")));
}

// The files in a folder, by name.
std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Without --db the service serves the user's inventory when it holds keywords, else the sample
// beside the program, and moves to the user's once their first import fills it, with no other
// command. --db wins, also when it names the sample. The sample, read-only and in a folder of
// the program's, is served with no file written beside it. (Wine as root cannot make a folder
// unwritable; the folder's files are what would fail there.)
TEST_F(SuggestWindows, WithoutDbTheSampleIsServedUntilTheUsersInventoryHoldsKeywords) {
    const std::filesystem::path program = m_dir / "Programs" / "Tarvelo";
    std::filesystem::create_directories(program / "sample");
    std::filesystem::copy_file(SuggestExe(), program / "tarvelo-suggest.exe");
    const std::string exe = "\"" + (program / "tarvelo-suggest.exe").string() + "\" ";
    const std::filesystem::path sample = program / "sample" / "wordnet.db";
    std::filesystem::copy_file(Inventory("made-sample.db", "sample dog\t5\nsample dog house\t3\n"),
                               sample);
    SetFileAttributesW(sample.wstring().c_str(), FILE_ATTRIBUTE_READONLY);
    const std::string user = Path("Tarvelo\\inventory.db");
    const std::string other = Inventory("other.db", "other dog\t9\n");
    const std::string mine = Write("mine.tsv", "Keyword\tCount\nmy dog\t40\n");
    const int port = 18658;
    const std::string target = "/d/searchinventory/suggestion/?term=dog";
    const auto firstRow = [&] {
        const std::vector<std::string> cells = KeywordCells(Body(RawGet(port, target)));
        return cells.size() > 1 ? cells[1] : std::string();
    };
    const struct {
        const char* name;
        std::string start;  // the command that starts the service
        bool userFirst;     // the user's inventory holds keywords before it starts
        const char* before; // the first row before the user's import, and after it
        const char* after;
    } cases[] = {
        {"install, no inventory of the user's", "install --listen 127.0.0.1:18658", false,
         "sample dog", "my dog"},
        {"serve, no inventory of the user's", "serve --background --listen 127.0.0.1:18658", false,
         "sample dog", "my dog"},
        {"serve, the user's inventory", "serve --background --listen 127.0.0.1:18658", true,
         "my dog", "my dog"},
        {"--db another", "--db \"" + other + "\" serve --background --listen 127.0.0.1:18658",
         false, "other dog", "other dog"},
        {"--db the sample",
         "--db \"" + sample.string() + "\" serve --background --listen 127.0.0.1:18658", false,
         "sample dog", "sample dog"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        std::filesystem::remove_all(m_dir / "Tarvelo", ignored);
        if (c.userFirst) {
            ASSERT_EQ(RunCaptured(exe + "import --no-progress \"" + mine + "\"", kPatience).status,
                      0u);
        }
        const SRun started = RunCaptured(exe + c.start, kPatience);
        ASSERT_EQ(started.status, 0u) << started.out;
        EXPECT_EQ(firstRow(), c.before) << started.out;
        if (c.start.rfind("install", 0) == 0) {
            const std::wstring entry = RunValues()[kRunValue];
            EXPECT_EQ(entry.find(L"--db"), std::wstring::npos)
                << "install without --db names an inventory at logon";
        }
        const SRun import = RunCaptured(exe + "import --no-progress \"" + mine + "\"", kPatience);
        EXPECT_EQ(import.status, 0u) << import.out;
        PollUntil([&] { return firstRow() == c.after; }, kPatience);
        EXPECT_EQ(firstRow(), c.after);
        EXPECT_EQ(
            RunCaptured(exe + (c.start.rfind("install", 0) == 0 ? "uninstall" : "stop"), kPatience)
                .status,
            0u);
        EXPECT_FALSE(Listens(port));
        // The log says when the server left the sample for the user's own inventory.
        std::ifstream logFile(m_dir / "Tarvelo" / "tarvelo-suggest.log", std::ios::binary);
        const std::string log((std::istreambuf_iterator<char>(logFile)),
                              std::istreambuf_iterator<char>());
        EXPECT_EQ(log.find(" UTC switched: " + user + " holds keywords now") != std::string::npos,
                  std::string(c.before) != c.after)
            << log;
        EXPECT_EQ(FilesIn(program / "sample"), std::vector<std::string>{"wordnet.db"});
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::u8path(user + "-wal")));
    }
    // Imports into the sample are refused: it is the program's, served as it stands.
    const SRun into = RunCaptured(
        exe + "--db \"" + sample.string() + "\" import --no-progress \"" + mine + "\"", kPatience);
    EXPECT_EQ(into.status, 1u);
    EXPECT_NE(into.out.find("is the sample inventory that comes with the program"),
              std::string::npos)
        << into.out;
    EXPECT_EQ(FilesIn(program / "sample"), std::vector<std::string>{"wordnet.db"});
    SetFileAttributesW(sample.wstring().c_str(), FILE_ATTRIBUTE_NORMAL);

    // From a folder nobody can write (a read-only mount the test script makes).
    const char* stage = getenv("TARVELO_READONLY_STAGE");
    const char* view = getenv("TARVELO_READONLY_PROGRAM");
    if (!stage || !view)
        GTEST_SKIP() << "TARVELO_READONLY_PROGRAM names no read-only folder";
    std::error_code ignored;
    std::filesystem::remove_all(m_dir / "Tarvelo", ignored);
    std::filesystem::remove_all(std::filesystem::path(stage) / "Tarvelo", ignored);
    std::filesystem::create_directories(std::filesystem::path(stage) / "Tarvelo" / "sample");
    std::filesystem::copy_file(SuggestExe(),
                               std::filesystem::path(stage) / "Tarvelo" / "tarvelo-suggest.exe");
    std::filesystem::copy_file(sample,
                               std::filesystem::path(stage) / "Tarvelo" / "sample" / "wordnet.db");
    const std::filesystem::path locked = std::filesystem::path(view) / "Tarvelo";
    ASSERT_FALSE(std::ofstream(locked / "sample" / "probe"))
        << "the read-only folder can be written";
    const std::string lockedExe = "\"" + (locked / "tarvelo-suggest.exe").string() + "\" ";
    const SRun started =
        RunCaptured(lockedExe + "serve --background --listen 127.0.0.1:18658", kPatience);
    ASSERT_EQ(started.status, 0u) << started.out;
    EXPECT_EQ(firstRow(), "sample dog");
    EXPECT_EQ(RunCaptured(lockedExe + "stop", kPatience).status, 0u);
    EXPECT_EQ(FilesIn(locked / "sample"), std::vector<std::string>{"wordnet.db"});
}

// A file uploaded as the Import page sends it: a multipart POST with the page's token and
// origin. The whole answer.
std::string PostUpload(int port, const std::string& token, const std::string& name,
                       const std::string& bytes) {
    const std::string dash = "--tarvelo-windows-boundary";
    const std::string body =
        dash + "\r\nContent-Disposition: form-data; name=\"token\"\r\n\r\n" + token + "\r\n" +
        dash + "\r\nContent-Disposition: form-data; name=\"files\"; filename=\"" + name +
        "\"\r\nContent-Type: text/csv\r\n\r\n" + bytes + "\r\n" + dash + "--\r\n";
    const std::string host = "127.0.0.1:" + std::to_string(port);
    const std::string request =
        "POST /import HTTP/1.1\r\nHost: " + host + "\r\nOrigin: http://" + host +
        "\r\nContent-Type: multipart/form-data; boundary=tarvelo-windows-boundary\r\n"
        "Content-Length: " +
        std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    SOCKET fd = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    DWORD timeout = kPatience;
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout),
               sizeof timeout);
    std::string answer;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        send(fd, request.data(), static_cast<int>(request.size()), 0);
        char buffer[65536];
        for (int n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;)
            answer.append(buffer, static_cast<std::size_t>(n));
    }
    closesocket(fd);
    return answer;
}

// The token in a page's form.
std::string FormToken(const std::string& page) {
    const std::string mark = "name=\"token\" value=\"";
    const std::size_t at = page.find(mark);
    return at == std::string::npos
               ? std::string()
               : page.substr(at + mark.size(), page.find('"', at + mark.size()) - at - mark.size());
}

// The Import page of a service that serves the sample until the user's inventory holds
// keywords imports into the user's inventory, which is then served; one started on the sample
// itself refuses, in words, and writes nothing beside it.
TEST_F(SuggestWindows, TheImportPageImportsIntoTheUsersInventoryNeverIntoTheSample) {
    const std::filesystem::path program = m_dir / "Programs" / "Tarvelo";
    std::filesystem::create_directories(program / "sample");
    std::filesystem::copy_file(SuggestExe(), program / "tarvelo-suggest.exe");
    const std::string exe = "\"" + (program / "tarvelo-suggest.exe").string() + "\" ";
    const std::filesystem::path sample = program / "sample" / "wordnet.db";
    std::filesystem::copy_file(Inventory("made-sample.db", "sample dog\t5\n"), sample);
    const int port = 18662;
    const std::string listen = " --background --listen 127.0.0.1:" + std::to_string(port);
    const std::string mine = "Keyword,Volume\nmy dog,40\n";
    const auto firstRow = [&] {
        const std::vector<std::string> cells =
            KeywordCells(Body(RawGet(port, "/d/searchinventory/suggestion/?term=dog")));
        return cells.size() > 1 ? cells[1] : std::string();
    };

    ASSERT_EQ(RunCaptured(exe + "serve" + listen, kPatience).status, 0u);
    EXPECT_EQ(firstRow(), "sample dog");
    const std::string token = FormToken(Body(RawGet(port, "/import")));
    ASSERT_EQ(token.size(), 64u);
    const std::string imported = PostUpload(port, token, "my-dogs.csv", mine);
    EXPECT_EQ(Status(imported), 200) << imported;
    EXPECT_NE(Body(imported).find("my-dogs.csv: plain CSV"), std::string::npos) << imported;
    PollUntil([&] { return firstRow() == "my dog"; }, kPatience);
    EXPECT_EQ(firstRow(), "my dog");
    EXPECT_TRUE(std::filesystem::exists(m_dir / "Tarvelo" / "inventory.db"));
    EXPECT_FALSE(std::filesystem::exists(m_dir / "Tarvelo" / "uploads"));
    EXPECT_EQ(RunCaptured(exe + "stop", kPatience).status, 0u);

    ASSERT_EQ(RunCaptured(exe + "--db \"" + sample.string() + "\" serve" + listen, kPatience).status,
              0u);
    const std::string refused =
        PostUpload(port, FormToken(Body(RawGet(port, "/import"))), "my-dogs.csv", mine);
    EXPECT_EQ(Status(refused), 403) << refused;
    EXPECT_NE(Body(refused).find("sample inventory that comes with the program"),
              std::string::npos)
        << refused;
    EXPECT_EQ(firstRow(), "sample dog");
    EXPECT_EQ(RunCaptured(exe + "stop", kPatience).status, 0u);
    EXPECT_EQ(FilesIn(program / "sample"), std::vector<std::string>{"wordnet.db"});
}

// Pages asked in a loop while imports change the inventory in place (merging a few rows) and
// rebuild it whole: every page is answered from the old or the new inventory, none fails.
TEST_F(SuggestWindows, PagesNeverFailWhileImportsChangeTheInventory) {
    std::string many, others;
    for (int i = 0; i < 20000; ++i) {
        many += "dog word" + std::to_string(i) + " house\t" + std::to_string(1 + i % 997) + "\n";
        others += "dog other" + std::to_string(i) + "\t" + std::to_string(1 + i % 991) + "\n";
    }
    const std::string db = Inventory("busy.db", many);
    const std::string rebuild = Write("others.tsv", "Keyword\tCount\n" + others);
    const std::string rebuildAgain = Write("many.tsv", "Keyword\tCount\n" + many);
    const std::string merge = Write("few.tsv", "Keyword\tCount\ndog few\t5\ndog fewer\t7\n");
    const int port = 18659;
    ASSERT_EQ(Suggest(Serve(db, port)).status, 0u);
    std::atomic<bool> importing{true};
    std::atomic<int> answered{0};
    std::mutex failedLock;
    std::vector<std::string> failed;
    std::vector<std::thread> asking;
    for (int client = 0; client < 4; ++client)
        asking.emplace_back([&] {
            while (importing) {
                const std::string answer = RawGet(port, "/d/searchinventory/suggestion/?term=dog");
                if (Status(answer) != 200 || KeywordCells(Body(answer)).size() < 2) {
                    const std::lock_guard<std::mutex> hold(failedLock);
                    failed.push_back(answer.substr(0, 200));
                }
                ++answered;
            }
        });
    for (const std::string& file : {merge, rebuild, merge, rebuildAgain, merge, rebuild}) {
        const SRun import = Suggest("--db \"" + db + "\" import --no-progress \"" + file + "\"");
        EXPECT_EQ(import.status, 0u) << import.out;
    }
    importing = false;
    for (std::thread& client : asking)
        client.join();
    EXPECT_GT(answered, 0);
    EXPECT_EQ(failed, std::vector<std::string>{}) << failed.size() << " of " << answered;
    EXPECT_EQ(Suggest("stop").status, 0u);
}

BOOL WINAPI IgnoreConsoleControl(DWORD) {
    return TRUE;
}

// Ctrl+Break in the console window the server runs in: the server ends cleanly (status 0, its
// pid file gone), as it does for Ctrl+C and for the console window closing. The server gets a
// console of its own, which the test joins to press Ctrl+Break there.
TEST_F(SuggestWindows, CtrlBreakEndsAForegroundServerCleanly) {
    const std::string db = Inventory("break.db", "coffee\t10\n");
    const int port = 18649;
    const std::string pidFile = Path("break.pid");
    std::string commandLine = "\"" + SuggestExe() + "\" --db \"" + db +
                              "\" serve --listen 127.0.0.1:" + std::to_string(port) +
                              " --pid-file \"" + pidFile + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE,
                               CREATE_NEW_CONSOLE | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr,
                               &startup, &process));
    EXPECT_TRUE(PollUntil([&] { return std::filesystem::exists(pidFile); }, kPatience))
        << "the server wrote no pid file";
    EXPECT_TRUE(Listens(port));
    FreeConsole();
    const bool joined = AttachConsole(process.dwProcessId) != 0;
    EXPECT_TRUE(joined) << "cannot join the server's console (error " << GetLastError() << ")";
    // The test itself takes no notice of what it sends.
    SetConsoleCtrlHandler(&IgnoreConsoleControl, TRUE);
    const bool sent = joined && GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, process.dwProcessId);
    if (!sent) {
        // Wine 8 (under Xvfb, without a terminal) fails GenerateConsoleCtrlEvent for the console
        // of a CREATE_NEW_CONSOLE process; Windows sends it.
        const DWORD error = GetLastError();
        TerminateProcess(process.hProcess, 99);
        WaitForSingleObject(process.hProcess, kPatience);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        FreeConsole();
        SetConsoleCtrlHandler(&IgnoreConsoleControl, FALSE);
        GTEST_SKIP() << "this system sends no console events to another console (joined: " << joined
                     << ", error " << error << ")";
    }
    const bool ended = WaitForSingleObject(process.hProcess, kPatience) == WAIT_OBJECT_0;
    if (!ended)
        TerminateProcess(process.hProcess, 99);
    DWORD status = 99;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    FreeConsole();
    SetConsoleCtrlHandler(&IgnoreConsoleControl, FALSE);
    EXPECT_TRUE(ended) << "Ctrl+Break did not end the server";
    EXPECT_EQ(status, 0u);
    EXPECT_FALSE(std::filesystem::exists(pidFile));
    EXPECT_FALSE(Listens(port));
}

TEST_F(SuggestWindows, CorruptOrMissingInventoryIsRefusedAtStart) {
    const std::string corrupt = Write("corrupt.db", std::string(4096, '\x5A'));
    const SRun bad = Suggest(Serve(corrupt, 18644));
    EXPECT_EQ(bad.status, 1u);
    EXPECT_NE(bad.out.find("is not a usable inventory (file is not a database)"), std::string::npos)
        << bad.out;
    const SRun missing = Suggest("serve --listen 127.0.0.1:18644");
    EXPECT_EQ(missing.status, 1u);
    EXPECT_NE(missing.out.find("no inventory at " + Path("Tarvelo\\inventory.db")),
              std::string::npos)
        << missing.out;
    EXPECT_FALSE(Listens(18644));
}

TEST_F(SuggestWindows, TakenPortExitsWithThreeAndChangesNothing) {
    const std::string db = Inventory("port.db", "coffee\t10\n");
    SOCKET holder = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(18645);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    listen(holder, 4);
    const SRun taken = Suggest(Serve(db, 18645));
    closesocket(holder);
    EXPECT_EQ(taken.status, 3u) << taken.out;
    EXPECT_NE(taken.out.find("something already listens on 127.0.0.1:18645"), std::string::npos);

    // A second start while one of ours runs says so; the first goes on serving.
    ASSERT_EQ(Suggest(Serve(db, 18646)).status, 0u);
    const SRun second = Suggest(Serve(db, 18646));
    EXPECT_EQ(second.status, 3u) << second.out;
    EXPECT_TRUE(Listens(18646));
    EXPECT_EQ(Suggest("stop").status, 0u);
}

TEST_F(SuggestWindows, InstallAndUninstallLeaveTheUsersSettingsAsTheyWere) {
    // One of the user's own logon entries, there before and after.
    SetRunValue(L"Other program", L"\"C:\\Program Files\\Other\\other.exe\" /tray");
    const auto before = RunValues();
    ASSERT_EQ(before.count(kRunValue), 0u) << "a logon entry of ours is left from elsewhere";

    const std::string db = Inventory("sample.db", "coffee\t10\ncoffee beans\t5\n");
    const int port = 18647;
    const SRun install =
        Suggest("--db \"" + db + "\" install --listen 127.0.0.1:" + std::to_string(port) +
                " --codepage 1251");
    EXPECT_EQ(install.status, 0u) << install.out;
    EXPECT_TRUE(Listens(port));
    EXPECT_EQ(Status(RawGet(port, "/d/searchinventory/suggestion/?term=coffee")), 200);
    EXPECT_NE(
        RawGet(port, "/d/searchinventory/suggestion/?term=coffee").find("charset=windows-1251"),
        std::string::npos)
        << "the started server does not serve the code page given";
    auto after = RunValues();
    ASSERT_EQ(after.count(kRunValue), 1u);
    const std::wstring entry = after[kRunValue];
    EXPECT_NE(entry.find(L"tarvelo-suggest.exe\" --db \""), std::wstring::npos);
    EXPECT_NE(entry.find(L"sample.db\" serve --background --listen \"127.0.0.1:18647\" "
                         L"--codepage \"1251\""),
              std::wstring::npos);
    after.erase(kRunValue);
    EXPECT_EQ(after, before);

    // Installing again replaces the entry and the running server, and keeps one of each.
    const SRun again =
        Suggest("--db \"" + db + "\" install --listen 127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(again.status, 0u) << again.out;
    EXPECT_NE(again.out.find("stopped the server"), std::string::npos) << again.out;
    EXPECT_EQ(RunValues().size(), before.size() + 1);
    EXPECT_TRUE(Listens(port));

    const SRun uninstall = Suggest("uninstall");
    EXPECT_EQ(uninstall.status, 0u) << uninstall.out;
    EXPECT_FALSE(Listens(port));
    EXPECT_EQ(RunValues(), before);
    EXPECT_TRUE(std::filesystem::exists(db)) << "uninstall removed the inventory";
    const SRun twice = Suggest("uninstall");
    EXPECT_EQ(twice.status, 0u);
    EXPECT_NE(twice.out.find("was not installed"), std::string::npos) << twice.out;
    EXPECT_EQ(RunValues(), before);

    SetRunValue(L"Other program", L"");
}

// What cannot be imported or installed is refused with what to do about it, and changes
// nothing: a workbook (whatever its name says), a zip archive, an empty file, a file another
// program holds open (as Excel does), and, for install, an address another program or another
// Tarvelo service holds.
TEST_F(SuggestWindows, RefusalsSayWhatToDoAndChangeNothing) {
    const std::string db = Inventory("kept.db", "coffee\t10\n");
    const auto import = [&](const std::string& file) {
        return Suggest("--db \"" + db + "\" import --no-progress \"" + file + "\"");
    };
    const std::string zipEntry =
        std::string("PK\x03\x04\x14\0\0\0\x08\0", 10) + std::string(20, '\0');
    const std::string held = Write("held.csv", "Keyword,Volume\ntea,5\n");
    const int port = 18650;
    const auto install = [&] {
        return Suggest("--db \"" + db + "\" install --listen 127.0.0.1:" + std::to_string(port));
    };
    struct SCase {
        const char* name;
        std::function<SRun()> run;
        DWORD status;
        std::string said;
    };
    const SCase cases[] = {
        {"an .xlsx named .csv",
         [&] {
             return import(Write("keywords.csv",
                                 zipEntry + "[Content_Types].xml" + zipEntry + "xl/workbook.xml"));
         },
         1, "keywords.csv is a spreadsheet workbook: save it as CSV and import that"},
        {"an .ods named .txt",
         [&] {
             return import(Write("export.txt", zipEntry + "mimetypeapplication/"
                                                          "vnd.oasis.opendocument.spreadsheet"));
         },
         1, "export.txt is a spreadsheet workbook: save it as CSV and import that"},
        {"an .xls named .tsv",
         [&] {
             return import(
                 Write("data.tsv", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + std::string(504, '\0')));
         },
         1, "data.tsv is a spreadsheet workbook: save it as CSV and import that"},
        {"a zip archive of CSV files",
         [&] { return import(Write("Search Console.zip", zipEntry + "Queries.csv")); }, 1,
         "Search Console.zip is a zip archive: unpack it and import the CSV files in it"},
        {"an empty file", [&] { return import(Write("empty.csv", "")); }, 1, "empty.csv is empty"},
        {"a byte order mark alone", [&] { return import(Write("bom.csv", "\xEF\xBB\xBF\r\n")); }, 1,
         "bom.csv is empty"},
        {"a file another program holds",
         [&] {
             HANDLE file = CreateFileA(held.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
             const SRun run = import(held);
             CloseHandle(file);
             return run;
         },
         1, "held.csv is in use by another program: close it there and try again"},
        {"the port held by another program",
         [&] {
             SOCKET holder = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
             sockaddr_in address{};
             address.sin_family = AF_INET;
             address.sin_port = htons(static_cast<u_short>(port));
             address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
             bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address);
             listen(holder, 4);
             const SRun run = install();
             closesocket(holder);
             return run;
         },
         3, "not installed: another program, not Tarvelo, listens on 127.0.0.1:18650"},
        {"the port held by another Tarvelo service",
         [&] {
             const std::string pidFile = Path("other.pid");
             const SRun other = Suggest(Serve(db, port) + " --pid-file \"" + pidFile + "\"");
             EXPECT_EQ(other.status, 0u) << other.out;
             const SRun run = install();
             Suggest("stop --pid-file \"" + pidFile + "\"");
             return run;
         },
         3, "not installed: another Tarvelo service already listens on 127.0.0.1:18650"},
    };
    const auto runValues = RunValues();
    for (const SCase& item : cases) {
        const SRun run = item.run();
        EXPECT_EQ(run.status, item.status) << item.name << "\n" << run.out;
        EXPECT_NE(run.out.find(item.said), std::string::npos) << item.name << "\n" << run.out;
        EXPECT_EQ(RunValues(), runValues) << item.name;
        const SRun stats = Suggest("--db \"" + db + "\" stats");
        EXPECT_NE(stats.out.find("keywords:  1,"), std::string::npos) << item.name << "\n"
                                                                      << stats.out;
        EXPECT_FALSE(Listens(port)) << item.name;
    }
}

// A token file made on Windows, and install serving with it from every logon: the logon entry
// names the file by its full path and keeps the other options.
TEST_F(SuggestWindows, InstallServesOtherHostsWithTheTokenFile) {
    const std::string db = Inventory("team.db", "coffee\t10\ncoffee beans\t5\n");
    const std::string tokenFile = Path("token");
    ASSERT_EQ(Suggest("token new \"" + tokenFile + "\"").status, 0u);
    std::ifstream in(tokenFile, std::ios::binary);
    std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    ASSERT_EQ(line.size(), 65u) << line;
    EXPECT_EQ(Suggest("token new \"" + tokenFile + "\"").status, 2u) << "replaced the file";
    const std::string token = line.substr(0, 64);

    const int port = 18671;
    const SRun install =
        Suggest("--db \"" + db + "\" install --listen 127.0.0.1:" + std::to_string(port) +
                " --token-file \"" + tokenFile + "\" --allow-host tarvelo.test --allow-imports");
    ASSERT_EQ(install.status, 0u) << install.out;
    const std::wstring entry = RunValues()[kRunValue];
    EXPECT_NE(entry.find(L" --token-file \""), std::wstring::npos);
    EXPECT_NE(entry.find(L"token\" --allow-host \"tarvelo.test\" --allow-imports"),
              std::wstring::npos);
    const std::string dog = "/d/searchinventory/suggestion/?term=coffee";
    EXPECT_EQ(Status(RawGet(port, dog)), 200) << "the program on this computer needs no token";
    EXPECT_EQ(Status(RawGet(port, dog, "tarvelo.test")), 401);
    EXPECT_EQ(Status(RawGet(port, dog, "tarvelo.test", "Authorization: Bearer " + token + "\r\n")),
              200);
    EXPECT_EQ(Status(RawGet(port, dog, "other.test", "Authorization: Bearer " + token + "\r\n")),
              421);
    EXPECT_EQ(Suggest("uninstall").status, 0u);
}

TEST_F(SuggestWindows, InstallRefusesWhatItCannotServe) {
    const std::string db = Inventory("good.db", "coffee\t10\n");
    const auto before = RunValues();
    struct SCase {
        std::string arguments;
        DWORD status;
    };
    const std::string token = Write("team.token", std::string(64, 'd') + "\n");
    const std::string team = " install --upstream http://127.0.0.1:18765";
    const SCase cases[] = {
        {"--db \"" + Path("none.db") + "\" install", 1},
        {"--db \"" + db + "\" install --codepage no-such-code-page", 2},
        // In front of a team's service: no inventory of its own, an http:// URL, a token file
        // that holds a token, sent over plain http only to this computer.
        {"--db \"" + db + "\"" + team, 2},
        {"install --upstream ftp://127.0.0.1:18765", 2},
        {team + " --token-file \"" + Path("none.token") + "\"", 2},
        {team + " --token-file \"" + db + "\"", 2},
        {"install --upstream http://192.0.2.1:8631 --token-file \"" + token + "\"", 2},
        // Other computers could ask it, without a token to show.
        {"--db \"" + db + "\" install --listen 0.0.0.0:18670", 2},
        {"--db \"" + db + "\" install --allow-host tarvelo.test", 2},
        {"--db \"" + db + "\" install --listen 0.0.0.0:18670 --token-file \"" + Path("none") + "\"",
         2},
    };
    for (const SCase& item : cases) {
        const SRun install = Suggest(item.arguments);
        EXPECT_EQ(install.status, item.status) << item.arguments << "\n" << install.out;
        EXPECT_NE(install.out.find("not installed"), std::string::npos) << install.out;
        EXPECT_EQ(RunValues(), before) << item.arguments;
    }
}

// install --upstream: the logon entry serves the team's inventory, with the token file by its
// full path, and the service it starts answers with the team's pages.
TEST_F(SuggestWindows, InstallInFrontOfATeamsServiceServesTheTeamsPages) {
    const std::string db = Inventory("team.db", "coffee\t10\ncoffee beans\t5\n");
    const std::string teamPid = Path("team.pid");
    const SRun team = Suggest(Serve(db, 18765) + " --pid-file \"" + teamPid + "\"");
    ASSERT_EQ(team.status, 0u) << team.out;
    const std::string token = Write("team.token", std::string(64, 'e') + "\n");
    const SRun install = Suggest("install --listen 127.0.0.1:18766 --codepage 1251 --upstream "
                                 "http://127.0.0.1:18765 --token-file \"" +
                                 token + "\"");
    EXPECT_EQ(install.status, 0u) << install.out;
    EXPECT_NE(install.out.find("serves the team's inventory at http://127.0.0.1:18765"),
              std::string::npos)
        << install.out;
    const std::wstring entry = RunValues()[kRunValue];
    EXPECT_NE(entry.find(L" serve --background --listen \"127.0.0.1:18766\" --codepage \"1251\" "
                         L"--token-file \"" +
                         Widen(token) + L"\" --upstream \"http://127.0.0.1:18765\""),
              std::wstring::npos)
        << Narrow(entry);
    EXPECT_EQ(entry.find(L"--db"), std::wstring::npos) << Narrow(entry);
    const std::string page = RawGet(18766, "/d/searchinventory/suggestion/?term=coffee");
    EXPECT_EQ(Status(page), 200);
    EXPECT_NE(page.find("charset=windows-1251"), std::string::npos) << page;
    EXPECT_NE(page.find("coffee beans</a>"), std::string::npos) << page;
    EXPECT_EQ(Suggest("uninstall").status, 0u);
    EXPECT_FALSE(Listens(18766));
    Suggest("stop --pid-file \"" + teamPid + "\"");
}

TEST_F(SuggestWindows, StatusSaysWhetherAServiceRunsAndWhatItServes) {
    const std::string db = Inventory("own.db", "coffee\t10\ncoffee beans\t5\n");
    const std::string status = "status --listen 127.0.0.1:18655";
    const SRun none = Suggest(status);
    EXPECT_EQ(none.status, 1u) << none.out;
    EXPECT_NE(none.out.find("no service runs on http://127.0.0.1:18655"), std::string::npos)
        << none.out;

    const SRun started = Suggest(Serve(db, 18655) + " --codepage 1251");
    ASSERT_EQ(started.status, 0u) << started.out;
    const SRun running = Suggest(status);
    EXPECT_EQ(running.status, 0u) << running.out;
    for (const std::string& shown :
         {std::string("a service runs on http://127.0.0.1:18655 (pid "),
          "inventory: " + db + " (2 keywords)", std::string("code page: windows-1251")})
        EXPECT_NE(running.out.find(shown), std::string::npos) << shown << " in:\n" << running.out;
    EXPECT_EQ(Suggest("stop").status, 0u);
    EXPECT_EQ(Suggest(status).status, 1u);
}

// A service of ours whose inventory is gone is still ours: status says it runs and what its
// problem is (exit status 4), and install replaces it as its own. (Windows lets the file be
// moved while no request has opened it; the page "/" that Listens asks never does.)
TEST_F(SuggestWindows, AServiceWhoseInventoryIsGoneIsStillOurs) {
    const std::string db = Inventory("gone.db", "coffee\t10\n");
    const std::string good = Inventory("good.db", "coffee\t10\ncoffee beans\t5\n");
    const int port = 18659;
    const std::string listen = " --listen 127.0.0.1:" + std::to_string(port);
    ASSERT_EQ(Suggest(Serve(db, port)).status, 0u);
    ASSERT_TRUE(Listens(port));
    std::error_code error;
    std::filesystem::rename(db, Path("moved.db"), error);
    ASSERT_FALSE(error) << "the served file could not be moved: " << error.message();

    const std::string answer = RawGet(port, "/status");
    EXPECT_EQ(Status(answer), 503);
    EXPECT_EQ(Body(answer).rfind("service\ttarvelo-suggest\n", 0), 0u) << answer;
    const SRun status = Suggest("status" + listen);
    EXPECT_EQ(status.status, 4u) << status.out;
    for (const std::string& shown :
         {std::string("a service runs on http://127.0.0.1:18659 (pid "), "inventory: " + db,
          std::string("problem: the inventory file is gone")})
        EXPECT_NE(status.out.find(shown), std::string::npos) << shown << " in:\n" << status.out;

    const SRun install = Suggest("--db \"" + good + "\" install" + listen);
    EXPECT_EQ(install.status, 0u) << install.out;
    EXPECT_NE(install.out.find("stopped the server"), std::string::npos) << install.out;
    const SRun served = Suggest("status" + listen);
    EXPECT_EQ(served.status, 0u) << served.out;
    EXPECT_NE(served.out.find("inventory: " + good + " (2 keywords)"), std::string::npos)
        << served.out;
    EXPECT_EQ(Suggest("uninstall").status, 0u);
    EXPECT_FALSE(Listens(port));
}

// A logon entry naming a program that is no longer there (its folder moved or removed) is
// reported by install and replaced by one naming this program.
TEST_F(SuggestWindows, InstallReportsAndReplacesALogonEntryOfAProgramNoLongerThere) {
    SetRunValue(kRunValue, L"\"C:\\Gone\\Tarvelo\\tarvelo-suggest.exe\" serve --background");
    const std::string db = Inventory("own.db", "coffee\t10\n");
    const SRun install = Suggest("--db \"" + db + "\" install --listen 127.0.0.1:18660");
    EXPECT_EQ(install.status, 0u) << install.out;
    EXPECT_NE(install.out.find("the logon entry started C:\\Gone\\Tarvelo\\tarvelo-suggest.exe, "
                               "which is no longer there; it is replaced"),
              std::string::npos)
        << install.out;
    EXPECT_NE(RunValues()[kRunValue].find(L"tarvelo-suggest.exe\" --db \""), std::wstring::npos);
    EXPECT_TRUE(Listens(18660));
    EXPECT_EQ(Suggest("uninstall").status, 0u);
}

// Without arguments in a Command Prompt, which shares its console with the program: the usage,
// naming the program and the commands to start with.
TEST_F(SuggestWindows, NoArgumentsInACommandPromptShowTheUsage) {
    const SRun run = RunCaptured("cmd.exe /c \"\"" + SuggestExe() + "\"\"", kPatience);
    EXPECT_EQ(run.status, 2u) << run.out;
    EXPECT_NE(run.out.find("Usage: tarvelo-suggest [OPTIONS] COMMAND"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("tarvelo-suggest import FILE..."), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("A subcommand is required"), std::string::npos) << run.out;
}

// A background server started as the logon starts it writes its start (what, where, which code
// page) and its stop (who asked) into its log, %LOCALAPPDATA%\Tarvelo\tarvelo-suggest.log.
TEST_F(SuggestWindows, ABackgroundServersLogHasItsStartAndItsStop) {
    const std::string db = Inventory("logged.db", "coffee\t10\n");
    const SRun start = Suggest(Serve(db, 18663));
    ASSERT_EQ(start.status, 0u) << start.out;
    const SRun stop = Suggest("stop");
    ASSERT_EQ(stop.status, 0u) << stop.out;
    std::ifstream in(m_dir / "Tarvelo" / "tarvelo-suggest.log", std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find(" UTC started: serving 1 keywords of " + db +
                       " on http://127.0.0.1:18663 in windows-"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(" UTC stopped: asked by the stop command"), std::string::npos) << log;
}

// The program started as a double-click starts it: with no arguments, in a console window of
// its own.
bool DoubleClick(PROCESS_INFORMATION& process) {
    std::string commandLine = "\"" + SuggestExe() + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    return CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE,
                          nullptr, nullptr, &startup, &process);
}

// Ends the double-clicked program as its window's close box would.
void EndDoubleClicked(const PROCESS_INFORMATION& process) {
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, kPatience);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

// A double-click in Explorer gives the program a console of its own: it starts the service on
// the program's address, serving the user's inventory, and keeps its window open for a key.
TEST_F(SuggestWindows, DoubleClickedItStartsTheServiceAndKeepsItsWindowOpen) {
    ASSERT_FALSE(Listens(8631)) << "something already serves the program's port";
    std::filesystem::create_directories(m_dir / "Tarvelo");
    const std::string db = Inventory("Tarvelo\\inventory.db", "coffee\t10\n");
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(DoubleClick(process));
    EXPECT_TRUE(PollUntil([] { return Listens(8631); }, kPatience));
    const SRun status = Suggest("status");
    EXPECT_EQ(status.status, 0u) << status.out;
    EXPECT_NE(status.out.find("inventory: " + db), std::string::npos) << status.out;
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT))
        << "the window closed without waiting for a key";

    // Under Wine a key written into its console from another process (AttachConsole,
    // WriteConsoleInput) does not reach the program's ReadConsoleInput, so the window is closed
    // here as its close box would end it.
    EndDoubleClicked(process);
    EXPECT_TRUE(Listens(8631)) << "the service ended with the window";
    EXPECT_EQ(Suggest("stop").status, 0u);
}

// The text a console window shows, read from another process's console. The test's own
// console is left for it and attached again after.
std::string ConsoleText(DWORD pid) {
    FreeConsole();
    std::string text;
    if (AttachConsole(pid)) {
        const HANDLE screen =
            CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (screen != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(screen, &info)) {
            const short width = info.dwSize.X;
            for (short row = 0; row <= info.dwCursorPosition.Y; ++row) {
                std::wstring line(static_cast<std::size_t>(width), L' ');
                DWORD read = 0;
                ReadConsoleOutputCharacterW(screen, line.data(), width, COORD{0, row}, &read);
                line.resize(read);
                line.erase(line.find_last_not_of(L' ') + 1);
                text += Narrow(line) + "\n";
            }
        }
        if (screen != INVALID_HANDLE_VALUE)
            CloseHandle(screen);
        FreeConsole();
    }
    AttachConsole(ATTACH_PARENT_PROCESS);
    return text;
}

// At logoff Windows asks the top-level windows of every program, not consoles: a background
// server, which has no console, hears it through a hidden window of its own, stops cleanly and
// says why in its log. The messages here are the ones Windows sends, in its order.
TEST_F(SuggestWindows, ABackgroundServerStopsWhenTheUserLogsOffAndLogsWhy) {
    const std::string db = Inventory("logoff.db", "coffee\t10\n");
    const int port = 18664;
    ASSERT_EQ(Suggest(Serve(db, port)).status, 0u);
    std::ifstream pidFile(m_dir / "Tarvelo" / "tarvelo-suggest.pid");
    DWORD pid = 0;
    ASSERT_TRUE(pidFile >> pid);
    // Its top-level windows, as Windows finds them at logoff (Wine gives each thread with
    // windows a hidden input method window too), once the server's own is there.
    struct SFind {
        DWORD pid;
        std::vector<HWND> windows;
        bool ours = false;
    } find{pid, {}, false};
    const auto findWindows = [&] {
        find.windows.clear();
        EnumWindows(
            [](HWND window, LPARAM state) -> BOOL {
                auto* find = reinterpret_cast<SFind*>(state);
                DWORD owner = 0;
                GetWindowThreadProcessId(window, &owner);
                char name[64] = {};
                GetClassNameA(window, name, sizeof name);
                if (owner == find->pid) {
                    find->windows.push_back(window);
                    find->ours = find->ours || std::string(name) == "TarveloSuggestSession";
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&find));
        return find.ours;
    };
    ASSERT_TRUE(PollUntil(findWindows, kPatience)) << "the server has no window to hear the logoff";
    for (HWND window : find.windows) {
        EXPECT_FALSE(IsWindowVisible(window));
        DWORD_PTR answer = 0;
        EXPECT_TRUE(SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF,
                                        SMTO_ABORTIFHUNG, kPatience, &answer));
        EXPECT_NE(answer, 0u) << "the server holds up the logoff";
    }
    for (HWND window : find.windows) {
        DWORD_PTR answer = 0;
        SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG,
                            kPatience, &answer);
    }
    EXPECT_TRUE(PollUntil([&] { return !Listens(port); }, kPatience));
    std::ifstream in(m_dir / "Tarvelo" / "tarvelo-suggest.log", std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find(" UTC stopped: asked by the user logging off"), std::string::npos) << log;
}

// Runs the program with the arguments as Explorer does, in a console window of its own, what
// it writes going to a file; once it shows "Press any key" (checked to be still waiting for
// that key) it is ended. Returns what it showed.
std::string ShownInAConsoleOfItsOwn(const std::string& shownFile, const std::string& arguments) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE shown =
        CreateFileA(shownFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(shown, INVALID_HANDLE_VALUE);
    std::string commandLine = "\"" + SuggestExe() + "\" " + arguments;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = shown;
    startup.hStdError = shown;
    PROCESS_INFORMATION process{};
    const bool started = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                                        CREATE_NEW_CONSOLE, nullptr, nullptr, &startup, &process);
    CloseHandle(shown);
    EXPECT_TRUE(started) << commandLine;
    if (!started)
        return std::string();
    std::string text;
    EXPECT_TRUE(PollUntil(
        [&] {
            std::ifstream in(shownFile, std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            return text.find("Press any key") != std::string::npos;
        },
        kPatience))
        << text;
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT))
        << "the window closed without waiting for a key";
    EndDoubleClicked(process);
    return text;
}

// Files dropped on the program in Explorer: it starts in a console window of its own with their
// paths. It imports them into the user's own inventory, shows the import's report and waits
// for a key; a path that is no file is named, and nothing is imported. The Start menu entry
// "Import keywords into Tarvelo" starts it with drop before the files.
// What it writes goes to a file here, its console its own all the same: a test attached to the
// console to read it would be a second process there, and the program, starting, would take
// the console for a Command Prompt's.
TEST_F(SuggestWindows, FilesDroppedOnTheProgramAreImportedIntoTheUsersInventory) {
    const std::string good = Write("Keyword Stats.csv", "Keyword,Volume\nkalimba coffee,1234\n");
    const std::string missing = Path("gone.csv");
    const std::string inventory = Path("Tarvelo\\inventory.db");
    const struct {
        const char* name;
        std::string arguments;
        std::string shown; // what the window shows before "Press any key"
        bool imported;
    } cases[] = {
        {"dropped on the program", "\"" + good + "\"", "imported into " + inventory, true},
        {"dropped on the Start menu entry", "drop \"" + good + "\"", "imported into ", true},
        {"a path that is no file", "\"" + good + "\" \"" + missing + "\"",
         "nothing was imported: File does not exist: ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        std::filesystem::remove_all(m_dir / "Tarvelo", ignored);
        const std::string text = ShownInAConsoleOfItsOwn(Path("shown.txt"), c.arguments);
        EXPECT_NE(text.find(c.shown), std::string::npos) << text;
        const SRun queried = Suggest("--db \"" + inventory + "\" query kalimba");
        EXPECT_EQ(queried.out.find("kalimba coffee\t1234") != std::string::npos, c.imported)
            << queried.out;
    }
}

// Files dropped while the service on the program's address (8631) is in front of a team's
// service: they go through its Import page to the team's inventory, and no inventory of the
// user's own is made.
TEST_F(SuggestWindows, FilesDroppedOnAServiceInFrontOfATeamsGoToTheTeamsInventory) {
    const std::string db = Inventory("team.db", "coffee\t10\n");
    const std::string teamPid = Path("team.pid"), frontPid = Path("front.pid");
    const SRun team = Suggest(Serve(db, 18767) + " --pid-file \"" + teamPid + "\"");
    ASSERT_EQ(team.status, 0u) << team.out;
    const SRun front = Suggest("serve --background --listen 127.0.0.1:8631 --upstream "
                               "http://127.0.0.1:18767 --pid-file \"" +
                               frontPid + "\"");
    ASSERT_EQ(front.status, 0u) << front.out;
    const std::string file = Write("Keyword Stats.csv", "Keyword,Volume\nkalimba coffee,1234\n");
    const std::string shown = ShownInAConsoleOfItsOwn(Path("shown.txt"), "drop \"" + file + "\"");
    EXPECT_NE(shown.find("Importing into the team's inventory at http://127.0.0.1:18767"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("Keyword Stats.csv: "), std::string::npos) << shown;
    Suggest("stop --pid-file \"" + frontPid + "\"");
    Suggest("stop --pid-file \"" + teamPid + "\"");
    const SRun queried = Suggest("--db \"" + db + "\" query kalimba");
    EXPECT_NE(queried.out.find("kalimba coffee\t1234"), std::string::npos) << queried.out;
    EXPECT_FALSE(std::filesystem::exists(m_dir / "Tarvelo" / "inventory.db"));
}

// The Start menu entry "Import keywords into Tarvelo" opened without files: the service's
// Import page in the default browser (the run's stand-in browser notes the address down).
TEST_F(SuggestWindows, TheImportEntryWithoutFilesOpensTheImportPage) {
    const char* browser = std::getenv("TARVELO_TEST_BROWSER");
    const char* opened = std::getenv("TARVELO_OPENED_ADDRESSES");
    if (!browser || !opened)
        GTEST_SKIP() << "no stand-in browser: run under tools/wine-test.sh";
    const CStandInBrowser standIn(browser);
    DeleteFileA(opened);
    const SRun drop = Suggest("drop");
    EXPECT_EQ(drop.status, 0u) << drop.out;
    std::string addresses;
    EXPECT_TRUE(PollUntil(
        [&] {
            std::ifstream in(opened, std::ios::binary);
            addresses.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            return !addresses.empty();
        },
        kPatience));
    EXPECT_EQ(addresses, "http://127.0.0.1:8631/import\n");
}

// A double-click while another program holds the program's port says so, and not that the
// service runs.
TEST_F(SuggestWindows, DoubleClickedWithThePortTakenItSaysSo) {
    ASSERT_FALSE(Listens(8631)) << "something already serves the program's port";
    const SOCKET other = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(8631);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(other, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(other, 16), 0);
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(DoubleClick(process));
    std::string text;
    // Nothing answers on the socket: the program's question times out after a few seconds.
    EXPECT_TRUE(PollUntil(
        [&] {
            return (text = ConsoleText(process.dwProcessId)).find("Press any key") !=
                   std::string::npos;
        },
        kPatience))
        << text;
    EndDoubleClicked(process);
    closesocket(other);
    EXPECT_NE(text.find("Something that is no Tarvelo service already uses "
                        "http://127.0.0.1:8631"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("The service runs until you log off"), std::string::npos) << text;
}

} // namespace
