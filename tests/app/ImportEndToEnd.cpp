// Importing as a Windows user does, run by tools/dist-test.sh in a fresh Wine prefix with the
// release package unpacked in TARVELO_DIST_DIR (a Unix path), in two steps around a browser:
//   1. StartTheService: the package's service started as README.txt says, serving the sample
//      until the user's own inventory holds keywords;
//   then headless Chromium uploads two exports on the service's Import page
//   (tests/service/browser/import_page.py --root);
//   2. TheProgramShowsTheImportedRows: the rows `query` gives for a term of the imported
//      keywords, from the user's own inventory, and the package's tarvelo.exe showing them;
//      the service removed again.
#include "tests/app/PackageUse.h"
#include "tests/support/OtherProgram.h"
#include "tests/support/ProcessOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char kTerm[] = "espresso";

TEST(ImportEndToEnd, StartTheService) {
    ASSERT_FALSE(DistDir().empty()) << "TARVELO_DIST_DIR names no unpacked package";
    const SRun install = RunInFolder("tarvelo-suggest install");
    ASSERT_EQ(install.status, 0u) << install.out;
}

TEST(ImportEndToEnd, TheProgramShowsTheImportedRows) {
    ASSERT_FALSE(DistDir().empty()) << "TARVELO_DIST_DIR names no unpacked package";
    const SRun query = RunInFolder(std::string("tarvelo-suggest query ") + kTerm);
    ASSERT_EQ(query.status, 0u) << query.out;
    SRow seed;
    std::vector<SRow> expected;
    ParseQuery(query.out, seed, expected);
    // The term's own keyword and the four others of the two exports the browser uploaded, and
    // none of the sample's.
    EXPECT_EQ(seed.keyword, kTerm) << query.out;
    EXPECT_EQ(seed.count, 5400) << query.out;
    const std::vector<std::string> imported = {"espresso grinder", "espresso machine",
                                               "espresso cups", "espresso beans"};
    ASSERT_EQ(expected.size(), imported.size()) << query.out;
    for (const SRow& row : expected)
        EXPECT_NE(std::find(imported.begin(), imported.end(), row.keyword), imported.end())
            << row.keyword;

    ExpectSearchShows(DistDir() + "/tarvelo.exe", kTerm, seed, expected);

    const SRun uninstall = RunInFolder("tarvelo-suggest uninstall");
    EXPECT_EQ(uninstall.status, 0u) << uninstall.out;
}

} // namespace
