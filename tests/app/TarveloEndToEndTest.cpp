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

    user_input::Click(hKeyword);
    ASSERT_TRUE(PollUntil([&] { return FocusOf(hDialog) == hKeyword; }, kPatience))
        << "the click gave no focus";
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

} // namespace
