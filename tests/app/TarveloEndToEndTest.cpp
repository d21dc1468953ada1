// The shipped program, run as a user runs it: started as its own process against a suggestion
// service on its real address, a keyword typed into the field and Enter pressed with real input
// events, the rows read back from the running program's list, and the program closed.
#include "tests/support/HttpFixture.h"

#include "res/resource.h"
#include "tests/support/OtherProgram.h"
#include "tests/support/RemoteListView.h"
#include "tests/support/SuggestionPage.h"
#include "tests/support/UserInput.h"

#include <gtest/gtest.h>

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
    user_input::Click(hPanel);
    ASSERT_TRUE(PollUntil([&] { return FocusOf(hDialog) == hPanel; }, kPatience))
        << "the click on the text panel gave it no focus";
    user_input::Click(hKeyword);
    ASSERT_TRUE(PollUntil([&] { return FocusOf(hDialog) == hKeyword; }, kPatience))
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
            user_input::Click(hKeyword);
            ASSERT_TRUE(PollUntil([&] { return FocusOf(hDialog) == hKeyword; }, kPatience));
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
