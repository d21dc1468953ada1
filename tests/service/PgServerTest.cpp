// A PostgreSQL inventory's server: reads from a replica while the primary is written, and a
// server stopped and started again under a running service.

#include "service/src/http/Service.h"
#include "service/src/postgres/PgCopy.h"
#include "service/src/postgres/PgSchema.h"
#include "tests/service/PgTestSupport.h"
#include "tests/service/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <functional>
#include <thread>

namespace tarvelo {
namespace {

using namespace tarvelo::test;

// The replica test waits until it counts exactly these five keywords, so a row added here changes
// that number too. The lowest count, 100, matters to InsertKeyword's caller as well.
const Rows kRows = {{"coffee beans", 900},
                    {"coffee machine", 700},
                    {"coffee", 500},
                    {"green tea", 300},
                    {"tea kettle", 100}};

// Asks until ready() holds, at most about seconds; whether it did.
bool PollUntil(double seconds, const std::function<bool()>& ready) {
    // The steady clock keeps the limit right when the system's time is changed.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // Asks at least once, even with a limit of 0, and looks at the clock after a failed try. A
    // ready() that is running is not interrupted, so the wait can last longer than the limit by
    // one call.
    while (!ready()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// Changes the first occurrence and needs one: when from is not in the text, replace throws
// std::out_of_range, which stops the test instead of letting it go on with an unchanged URL.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

// The term goes into the URL as it is, so it must need no percent-encoding.
SAnswer Page(CSuggestService& service, const std::string& term) {
    return service.Handle("GET", "/d/searchinventory/suggestion/?term=" + term);
}

// A new keyword written straight into the primary's table, as an import would store it.
void InsertKeyword(CPgConnection& primary, const std::string& keyword, std::int64_t count) {
    CVariants english;
    // The same two steps by which SqliteState derives a keyword's words, so the row is found as an
    // imported one would be.
    const std::vector<std::string> words = PgIndexWords(english.IndexText(keyword));
    // The new id lies after all others, which ranks the keyword last, so its count must not exceed
    // the lowest one there: 50 fits below the 100 of "tea kettle". An empty table would give a
    // null id. The insert belongs to whatever transaction the caller has open.
    primary.Exec("INSERT INTO keyword SELECT max(id) + 1000, $1, $2::bigint, $3, $4 FROM keyword",
                 {keyword, std::to_string(count), PgArray(words), PgArray(PgBeginnings(words))});
}

TEST(PgServer, AReplicaServesWhileThePrimaryWritesAndShowsTheCommittedRows) {
    REQUIRE_PG_CLUSTER();
    CScratch scratch;
    const std::string url = NewPgDatabase("replica");
    CopyIntoPostgres(MakeInventory(scratch, kRows), url);
    // Both servers named, the standby preferred: as the service is meant to be given them.
    const std::string hosts = PgClusterDir() + "/socket," + PgClusterDir() + "/socket";
    // libpq pairs hosts and ports by position, so the same socket folder is named twice: once for
    // port 5432, once for 5433.
    const std::string both = Replaced(Replaced(url, "port=5432", "port=5432,5433"),
                                      "host=" + PgClusterDir() + "/socket", "host=" + hosts);
    // With prefer-standby libpq looks for a standby first and takes another server if it finds
    // none, so the test has to check which one it got.
    const std::string standby = both + "&target_session_attrs=prefer-standby";
    // The replica replays the new database and its rows some time after the primary has them. Each
    // try connects anew, since connecting fails until the database is there, and the schema is
    // checked before the count so that the query does not meet a missing table.
    ASSERT_TRUE(PollUntil(30, [&] {
        try {
            CPgConnection replica(standby);
            return replica.IsStandby() && HasPgSchema(replica) &&
                   replica.Exec("SELECT count(*) FROM keyword").Int(0, 0) == 5;
        } catch (const std::exception&) {
            return false; // the database is not on the replica yet
        }
    }));
    // The same two servers, asked for one that takes writes, lead to the primary.
    EXPECT_FALSE(CPgConnection(both + "&target_session_attrs=read-write").IsStandby());

    CSuggestService service(standby, CCodePage("1252"));
    ASSERT_EQ(Page(service, "coffee").status, 200);
    CPgConnection primary(url);
    // Holds the new row uncommitted on this connection while the service is asked for pages.
    primary.Exec("BEGIN");
    InsertKeyword(primary, "coffee grinder", 50);
    // While the write is open, the replica's pages go on, without the new row.
    for (int i = 0; i < 3; ++i) {
        const SAnswer during = Page(service, "coffee");
        EXPECT_EQ(during.status, 200);
        EXPECT_NE(during.body.find("coffee machine"), std::string::npos);
        EXPECT_EQ(during.body.find("coffee grinder"), std::string::npos);
    }
    primary.Exec("COMMIT");
    // A commit on the primary reaches the replica with a delay, so the page is asked for again
    // until the row shows.
    EXPECT_TRUE(PollUntil(30, [&] {
        return Page(service, "coffee").body.find("coffee grinder") != std::string::npos;
    }));
}

// A cluster of this test's own, which it stops and starts (tools/pg-cluster.sh).
class COwnCluster {
public:
    // All that the script prints on starting, error output included, becomes the URL, so it must
    // print nothing else.
    COwnCluster() { m_strUrl = Run("start"); }
    // Runs also when a failed ASSERT leaves the test early, so the cluster does not outlive it.
    ~COwnCluster() { Run("stop"); }
    std::string Run(const std::string& command) const {
        std::string out;
        FILE* pipe = popen((std::string(TARVELO_PG_CLUSTER_SCRIPT) + " " + command + " " +
                            TARVELO_OWN_PG_DIR + " 2>&1")
                               .c_str(),
                           "r");
        char buffer[512];
        while (pipe && fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        if (pipe)
            pclose(pipe);
        // The newline after the URL would otherwise become part of it.
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }
    // A new database on it, its URL.
    std::string NewDatabase(const std::string& name) const {
        CPgConnection admin(m_strUrl);
        // FORCE ends sessions still connected to the database, which would make the drop fail. The
        // name is put in unquoted, so it must be a plain lower-case identifier.
        admin.Exec("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
        admin.Exec("CREATE DATABASE " + name + " ENCODING 'UTF8' TEMPLATE template0");
        // Relies on the script's URL naming the database postgres right after three slashes;
        // Replaced throws otherwise.
        return Replaced(m_strUrl, "///postgres", "///" + name);
    }

private:
    std::string m_strUrl;
};

// The browser's Import page imports into the database, with the uploads beside the user's own
// inventory (a URL names no folder); its imports cannot be listed or taken back, and no page
// shows the URL's password.
TEST(PgServer, TheImportPageImportsIntoItAndItsImportsAreNotTakenBack) {
    REQUIRE_PG_CLUSTER();
    CScratch scratch;
    // Set before the service is made, so that uploads go to the scratch folder and not to the data
    // of the user running the tests. It holds for the whole process, hence the unsetenv at the
    // end.
    setenv("XDG_DATA_HOME", scratch.Path("data").c_str(), 1);
    std::string url = NewPgDatabase("importpage");
    // Puts a user and password before the still empty host, so the host parameter further on keeps
    // naming the socket folder.
    url.replace(url.find(":///"), 4, "://tarvelo:hush-hush@/");
    CopyIntoPostgres(MakeInventory(scratch, kRows), url);
    CSuggestService service(url, CCodePage("1252"));
    const auto post = [&](const std::string& target, std::map<std::string, std::string> fields) {
        SHttpRequest request;
        request.method = "POST";
        request.target = target;
        request.host = "127.0.0.1:8631";
        request.origin = "http://127.0.0.1:8631";
        // The token is added after this assignment, which would otherwise wipe it out.
        request.fields = std::move(fields);
        request.fields["token"] = service.PostToken();
        if (target == "/import")
            request.files = {{"files", "more.csv",
                              scratch.Write("more.csv", "Keyword,Volume\n"
                                                        "coffee latte,90\n"),
                              28}};
        return service.Handle(request);
    };
    const SAnswer imported = post("/import", {});
    EXPECT_EQ(imported.status, 200) << imported.body;
    // The service that was running before the import shows the new keyword, with no restart.
    EXPECT_NE(Page(service, "coffee").body.find("coffee latte"), std::string::npos);
    EXPECT_EQ(service.UploadFolder(), scratch.Path("data") + "/tarvelo/uploads");
    // A URL taken for a path would leave a folder of this name in the working directory.
    EXPECT_FALSE(std::filesystem::exists("postgresql:"));

    const SAnswer listed = service.Handle("GET", "/imports");
    EXPECT_NE(listed.body.find("work on SQLite inventories"), std::string::npos) << listed.body;
    // Both posts carry the token and the confirmation, so the 403 is not for want of either.
    EXPECT_EQ(post("/imports/forget", {{"id", "1"}, {"confirm", "yes"}}).status, 403);
    EXPECT_EQ(post("/imports/start-over", {{"confirm", "yes"}}).status, 403);
    for (const SAnswer& answer : {imported, listed, service.Handle("GET", "/import")})
        EXPECT_EQ(answer.body.find("hush-hush"), std::string::npos) << answer.body;
    EXPECT_EQ(Page(service, "coffee").status, 200);
    unsetenv("XDG_DATA_HOME");
}

TEST(PgServer, AStoppedServerIsA503InWordsAndPagesComeBackWithIt) {
    REQUIRE_PG_CLUSTER();
    CScratch scratch;
    // A cluster of its own, as stopping the shared one would break other tests. Declared before
    // the service, it is stopped after the service is gone.
    const COwnCluster cluster;
    const std::string url = cluster.NewDatabase("restarted");
    CopyIntoPostgres(MakeInventory(scratch, kRows), url);
    CSuggestService service(url, CCodePage("1252"));
    // Shows that the service reached the database before the stop; the same service object is then
    // used through the stop and the restart.
    ASSERT_EQ(Page(service, "coffee").status, 200);

    cluster.Run("stop");
    const SAnswer stopped = Page(service, "coffee");
    EXPECT_EQ(stopped.status, 503);
    EXPECT_NE(stopped.body.find("cannot be reached"), std::string::npos) << stopped.body;
    const SAnswer search = service.Handle("GET", "/search?q=coffee");
    EXPECT_EQ(search.status, 503);
    const SAnswer status = service.Handle("GET", "/status");
    EXPECT_EQ(status.status, 503);
    EXPECT_NE(status.body.find("problem\tthe inventory's database server cannot be reached"),
              std::string::npos)
        << status.body;

    cluster.Run("start");
    // The service may need a few tries to reach the server again, so the page is polled, not
    // expected at once.
    EXPECT_TRUE(PollUntil(60, [&] { return Page(service, "coffee").status == 200; }));
    EXPECT_NE(Page(service, "coffee").body.find("coffee machine"), std::string::npos);
}

} // namespace
} // namespace tarvelo
