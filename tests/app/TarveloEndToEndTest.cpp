// The shipped program, run as a user runs it: started as its own process against a suggestion
// service on its real address, a keyword typed into the field and Enter pressed with real input
// events, the rows read back from the running program's list, and the program closed.
#include "tests/support/HttpFixture.h"

#include "res/resource.h"
#include "tests/support/OtherProgram.h"
#include "tests/support/ProcessOutput.h"
#include "tests/support/RemoteListView.h"
#include "tests/support/SuggestionPage.h"
#include "tests/support/UserInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace suggestion_page;

namespace {

const unsigned short kServicePort = SHIPPED_SERVICE_PORT;
const DWORD kPatience = 10000; // ms; a bound, not an expected duration

using Row = std::vector<std::string>; // rank, keyword, count
using Table = std::vector<Row>;

// Whether anything accepts connections on the loopback port.
bool SomethingListensOn(unsigned short port) {
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected =
        connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    closesocket(probe);
    WSACleanup();
    return connected;
}

// The fixture on the program's own port, or null with the reason in why.
std::unique_ptr<CHttpFixture> ServeOnTheProgramsPort(std::string& why) {
    const std::string port = std::to_string(kServicePort);
    if (SomethingListensOn(kServicePort)) {
        why = "port " + port +
              " is taken: something already listens there (a running "
              "suggestion service? `make service-stop` stops the one make started)";
        return nullptr;
    }
    try {
        return std::make_unique<CHttpFixture>(kServicePort);
    } catch (const std::runtime_error& error) {
        why = "port " + port + " cannot be had: " + error.what();
        return nullptr;
    }
}

Table RowsOf(const CRemoteListView& list) {
    Table table;
    for (int row = 0; row < list.GetItemCount(); ++row)
        table.push_back(
            {list.GetItemText(row, 0), list.GetItemText(row, 1), list.GetItemText(row, 2)});
    return table;
}

TEST(TarveloEndToEnd, TypedKeywordFillsTheTableAndTheProgramEndsCleanly) {
    std::string why;
    const std::unique_ptr<CHttpFixture> service = ServeOnTheProgramsPort(why);
    ASSERT_TRUE(service) << why;
    const std::string target = "/d/searchinventory/suggestion/?term=coffee";
    service->SetDefaultReply({"", 404});
    service->SetReply(
        target, {Page("600", "coffee",
                      {{"coffee beans", "900"}, {"coffee mug", "500"}, {"iced coffee", "100"}})});

    const COtherProgram program(TARVELO_EXE);
    ASSERT_TRUE(program.Started()) << "could not start " << WindowsPathOf(TARVELO_EXE);
    const HWND hDialog = program.WaitForDialog("Tarvelo", kPatience);
    ASSERT_TRUE(hDialog) << "no Tarvelo window appeared";
    const HWND hKeyword = GetDlgItem(hDialog, IDC_KEYWORD);
    const HWND hPanel = GetDlgItem(hDialog, IDC_TEXT_PANEL);

    // The field has the focus from the start: the panel takes it first, so that the focus
    // coming back shows the click on the field landed.
    ASSERT_TRUE(ClickIntoControl(hDialog, hPanel, kPatience))
        << "the click on the text panel gave it no focus";
    ASSERT_TRUE(ClickIntoControl(hDialog, hKeyword, kPatience))
        << "the click on the keyword field gave it no focus";
    user_input::Type("coffee");
    ASSERT_TRUE(PollUntil([&] { return TextOf(hKeyword) == "coffee"; }, kPatience))
        << TextOf(hKeyword);
    user_input::PressKey(VK_RETURN);

    ASSERT_TRUE(service->WaitForRequests(1, kPatience)) << "Enter started no lookup";
    const CRemoteListView list(GetDlgItem(hDialog, IDC_RESULT_LIST), program.Process());
    EXPECT_TRUE(PollUntil([&] { return list.GetItemCount() == 4; }, kPatience))
        << list.GetItemCount();
    // The seed row (600) goes between the rows whose counts it lies between.
    EXPECT_EQ(RowsOf(list), (Table{{"1", "coffee beans", "900"},
                                   {"2", "coffee", "600"},
                                   {"3", "coffee mug", "500"},
                                   {"4", "iced coffee", "100"}}));
    EXPECT_EQ(service->Targets(), std::vector<std::string>{target});

    PostMessageA(hDialog, WM_CLOSE, 0, 0);
    DWORD exitCode = STILL_ACTIVE;
    ASSERT_TRUE(program.WaitForExit(kPatience, exitCode)) << "the program did not end when closed";
    EXPECT_EQ(exitCode, 0u);
}

// The operators of the search syntax leave the program as typed: WinINet escapes neither the
// quotes nor "-" nor "*" (the program itself turns only spaces into %20).
TEST(TarveloEndToEnd, TypedOperatorsTravelRaw) {
    std::string why;
    const std::unique_ptr<CHttpFixture> service = ServeOnTheProgramsPort(why);
    ASSERT_TRUE(service) << why;
    service->SetDefaultReply({Page("0", "x", {{"x y", "1"}})});
    const COtherProgram program(TARVELO_EXE);
    ASSERT_TRUE(program.Started());
    const HWND hDialog = program.WaitForDialog("Tarvelo", kPatience);
    ASSERT_TRUE(hDialog) << "no Tarvelo window appeared";
    const HWND hKeyword = GetDlgItem(hDialog, IDC_KEYWORD);
    ASSERT_TRUE(ClickIntoControl(hDialog, hKeyword, kPatience));
    const char kTyped[] = "coff* -\"a b\" OR -x";
    user_input::Type(kTyped);
    ASSERT_TRUE(PollUntil([&] { return TextOf(hKeyword) == kTyped; }, kPatience))
        << TextOf(hKeyword);
    user_input::PressKey(VK_RETURN);
    ASSERT_TRUE(service->WaitForRequests(1, kPatience)) << "Enter started no lookup";
    EXPECT_EQ(service->Targets(), std::vector<std::string>{"/d/searchinventory/suggestion/"
                                                           "?term=coff*%20-\"a%20b\"%20OR%20-x"});
    PostMessageA(hDialog, WM_CLOSE, 0, 0);
    DWORD exitCode = STILL_ACTIVE;
    EXPECT_TRUE(program.WaitForExit(kPatience, exitCode));
}

// The search syntax typed into the program and read by the real service on the program's own
// address: WinINet sends the quotes, "-" and "*" as typed, and the rows are what they mean.
// The real service on the program's own address, on an inventory imported from a TSV text;
// stopped however the test ends, so that no service is left on the program's port.
class CLocalService {
public:
    CLocalService(const std::string& name, const std::string& tsvText) {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        m_dir = std::filesystem::path(temp) /
                ("tarvelo-" + name + "-" + std::to_string(GetCurrentProcessId()));
        std::filesystem::create_directories(m_dir);
        const std::string tsv = (m_dir / "keywords.tsv").string();
        std::ofstream(tsv, std::ios::binary) << tsvText;
        m_suggest = "\"" + WindowsPathOf(TARVELO_SUGGEST_EXE) + "\" --db \"" +
                    (m_dir / "keywords.db").string() + "\" ";
        const std::string pidFile = (m_dir / "serve.pid").string();
        m_stop = m_suggest + "stop --pid-file \"" + pidFile + "\"";
        const SRun import = RunCaptured(m_suggest + "import --no-progress \"" + tsv + "\"", kPatience);
        if (import.status != 0) {
            m_why = "import: " + import.out;
            return;
        }
        const SRun serve = RunCaptured(m_suggest + "serve --listen 127.0.0.1:" +
                                           std::to_string(kServicePort) +
                                           " --background --pid-file \"" + pidFile +
                                           "\" --log \"" + (m_dir / "serve.log").string() + "\"",
                                       kPatience);
        if (serve.status != 0)
            m_why = "serve: " + serve.out;
    }
    ~CLocalService() {
        Stop();
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    // Empty when it serves.
    const std::string& Why() const { return m_why; }
    bool Stop() { return RunCaptured(m_stop, kPatience).status == 0; }

private:
    std::filesystem::path m_dir;
    std::string m_suggest, m_stop, m_why;
};

// Types the term into the emptied field with real keys and presses Enter.
void SearchFor(HWND hDialog, const char* typed) {
    const HWND hKeyword = GetDlgItem(hDialog, IDC_KEYWORD);
    ASSERT_TRUE(ClickIntoControl(hDialog, hKeyword, kPatience));
    // Real keys, so they come after the click: the field empties as a user empties it.
    user_input::PressKey(VK_END);
    for (size_t k = TextOf(hKeyword).size(); k > 0; --k)
        user_input::PressKey(VK_BACK);
    ASSERT_TRUE(PollUntil([&] { return TextOf(hKeyword).empty(); }, kPatience));
    user_input::Type(typed);
    ASSERT_TRUE(PollUntil([&] { return TextOf(hKeyword) == typed; }, kPatience))
        << TextOf(hKeyword);
    user_input::PressKey(VK_RETURN);
}

void CloseProgram(HWND hDialog, const COtherProgram& program) {
    PostMessageA(hDialog, WM_CLOSE, 0, 0);
    DWORD exitCode = STILL_ACTIVE;
    EXPECT_TRUE(program.WaitForExit(kPatience, exitCode));
}

// The search syntax typed into the program and read by the real service on the program's own
// address: WinINet sends the quotes, "-" and "*" as typed, and the rows are what they mean.
TEST(TarveloEndToEnd, SearchSyntaxReachesTheServiceAsTyped) {
    ASSERT_FALSE(SomethingListensOn(kServicePort))
        << "port " << kServicePort << " is taken (`make service-stop` stops the one make started)";
    CLocalService service("syntax",
                          "Keyword\tCount\ncoffee\t900\ndecaf coffee\t800\ncoffee shop\t700\n"
                          "shop coffee beans\t600\ncoffee decaf beans\t500\ncoffee shops near me\t400\n"
                          "coffeehouse\t300\n");
    ASSERT_EQ(service.Why(), "");

    const COtherProgram program(TARVELO_EXE);
    ASSERT_TRUE(program.Started());
    const HWND hDialog = program.WaitForDialog("Tarvelo", kPatience);
    ASSERT_TRUE(hDialog) << "no Tarvelo window appeared";
    const CRemoteListView list(GetDlgItem(hDialog, IDC_RESULT_LIST), program.Process());
    const struct {
        const char* typed;
        Table rows; // the seed row among them, placed by its count (none for a count of 0)
    } searches[] = {
        {"coffee -decaf",
         {{"1", "coffee", "900"},
          {"2", "coffee shop", "700"},
          {"3", "shop coffee beans", "600"},
          {"4", "coffee shops near me", "400"}}},
        // Quoted words are their exact forms: "shops", not "shop".
        {"\"coffee shops\"", {{"1", "coffee shops near me", "400"}}},
        {"coff* -\"decaf coffee\"",
         {{"1", "coffee", "900"},
          {"2", "coffee shop", "700"},
          {"3", "shop coffee beans", "600"},
          {"4", "coffee decaf beans", "500"},
          {"5", "coffee shops near me", "400"},
          {"6", "coffeehouse", "300"}}},
    };
    for (const auto& search : searches) {
        SCOPED_TRACE(search.typed);
        SearchFor(hDialog, search.typed);
        EXPECT_TRUE(PollUntil([&] { return RowsOf(list) == search.rows; }, kPatience));
        EXPECT_EQ(RowsOf(list), search.rows);
    }
    CloseProgram(hDialog, program);
    EXPECT_TRUE(service.Stop());
    EXPECT_FALSE(SomethingListensOn(kServicePort)) << "the service did not stop";
}

// Related keywords in the program's table: "~coffee" lists the keywords the inventory relates
// to coffee that do not hold it, by count, with coffee's own row placed among them; a
// compound no other keyword holds gets related rows instead of an empty table.
TEST(TarveloEndToEnd, RelatedKeywordsFillTheTable) {
    ASSERT_FALSE(SomethingListensOn(kServicePort))
        << "port " << kServicePort << " is taken (`make service-stop` stops the one make started)";
    const std::vector<std::string> coffees = {"coffee", "espresso", "latte", "cappuccino"},
                                   teas = {"tea", "matcha", "chai", "oolong"};
    std::string tsv = "Keyword\tCount\ncoffee\t700\ncoffeemachine\t5000\n";
    int n = 0;
    const std::vector<std::string> coffeeThings = {"machine", "beans", "maker", "grinder", "cup"},
                                   teaThings = {"kettle", "leaves", "bags", "pot", "infuser"};
    for (const auto& [heads, things] : {std::pair{&coffees, &coffeeThings}, {&teas, &teaThings}})
        for (const std::string& head : *heads)
            for (const std::string& thing : *things)
                for (const char* before : {"", "best ", "buy "})
                    tsv += before + head + " " + thing + "\t" +
                           std::to_string(100 + (++n * 7919) % 900) + "\n";
    CLocalService service("related", tsv);
    ASSERT_EQ(service.Why(), "");

    const COtherProgram program(TARVELO_EXE);
    ASSERT_TRUE(program.Started());
    const HWND hDialog = program.WaitForDialog("Tarvelo", kPatience);
    ASSERT_TRUE(hDialog) << "no Tarvelo window appeared";
    const CRemoteListView list(GetDlgItem(hDialog, IDC_RESULT_LIST), program.Process());
    const auto holds = [](const std::string& keyword, const std::vector<std::string>& words) {
        for (const std::string& word : words)
            if ((" " + keyword + " ").find(" " + word + " ") != std::string::npos)
                return true;
        return false;
    };
    const struct {
        const char* typed;
        const char* own; // the seed row's keyword, placed by its count
    } searches[] = {{"~coffee", "coffee"}, {"coffeemachine", "coffeemachine"}};
    for (const auto& search : searches) {
        SCOPED_TRACE(search.typed);
        SearchFor(hDialog, search.typed);
        const auto shown = [&] {
            const Table rows = RowsOf(list);
            return rows.size() > 10 && std::any_of(rows.begin(), rows.end(), [&](const Row& row) {
                       return row[1] == search.own;
                   });
        };
        ASSERT_TRUE(PollUntil(shown, kPatience)) << list.GetItemCount();
        long long previous = -1;
        for (const Row& row : RowsOf(list)) {
            const long long count = std::stoll(row[2]);
            EXPECT_TRUE(previous < 0 || count <= previous) << row[1];
            previous = count;
            if (row[1] == search.own)
                continue;
            EXPECT_FALSE(holds(row[1], teas)) << row[1];
            EXPECT_TRUE(holds(row[1], coffees) || holds(row[1], {"machine"})) << row[1];
            if (search.typed[0] == '~') {
                EXPECT_FALSE(holds(row[1], {"coffee"})) << row[1];
            }
        }
    }
    CloseProgram(hDialog, program);
}

// Ending the program while its lookup runs: whatever the worker is doing then (the reply
// already shown, arriving while the program ends, arriving after it has ended, or never coming),
// the program ends at once with exit code 0. It used to leave the worker a dead dialog object
// and a lock destroyed at exit.
TEST(TarveloEndToEnd, EndsCleanlyWhileALookupRuns) {
    std::string why;
    const std::unique_ptr<CHttpFixture> service = ServeOnTheProgramsPort(why);
    ASSERT_TRUE(service) << why;
    service->SetDefaultReply({Page("5", "tea", {{"green tea", "9"}, {"black tea", "7"}})});

    enum class Reply { Before, During, After, Never };
    const struct Ending {
        const char* name;
        std::function<void(HWND)> end;
    } endings[] = {
        {"Exit", [](HWND hDialog) { user_input::Click(GetDlgItem(hDialog, IDC_EXIT)); }},
        {"close box", [](HWND hDialog) { PostMessageA(hDialog, WM_SYSCOMMAND, SC_CLOSE, 0); }},
        {"Escape in the text panel",
         [](HWND hDialog) {
             const HWND hPanel = GetDlgItem(hDialog, IDC_TEXT_PANEL);
             user_input::Click(hPanel);
             EXPECT_TRUE(PollUntil([&] { return FocusOf(hDialog) == hPanel; }, kPatience))
                 << "the click gave the text panel no focus";
             user_input::PressKey(VK_ESCAPE);
         }},
    };
    for (const Ending& ending : endings) {
        for (const Reply reply : {Reply::Before, Reply::During, Reply::After, Reply::Never}) {
            const std::string what =
                std::string(ending.name) + ", reply " +
                (const char*[]){"before", "during", "after", "never"}[static_cast<int>(reply)];
            const size_t before = service->RequestCount();
            if (reply == Reply::Before)
                service->Release(); // the last case's request never had its reply
            else
                service->Hold();
            const COtherProgram program(TARVELO_EXE);
            ASSERT_TRUE(program.Started()) << what;
            const HWND hDialog = program.WaitForDialog("Tarvelo", kPatience);
            ASSERT_TRUE(hDialog) << what;
            const HWND hKeyword = GetDlgItem(hDialog, IDC_KEYWORD);
            ASSERT_TRUE(ClickIntoControl(hDialog, hKeyword, kPatience));
            user_input::Type("tea");
            user_input::PressKey(VK_RETURN);
            ASSERT_TRUE(service->WaitForRequests(before + 1, kPatience)) << what;
            if (reply == Reply::Before) {
                const CRemoteListView list(GetDlgItem(hDialog, IDC_RESULT_LIST), program.Process());
                EXPECT_TRUE(PollUntil([&] { return list.GetItemCount() > 0; }, kPatience)) << what;
            }

            ending.end(hDialog);
            if (reply == Reply::During)
                service->Release();
            DWORD exitCode = STILL_ACTIVE;
            EXPECT_TRUE(program.WaitForExit(kPatience, exitCode)) << what << ": still running";
            EXPECT_EQ(exitCode, 0u) << what;
            if (reply == Reply::After)
                service->Release();
        }
    }
}

} // namespace
