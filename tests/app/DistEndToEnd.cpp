// The release package as a Windows user meets it, run by tools/dist-test.sh in a fresh Wine
// prefix with the package unpacked in TARVELO_DIST_DIR (a Unix path): the service started the
// way README.txt says (a Command Prompt in the folder), the rows its `query` prints for a term,
// and then the package's own tarvelo.exe searching for that term through its dialog with real
// input, showing those rows with the keyword placed among them; the service removed again.
#include "tests/app/PackageUse.h"
#include "tests/support/OtherProgram.h"
#include "tests/support/ProcessOutput.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char kTerm[] = "coffee";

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

    ExpectSearchShows(DistDir() + "/tarvelo.exe", kTerm, seed, expected);

    const SRun uninstall = RunInFolder("tarvelo-suggest uninstall");
    EXPECT_EQ(uninstall.status, 0u) << uninstall.out;
    EXPECT_NE(uninstall.out.find("uninstalled"), std::string::npos) << uninstall.out;
}

} // namespace
