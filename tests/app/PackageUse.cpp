/*
 * Turns the service's tab-separated output into rows and checks a running program's result list
 * against such rows. ParseQuery yields the seed and rows in the form ExpectSearchShows takes. The
 * dialog belongs to another process, so typing, filling the list and exit are waited for, up to
 * kPatience. RunInFolder gets its folder from DistDir.
 */
#include "tests/app/PackageUse.h"

#include "res/resource.h"
#include "tests/support/OtherProgram.h"
#include "tests/support/RemoteListView.h"
#include "tests/support/UserInput.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace {

const DWORD kPatience = 20000; // ms; a bound, not an expected duration

} // namespace

// Appends to rows without clearing them. A line with fewer than three tab-separated fields is
// skipped, and fields after the third are ignored.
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

void ExpectSearchShows(const std::string& program, const std::string& term, const SRow& seed,
                       const std::vector<SRow>& expected) {
    const COtherProgram running(program);
    ASSERT_TRUE(running.Started()) << program;
    const HWND hDialog = running.WaitForDialog("Tarvelo", kPatience);
    ASSERT_TRUE(hDialog) << "no Tarvelo window appeared";
    const HWND hKeyword = GetDlgItem(hDialog, IDC_KEYWORD);
    ASSERT_TRUE(ClickIntoControl(hDialog, hKeyword, kPatience));
    user_input::Type(term.c_str());
    // Enter must wait until the field holds the whole term, or the search could run on part of it.
    ASSERT_TRUE(PollUntil([&] { return TextOf(hKeyword) == term; }, kPatience));
    user_input::PressKey(VK_RETURN);

    const CRemoteListView list(GetDlgItem(hDialog, IDC_RESULT_LIST), running.Process());
    const int shown = static_cast<int>(expected.size()) + 1;
    EXPECT_TRUE(PollUntil([&] { return list.GetItemCount() == shown; }, kPatience))
        << list.GetItemCount() << " rows, not " << shown;
    std::vector<SRow> others;
    int seedRank = 0;
    for (int row = 0; row < list.GetItemCount(); ++row) {
        EXPECT_EQ(list.GetItemText(row, 0), std::to_string(row + 1));
        const SRow item{list.GetItemText(row, 1), std::atoll(list.GetItemText(row, 2).c_str())};
        // Only the first match counts as the seed; a duplicate lands in others and fails the
        // comparison below.
        if (item.keyword == seed.keyword && seedRank == 0) {
            seedRank = row + 1;
            EXPECT_EQ(item.count, seed.count);
        } else {
            others.push_back(item);
        }
    }
    EXPECT_EQ(others, expected);
    // The keyword's own row lies among the others by its count.
    EXPECT_GT(seedRank, 0) << "the searched keyword has no row";
    if (seedRank > 1) {
        EXPECT_GE(expected[seedRank - 2].count, seed.count);
    }
    // With expected counts 900 and 500 and a seed of 600 at rank 2, expected[0] is the row above
    // and expected[1] the one below. A seed in the last row has none below.
    if (seedRank > 0 && seedRank <= static_cast<int>(expected.size())) {
        EXPECT_LE(expected[seedRank - 1].count, seed.count);
    }

    PostMessageA(hDialog, WM_CLOSE, 0, 0);
    // Starts nonzero, so a code never filled in cannot pass for 0.
    DWORD exitCode = STILL_ACTIVE;
    EXPECT_TRUE(running.WaitForExit(kPatience, exitCode));
    EXPECT_EQ(exitCode, 0u);
}

std::string DistDir() {
    const char* dir = std::getenv("TARVELO_DIST_DIR");
    return dir ? dir : "";
}

SRun RunInFolder(const std::string& command) {
    return RunCaptured(
        "cmd.exe /c \"cd /d \"" + WindowsPathOf(DistDir()) + "\" && " + command + "\"", kPatience);
}
