// Tarvelo on a Russian Windows, whose ANSI code page is 1251: the program sends its searches
// in that code page and shows pages in it, so the service must serve it without being told.
// tools/wine-test.sh runs this program in a Russian locale (ru_RU.UTF-8, which Wine maps to
// code page 1251). Each test has a scratch directory that stands in for %LOCALAPPDATA%.

#include "res/resource.h"
#include "service/src/platform/WindowsText.h"
#include "tests/service/RussianService.h"
#include "tests/support/OtherProgram.h"
#include "tests/support/ProcessOutput.h"
#include "tests/support/RemoteListView.h"
#include "tests/support/UserInput.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace tarvelo;
using namespace tarvelo::test;

namespace {

class RussianWindows : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(GetACP(), 1251u) << "not a Russian locale: run with LC_ALL=ru_RU.UTF-8 (as "
                                      "tools/wine-test.sh does; tools/install-deps.sh makes it)";
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        m_dir = std::filesystem::path(temp) /
                ("tarvelo-ru-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        GetEnvironmentVariableW(L"LOCALAPPDATA", m_savedAppData, MAX_PATH);
        SetEnvironmentVariableW(L"LOCALAPPDATA", m_dir.wstring().c_str());
    }
    void TearDown() override {
        Suggest("stop");
        SetEnvironmentVariableW(L"LOCALAPPDATA", m_savedAppData);
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    // A UTF-8 export (the way Keyword Planner's "CSV" and most tools write) into the default
    // inventory.
    void Import(const std::string& rows) {
        const std::filesystem::path file = m_dir / "export.csv";
        std::ofstream(file, std::ios::binary) << "Keyword,Avg. monthly searches\n" << rows;
        const SRun import = Suggest("import --no-progress \"" + file.u8string() + "\"");
        ASSERT_EQ(import.status, 0u) << import.out;
        m_importReport = import.out;
    }

    std::filesystem::path m_dir;
    wchar_t m_savedAppData[MAX_PATH] = L"";
    std::string m_importReport;
};

TEST_F(RussianWindows, ProgramFindsCyrillicKeywordsOfAServiceStartedWithoutACodePage) {
    Import("\xD0\xBA\xD0\xBE\xD1\x84\xD0\xB5,900\n" // кофе
           "\xD0\xBA\xD0\xBE\xD1\x84\xD0\xB5 \xD0\xB2 \xD0\xB7\xD0\xB5\xD1\x80\xD0\xBD\xD0\xB0"
           "\xD1\x85,500\n" // кофе в зернах
           "\xD1\x87\xD0\xB5\xD1\x80\xD0\xBD\xD1\x8B\xD0\xB9 \xD0\xBA\xD0\xBE\xD1\x84\xD0\xB5,"
           "300\n"); // черный кофе
    EXPECT_EQ(m_importReport.find("cannot show"), std::string::npos) << m_importReport;
    const SRun serve =
        Suggest("serve --background --listen 127.0.0.1:" + std::to_string(SHIPPED_SERVICE_PORT));
    ASSERT_EQ(serve.status, 0u) << serve.out;
    EXPECT_NE(serve.out.find("in windows-1251"), std::string::npos) << serve.out;

    const COtherProgram program(TARVELO_EXE);
    ASSERT_TRUE(program.Started());
    const HWND hDialog = program.WaitForDialog("Tarvelo", kPatience);
    ASSERT_TRUE(hDialog) << "no Tarvelo window appeared";
    const HWND hKeyword = GetDlgItem(hDialog, IDC_KEYWORD);
    ASSERT_TRUE(ClickIntoControl(hDialog, hKeyword, kPatience));
    user_input::TypeUnicode(L"\x043A\x043E\x0444\x0435");
    ASSERT_TRUE(PollUntil([&] { return TextOf(hKeyword) == In1251(L"\x043A\x043E\x0444\x0435"); },
                          kPatience))
        << "the field holds \"" << TextOf(hKeyword) << "\"";
    user_input::PressKey(VK_RETURN);

    const CRemoteListView list(GetDlgItem(hDialog, IDC_RESULT_LIST), program.Process());
    EXPECT_TRUE(PollUntil([&] { return list.GetItemCount() == 3; }, kPatience))
        << list.GetItemCount() << " rows";
    std::vector<std::string> keywords;
    for (int row = 0; row < list.GetItemCount(); ++row)
        keywords.push_back(list.GetItemText(row, 1));
    EXPECT_EQ(keywords, (std::vector<std::string>{
                            In1251(L"\x043A\x043E\x0444\x0435"),
                            In1251(L"\x043A\x043E\x0444\x0435 \x0432 \x0437\x0435\x0440\x043D"
                                   L"\x0430\x0445"),
                            In1251(L"\x0447\x0435\x0440\x043D\x044B\x0439 \x043A\x043E\x0444"
                                   L"\x0435")}));

    PostMessageA(hDialog, WM_CLOSE, 0, 0);
    DWORD exitCode = STILL_ACTIVE;
    EXPECT_TRUE(program.WaitForExit(kPatience, exitCode));
    EXPECT_EQ(Suggest("stop").status, 0u);
}

// One accented Latin keyword among Cyrillic ones: the code page the service serves here, 1251,
// shows every keyword but that one, so the import names it unshown and advises no other code
// page (1250 would show it and hide the Cyrillic ones).
TEST_F(RussianWindows, AnAccentedKeywordAmongCyrillicOnesBringsNoCodePageAdvice) {
    std::string rows;
    for (int i = 0; i < 12; ++i)
        rows += "\xD0\xBA\xD0\xBE\xD1\x84\xD0\xB5 " + std::to_string(i) + "," +
                std::to_string(100 + i) + "\n"; // кофе N
    Import(rows + "caf\xC3\xA9,50\n");
    EXPECT_NE(m_importReport.find("cannot show 1 of the inventory's keywords"), std::string::npos)
        << m_importReport;
    EXPECT_EQ(m_importReport.find("--codepage"), std::string::npos) << m_importReport;
}

} // namespace
