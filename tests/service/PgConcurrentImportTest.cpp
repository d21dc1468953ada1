// Two imports into one PostgreSQL inventory at once, by two processes of the program, both
// changing the counts of the same keywords: both are kept whole, as if one had run after the
// other.

#include "PgInventoryState.h"
#include "PgTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <spawn.h>
#include <sys/wait.h>

// POSIX leaves this declaration to the program; the imports inherit the test's environment through
// it.
extern char** environ;

namespace tarvelo {
namespace {

using test::CScratch;

// Keywords every file has, keywords of this file's own and, but in the first file, keywords new
// to the inventory that both later files bring; each file with counts of its own.
std::string ExportOf(const std::string& own, int keywords, int salt) {
    std::string tsv = "Keyword\tCount\n";
    for (int i = 0; i < keywords; ++i) {
        // The salt gives each file its own counts for the shared keywords: keyword 200 gets 600
        // from the base file (salt 3), 403 with 7 and 606 with 13. Which import ran last can be
        // read from them.
        tsv +=
            "shared keyword " + std::to_string(i) + "\t" + std::to_string((i * salt) % 997) + "\n";
        tsv += own + " keyword " + std::to_string(i) + "\t" + std::to_string(i % 89) + "\n";
        if (own != "base")
            tsv +=
                "new keyword " + std::to_string(i) + "\t" + std::to_string((i + salt) % 991) + "\n";
    }
    return tsv;
}

pid_t StartImport(const std::string& db, const std::string& file, const std::string& out) {
    // exec puts the program in the shell's place, so the returned pid and its exit status are the
    // program's own. The single quotes hold as long as no path or URL contains one.
    const std::string command = std::string("exec '") + TARVELO_SUGGEST_EXE + "' --db '" + db +
                                "' import --no-progress '" + file + "' >'" + out + "' 2>&1";
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    return pid;
}

int ExitStatus(pid_t pid) {
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    // -1 stands for an import ended by a signal; it equals no exit status, which runs from 0 to
    // 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Output(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(PgConcurrentImport, TwoImportsAtOnceEqualOneAfterTheOther) {
    REQUIRE_PG_CLUSTER();
    CScratch scratch;
    const std::string a = scratch.Write("a.tsv", ExportOf("alpha", 5000, 7));
    const std::string b = scratch.Write("b.tsv", ExportOf("beta", 5000, 13));
    const std::string base = scratch.Write("base.tsv", ExportOf("base", 5000, 3));
    const std::string url = test::NewPgDatabase("concurrent");
    SImportOptions options;
    options.progress = SImportOptions::EProgress::Never;
    // Finished before the other two start, so both imports find the shared keywords in place and
    // have to change them.
    ImportFiles(url, {base}, options, nullptr);

    // Both start before either is waited for; a wait in between would put them one after the
    // other.
    const pid_t first = StartImport(url, a, scratch.Path("a.out"));
    const pid_t second = StartImport(url, b, scratch.Path("b.out"));
    EXPECT_EQ(ExitStatus(first), 0) << Output(scratch.Path("a.out"));
    EXPECT_EQ(ExitStatus(second), 0) << Output(scratch.Path("b.out"));

    const std::string ab = scratch.Path("ab.db"), ba = scratch.Path("ba.db");
    ImportFiles(ab, {base}, options, nullptr);
    ImportFiles(ba, {base}, options, nullptr);
    ImportFiles(ab, {a}, options, nullptr);
    ImportFiles(ab, {b}, options, nullptr);
    ImportFiles(ba, {b}, options, nullptr);
    ImportFiles(ba, {a}, options, nullptr);
    const test::SInventoryState both = test::PgState(url);
    const test::SInventoryState aThenB = test::SqliteState(ab), bThenA = test::SqliteState(ba);
    // Scheduling decides which import comes second, so either order is right, but one of them has
    // to match in full.
    EXPECT_TRUE(both == aThenB || both == bThenA)
        << "the imports mixed: neither order gives these rows";

    std::set<std::string> keywords;
    for (const auto& [keyword, count] : both.rows)
        keywords.insert(keyword);
    for (const char* own : {"shared", "base", "alpha", "beta", "new"})
        for (int i = 0; i < 5000; i += 499)
            EXPECT_EQ(keywords.count(std::string(own) + " keyword " + std::to_string(i)), 1u)
                << own << " " << i;
    // Base file 10,000 (shared and its own), 5,000 own from each later file, and 5,000 new ones
    // that both bring and that count once.
    EXPECT_EQ(both.rows.size(), 25000u);
    CPgConnection connection(url);
    EXPECT_EQ(connection.Exec("SELECT count(*) FROM import_log").Int(0, 0), 3);
}

} // namespace
} // namespace tarvelo
