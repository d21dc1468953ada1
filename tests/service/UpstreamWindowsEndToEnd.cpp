// The Windows service in front of a team's service (serve --upstream) on a Russian Windows
// (code page 1251), and the real program showing the team's rows through it. The team's service
// is a native one on Linux that tools/wine-upstream-test.sh starts first, on an inventory of
// its own, and names by TARVELO_TEAM_URL; the script runs this program in the Russian locale.

#include "res/resource.h"
#include "service/src/platform/WindowsText.h"
#include "tests/service/RussianService.h"
#include "tests/support/OtherProgram.h"
#include "tests/support/ProcessOutput.h"
#include "tests/support/RemoteListView.h"
#include "tests/support/UserInput.h"

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace tarvelo;
using namespace tarvelo::test;

namespace {

// Runs one scenario from the command line to the screen: a command that must be refused, the
// background service, its status, then the program, driven by simulated input and read back from
// its list. The fixture sets a temporary LOCALAPPDATA before the first command runs. The service
// outlives the command that starts it, so the test stops it at the end, and TearDown stops it
// again for a run that failed halfway. Text from the windows is compared as code page 1251 bytes.
std::string TeamUrl() {
    const char* url = std::getenv("TARVELO_TEAM_URL");
    // A std::string cannot be built from a null pointer, so an unset variable becomes an empty
    // string, which SetUp reports as a failure.
    return url ? url : "";
}

class TeamFront : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(GetACP(), 1251u) << "not a Russian locale: run with LC_ALL=ru_RU.UTF-8";
        ASSERT_FALSE(TeamUrl().empty())
            << "no TARVELO_TEAM_URL: run by tools/wine-upstream-test.sh";
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        m_dir = std::filesystem::path(temp) /
                ("tarvelo-upstream-test-" + std::to_string(GetCurrentProcessId()));
        // Windows reuses process ids, so an earlier run may have left a directory of this name.
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        GetEnvironmentVariableW(L"LOCALAPPDATA", m_savedAppData, MAX_PATH);
        SetEnvironmentVariableW(L"LOCALAPPDATA", m_dir.wstring().c_str());
    }
    void TearDown() override {
        // GoogleTest calls TearDown after a failed ASSERT too. Windows keeps files that a process
        // holds open from being deleted, so the stop comes before the removal.
        Suggest("stop");
        SetEnvironmentVariableW(L"LOCALAPPDATA", m_savedAppData);
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    std::filesystem::path m_dir;
    wchar_t m_savedAppData[MAX_PATH] = L"";
};

TEST_F(TeamFront, TheProgramShowsTheTeamsRowsThroughTheServiceOnThisPC) {
    // The program below is started without being told a port, so the service listens on the
    // shipped one.
    const std::string listen = " --listen 127.0.0.1:" + std::to_string(SHIPPED_SERVICE_PORT);
    const SRun refused = Suggest("--db x.db serve --upstream " + TeamUrl() + listen);
    EXPECT_EQ(refused.status, 2u) << refused.out;
    const SRun serve = Suggest("serve --background --upstream " + TeamUrl() + listen);
    ASSERT_EQ(serve.status, 0u) << serve.out;
    EXPECT_NE(serve.out.find("the team's inventory at " + TeamUrl()), std::string::npos)
        << serve.out;
    EXPECT_NE(serve.out.find("in windows-1251"), std::string::npos) << serve.out;
    const SRun status = Suggest("status");
    EXPECT_EQ(status.status, 0u) << status.out;
    EXPECT_NE(status.out.find("upstream: " + TeamUrl()), std::string::npos) << status.out;
    EXPECT_NE(status.out.find("(3 keywords)"), std::string::npos) << status.out;

    const COtherProgram program(TARVELO_EXE);
    ASSERT_TRUE(program.Started());
    const HWND hDialog = program.WaitForDialog("Tarvelo", kPatience);
    ASSERT_TRUE(hDialog) << "no Tarvelo window appeared";
    const HWND hKeyword = GetDlgItem(hDialog, IDC_KEYWORD);
    ASSERT_TRUE(ClickIntoControl(hDialog, hKeyword, kPatience));
    user_input::TypeUnicode(L"\x0447\x0430\x0439"); // чай
    // Typed keys arrive asynchronously, so Enter waits until the field holds the whole word, in
    // code page 1251 the three bytes F7 E0 E9.
    ASSERT_TRUE(
        PollUntil([&] { return TextOf(hKeyword) == In1251(L"\x0447\x0430\x0439"); }, kPatience))
        << "the field holds \"" << TextOf(hKeyword) << "\"";
    user_input::PressKey(VK_RETURN);

    const CRemoteListView list(GetDlgItem(hDialog, IDC_RESULT_LIST), program.Process());
    EXPECT_TRUE(PollUntil([&] { return list.GetItemCount() == 3; }, kPatience))
        << list.GetItemCount() << " rows";
    std::vector<std::string> rows;
    for (int row = 0; row < list.GetItemCount(); ++row)
        rows.push_back(list.GetItemText(row, 1) + " " + list.GetItemText(row, 2));
    // Order counts as well as content: the rows come with the highest count first, 700, 400, 200.
    EXPECT_EQ(rows,
              (std::vector<std::string>{
                  In1251(L"\x0447\x0430\x0439 700"),
                  In1251(L"\x0437\x0435\x043B\x0435\x043D\x044B\x0439 \x0447\x0430\x0439 400"),
                  In1251(L"\x0447\x0430\x0439 \x0441 \x043C\x044F\x0442\x043E\x0439 200")}));

    // Posting does not wait for the dialog to handle the message, so the exit is awaited
    // separately.
    PostMessageA(hDialog, WM_CLOSE, 0, 0);
    DWORD exitCode = STILL_ACTIVE;
    EXPECT_TRUE(program.WaitForExit(kPatience, exitCode));
    EXPECT_EQ(Suggest("stop").status, 0u);
}

} // namespace
