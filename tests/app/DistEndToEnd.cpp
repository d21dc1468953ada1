// The release package as a Windows user meets it, run by tools/dist-test.sh in a fresh Wine
// prefix with the package unpacked in TARVELO_DIST_DIR (a Unix path): the service started the
// way README.txt says (a Command Prompt in the folder), the rows its `query` prints for a term,
// and then the package's own tarvelo.exe searching for that term through its dialog with real
// input, showing those rows with the keyword placed among them; the service removed again.
#include "res/resource.h"
#include "tests/support/OtherProgram.h"
#include "tests/support/ProcessOutput.h"
#include "tests/support/RemoteListView.h"
#include "tests/support/UserInput.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

const DWORD kPatience = 20000; // ms; a bound, not an expected duration
const char kTerm[] = "coffee";

struct SRow {
    std::string keyword;
    long long count = 0;
    bool operator==(const SRow& other) const {
        return keyword == other.keyword && count == other.count;
    }
};

void PrintTo(const SRow& row, std::ostream* out) {
    *out << row.keyword << " (" << row.count << ")";
}

std::string DistDir() {
    const char* dir = std::getenv("TARVELO_DIST_DIR");
    return dir ? dir : "";
}

// Runs a command line in the package's folder, as a Command Prompt opened there would.
SRun RunInFolder(const std::string& command) {
    return RunCaptured(
        "cmd.exe /c \"cd /d \"" + WindowsPathOf(DistDir()) + "\" && " + command + "\"", kPatience);
}

// `query` output: "seed<TAB>keyword<TAB>count..." then "rank<TAB>keyword<TAB>count" lines.
void ParseQuery(const std::string& out, SRow& seed, std::vector<SRow>& rows) {
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string first, keyword, count;
        if (!std::getline(fields, first, '\t') || !std::getline(fields, keyword, '\t') ||
            !std::getline(fields, count, '\t'))
            continue;
        (first == "seed" ? seed : rows.emplace_back()) = {keyword, std::atoll(count.c_str())};
    }
}

TEST(DistEndToEnd, PackagedServiceAndProgramShowTheRowsOfQuery) {
    ASSERT_FALSE(DistDir().empty()) << "TARVELO_DIST_DIR names no unpacked package";

    const SRun install = RunInFolder("tarvelo-suggest --db sample\\wordnet.db install");
    ASSERT_EQ(install.status, 0u) << install.out;
    const SRun query =
        RunInFolder(std::string("tarvelo-suggest --db sample\\wordnet.db query ") + kTerm);
    ASSERT_EQ(query.status, 0u) << query.out;
    SRow seed;
    std::vector<SRow> expected;
    ParseQuery(query.out, seed, expected);
    ASSERT_EQ(seed.keyword, kTerm) << query.out;
    ASSERT_GT(expected.size(), 3u) << query.out;

    const COtherProgram program(DistDir() + "/tarvelo.exe");
    ASSERT_TRUE(program.Started());
    const HWND hDialog = program.WaitForDialog("Tarvelo", kPatience);
    ASSERT_TRUE(hDialog) << "no Tarvelo window appeared";
    const HWND hKeyword = GetDlgItem(hDialog, IDC_KEYWORD);
    user_input::Click(hKeyword);
    ASSERT_TRUE(PollUntil([&] { return FocusOf(hDialog) == hKeyword; }, kPatience));
    user_input::Type(kTerm);
    ASSERT_TRUE(PollUntil([&] { return TextOf(hKeyword) == kTerm; }, kPatience));
    user_input::PressKey(VK_RETURN);

    const CRemoteListView list(GetDlgItem(hDialog, IDC_RESULT_LIST), program.Process());
    const int shown = static_cast<int>(expected.size()) + 1;
    EXPECT_TRUE(PollUntil([&] { return list.GetItemCount() == shown; }, kPatience))
        << list.GetItemCount() << " rows, not " << shown;
    std::vector<SRow> others;
    int seedRank = 0;
    for (int row = 0; row < list.GetItemCount(); ++row) {
        EXPECT_EQ(list.GetItemText(row, 0), std::to_string(row + 1));
        const SRow item{list.GetItemText(row, 1), std::atoll(list.GetItemText(row, 2).c_str())};
        if (item.keyword == seed.keyword && seedRank == 0) {
            seedRank = row + 1;
            EXPECT_EQ(item.count, seed.count);
        } else {
            others.push_back(item);
        }
    }
    EXPECT_EQ(others, expected);
    // The keyword's own row lies among the others by its count.
    ASSERT_GT(seedRank, 0) << "the searched keyword has no row";
    if (seedRank > 1) {
        EXPECT_GE(expected[seedRank - 2].count, seed.count);
    }
    if (seedRank <= static_cast<int>(expected.size())) {
        EXPECT_LE(expected[seedRank - 1].count, seed.count);
    }

    PostMessageA(hDialog, WM_CLOSE, 0, 0);
    DWORD exitCode = STILL_ACTIVE;
    EXPECT_TRUE(program.WaitForExit(kPatience, exitCode));
    EXPECT_EQ(exitCode, 0u);

    const SRun uninstall = RunInFolder("tarvelo-suggest uninstall");
    EXPECT_EQ(uninstall.status, 0u) << uninstall.out;
    EXPECT_NE(uninstall.out.find("uninstalled"), std::string::npos) << uninstall.out;
}

} // namespace
