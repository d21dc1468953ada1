// What may happen to which inventory file, played with the real program: files moved, copied
// and restored while imports run and pages are asked, imports killed after their commit, and
// logs left by earlier versions. Every page comes from one inventory that stood at the path,
// and no file is ever read with, or written by, a log that is not its own.

#include "TestSupport.h"

#include "lookup/Suggestions.h"
#include "service/src/http/Service.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <set>
#include <httplib.h>
#include <netinet/in.h>
#include <iostream>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace tarvelo;
using namespace tarvelo::test;

namespace {

// A loopback port no other program holds when the tests start: runs of the suite side by side
// (other build trees) would else meet on a fixed one.
int FreePort() {
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
}

const int kPort = FreePort();

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::int64_t SizeOf(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

struct SRun {
    int status = -1;
    std::string out, err;
};

// The command's exit status, standard output and standard error.
SRun RunCommand(const CScratch& scratch, const std::string& arguments) {
    const std::string out = scratch.Path("run.out"), err = scratch.Path("run.err");
    const int status = std::system((std::string(TARVELO_SUGGEST_EXE) + " " + arguments + " >" +
                                    out + " 2>" + err + " </dev/null")
                                       .c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(out), ReadAll(err)};
}

// An import of file into db.
SRun Import(const CScratch& scratch, const std::string& db, const std::string& file) {
    return RunCommand(scratch, "--db " + db + " import " + file);
}

// The command started in the background; Finish waits for it.
class CStarted {
public:
    CStarted(const CScratch& scratch, const std::string& arguments, const std::string& name)
        : m_strErr(scratch.Path(name + ".err")) {
        const std::string command = std::string("exec ") + TARVELO_SUGGEST_EXE + " " + arguments +
                                    " >/dev/null 2>" + m_strErr + " </dev/null";
        m_pid = fork();
        if (m_pid == 0) {
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~CStarted() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            Finish();
        }
    }
    bool Running() {
        if (m_pid > 0 && waitpid(m_pid, &m_nStatus, WNOHANG) == m_pid)
            m_pid = -1;
        return m_pid > 0;
    }
    void Kill() { kill(m_pid, SIGKILL); }
    // True once the command has said text on its standard error.
    bool Said(const std::string& text) const {
        return ReadAll(m_strErr).find(text) != std::string::npos;
    }
    SRun Finish() {
        if (m_pid > 0)
            waitpid(m_pid, &m_nStatus, 0);
        m_pid = -1;
        return {WIFEXITED(m_nStatus) ? WEXITSTATUS(m_nStatus) : -1, "", ReadAll(m_strErr)};
    }

private:
    std::string m_strErr;
    pid_t m_pid = -1;
    int m_nStatus = 0;
};

// A server in the background on kPort, stopped at the end of the scope.
class CServer {
public:
    CServer(const CScratch& scratch, const std::string& db, const std::string& more = "")
        : m_strPidFile(scratch.Path("server.pid")) {
        const SRun run = RunCommand(
            scratch, "--db " + db + " serve --listen 127.0.0.1:" + std::to_string(kPort) +
                         " --background --pid-file " + m_strPidFile + " " + more);
        EXPECT_EQ(run.status, 0) << run.err;
    }
    ~CServer() { Stop(); }
    void Stop() {
        const long pid = std::atol(ReadAll(m_strPidFile).c_str());
        if (pid <= 0)
            return;
        kill(static_cast<pid_t>(pid), SIGTERM);
        for (int i = 0; i < 1000 && kill(static_cast<pid_t>(pid), 0) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::remove(m_strPidFile.c_str());
    }

private:
    std::string m_strPidFile;
};

// The keywords of the suggestion page for term from the server, or "status N" for an error.
std::vector<std::string> Page(const std::string& term) {
    httplib::Client client("127.0.0.1", kPort);
    client.set_read_timeout(10);
    const auto answer = client.Get("/d/searchinventory/suggestion/?term=" + term);
    if (!answer || answer->status != 200)
        return {"status " + std::to_string(answer ? answer->status : 0)};
    CLookupRecord record;
    ExtractSuggestions(CString(answer->body.data(), static_cast<int>(answer->body.size())), record);
    std::vector<std::string> keywords;
    for (int i = 0; i < record.m_nResults; ++i)
        keywords.emplace_back(record.m_strKeyword[i].GetString());
    return keywords;
}

// A keyword file: "TAG dog NNNNN" for N from first on, with counts falling from top.
std::string DogFile(const CScratch& scratch, const std::string& name, const std::string& tag,
                    int rows, int first = 0, std::int64_t top = 1000000) {
    std::string tsv = "Keyword\tCount\n";
    for (int i = first; i < first + rows; ++i) {
        char keyword[64];
        std::snprintf(keyword, sizeof keyword, "%s dog %05d", tag.c_str(), i);
        tsv += std::string(keyword) + "\t" + std::to_string(top - i) + "\n";
    }
    return scratch.Write(name, tsv);
}

// The tags ("TAG dog N") of a page's keywords, once each; an error page is its own tag.
std::set<std::string> TagsOf(const std::vector<std::string>& page) {
    std::set<std::string> tags;
    for (const std::string& keyword : page)
        tags.insert(keyword.substr(0, keyword.find(' ')));
    return tags;
}

// A connection through the name the program opens the inventory by, holding a read snapshot
// (as a lookup in progress does) until it is released.
class CSnapshot {
public:
    // mayMiss: the file is being replaced meanwhile, so the private name read may be gone (or
    // name another file) by the time it is opened; then the snapshot holds nothing, as a reader
    // that lost that race would, and that is no failure.
    explicit CSnapshot(const std::string& db, bool mayMiss = false) {
        sqlite3_open_v2(OpenedName(db).c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr);
        // Like the program's own readers, it waits while another connection rebuilds the index.
        sqlite3_busy_timeout(m_db, 5000);
        const int held =
            sqlite3_exec(m_db, "BEGIN; SELECT count(*) FROM keyword;", nullptr, nullptr, nullptr);
        if (!mayMiss) {
            EXPECT_EQ(held, SQLITE_OK);
        }
    }
    ~CSnapshot() { Release(); }
    void Release() {
        sqlite3_close(m_db);
        m_db = nullptr;
    }

private:
    sqlite3* m_db = nullptr;
};

// How many imports the inventory records, read as the program reads it (with its log).
long long ImportsRecorded(const std::string& db) {
    sqlite3* db3 = nullptr;
    long long imports = -1;
    if (sqlite3_open_v2(OpenedName(db).c_str(), &db3, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db3, 5000);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db3, "SELECT count(*) FROM import_log", -1, &statement, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            imports = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db3);
    return imports;
}

// Polls until done() holds, for at most about 20 s.
template <class Done> bool Eventually(Done done) {
    for (int i = 0; i < 2000; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Runs an import of file into db and kills it once its transaction has committed, while a
// reader's snapshot keeps it from emptying its log: the commit is then only in the log.
void ImportKilledAfterCommit(const CScratch& scratch, const std::string& db,
                             const std::string& file) {
    const long long before = ImportsRecorded(db);
    CSnapshot reader(db);
    CStarted import(scratch, "--db " + db + " import " + file, "killed-import");
    ASSERT_TRUE(Eventually([&] { return ImportsRecorded(db) > before; }))
        << "the import never committed";
    import.Kill();
    import.Finish();
}

std::string Fixture(const CScratch& scratch, const std::string& name, int pageSize = 4096) {
    const std::string db = scratch.Path(name);
    std::filesystem::copy_file(TARVELO_FIXTURES "/format-2.db", db);
    if (pageSize != 4096) {
        sqlite3* db3 = nullptr;
        sqlite3_open(db.c_str(), &db3);
        const std::string resize =
            "PRAGMA journal_mode=DELETE; PRAGMA page_size=" + std::to_string(pageSize) +
            "; VACUUM; PRAGMA journal_mode=WAL;";
        EXPECT_EQ(sqlite3_exec(db3, resize.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db3);
    }
    return db;
}

} // namespace

// An inventory of an earlier format is converted by the next import. When that import is killed
// after its commit, before its log is emptied, the converted inventory is in the log: it must be
// read with it (nothing refused, nothing lost), at every page size.
TEST(DataSafety, AnOldInventoryConvertedByAnImportKilledAfterItsCommitKeepsThatImport) {
    for (const int pageSize : {4096, 512, 1024}) {
        SCOPED_TRACE("page size " + std::to_string(pageSize));
        CScratch scratch;
        const std::string db = Fixture(scratch, "inventory.db", pageSize);
        const std::string added = scratch.Write("new.tsv", "Keyword\tCount\ncoffee mug\t850\n");
        ImportKilledAfterCommit(scratch, db, added);
        ASSERT_GT(SizeOf(OpenedName(db) + "-wal"), 0) << "the commit is not in the log";

        const SRun stats = RunCommand(scratch, "--db " + db + " stats");
        EXPECT_EQ(stats.status, 0) << stats.err;
        EXPECT_NE(stats.out.find("new.tsv"), std::string::npos) << stats.out;
        const SRun query = RunCommand(scratch, "--db " + db + " query coffee --codepage UTF-8");
        EXPECT_EQ(query.status, 0) << query.err;
        EXPECT_EQ(query.out, "seed\tcoffee\t500\n1\tcoffee beans\t900\n2\tcoffee mug\t850\n"
                             "3\tcoffee shop\t800\n4\tάγιος νικόλαος coffee\t700\n");
        // The converted keys hold: the Greek capital folds now.
        EXPECT_NE(RunCommand(scratch, "--db " + db + " query Άγιος --codepage UTF-8")
                      .out.find("άγιος νικόλαος coffee"),
                  std::string::npos);
        const SRun again = Import(scratch, db, added);
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_NE(again.out.find("(0 new, 1 updated)"), std::string::npos) << again.out;
        CServer server(scratch, db);
        EXPECT_EQ(Page("mug"), std::vector<std::string>{"coffee mug"});
    }
}

// Another inventory moved over the path while an import into the old one runs: the server
// reads the new file alone, during and after that import, also while a reader holds a snapshot
// of the old file; the import says that its keywords did not go into the file now there.
TEST(DataSafety, AnInventoryMovedOverThePathDuringAnImportIsReadAlone) {
    for (const bool secondReader : {false, true}) {
        SCOPED_TRACE(secondReader ? "with a second reader" : "without a second reader");
        CScratch scratch;
        const std::string db = scratch.Path("inventory.db");
        ASSERT_EQ(Import(scratch, db, DogFile(scratch, "a.tsv", "alpha", 300)).status, 0);
        const std::string other = scratch.Path("other.db");
        ASSERT_EQ(Import(scratch, other, DogFile(scratch, "b.tsv", "betaa", 3)).status, 0);
        CServer server(scratch, db);
        ASSERT_EQ(TagsOf(Page("dog")), std::set<std::string>{"alpha"});
        std::unique_ptr<CSnapshot> reader;
        if (secondReader)
            reader = std::make_unique<CSnapshot>(db);
        CStarted import(scratch,
                        "--db " + db + " import --progress " +
                            DogFile(scratch, "big.tsv", "alpha", 60000, 300),
                        "import");
        // It has read its file and writes the inventory.
        ASSERT_TRUE(Eventually([&] { return import.Said("staging") || !import.Running(); }));
        ASSERT_TRUE(import.Running()) << "the import ended before the move";
        ASSERT_EQ(std::rename(other.c_str(), db.c_str()), 0);
        std::vector<std::set<std::string>> seen;
        while (import.Running()) {
            seen.push_back(TagsOf(Page("dog")));
            if (seen.size() == 10)
                reader.reset(); // the import may empty its log now
        }
        const SRun imported = import.Finish();
        EXPECT_EQ(imported.status, 1);
        EXPECT_NE(imported.err.find("was replaced or removed while this import ran"),
                  std::string::npos)
            << imported.err;
        for (int i = 0; i < 30; ++i)
            seen.push_back(TagsOf(Page("dog")));
        for (const auto& tags : seen)
            EXPECT_EQ(tags, std::set<std::string>{"betaa"});
        EXPECT_EQ(RunCommand(scratch, "--db " + db + " query dog").out,
                  "seed\tdog\t0\t(not in the inventory)\n1\tbetaa dog 00000\t1000000\n"
                  "2\tbetaa dog 00001\t999999\n3\tbetaa dog 00002\t999998\n");
    }
}

// Pages asked from eight clients while inventories are replaced (copied beside the path and
// moved over it), imports run in place, also overlapping a replacement, and readers hold
// snapshots: every page is whole and from one inventory (its keywords share one tag).
TEST(DataSafety, EveryPageComesFromOneInventoryUnderReplacementsAndImports) {
    CScratch scratch;
    const std::string db = scratch.Path("inventory.db");
    const std::vector<std::string> tags = {"ta", "tb", "tc", "td"};
    for (const std::string& tag : tags)
        ASSERT_EQ(RunCommand(scratch, "--db " + scratch.Path(tag + ".db") + " import " +
                                          DogFile(scratch, tag + ".tsv", tag, 400))
                      .status,
                  0);
    std::filesystem::copy_file(scratch.Path("ta.db"), db);
    CServer server(scratch, db, "--threads 8");

    std::atomic<bool> done{false};
    std::atomic<int> pages{0}, wrong{0};
    std::mutex lock;
    std::vector<std::string> examples;
    std::vector<std::thread> clients;
    for (int c = 0; c < 8; ++c)
        clients.emplace_back([&] {
            while (!done) {
                const std::vector<std::string> page = Page("dog");
                ++pages;
                if (TagsOf(page).size() != 1 || page.size() != kMaxRows) {
                    ++wrong;
                    std::lock_guard<std::mutex> guard(lock);
                    if (examples.size() < 5)
                        examples.push_back(page.empty() ? "(empty)" : page.front());
                }
            }
        });
    std::thread reader([&] {
        while (!done) {
            CSnapshot snapshot(db, true);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    std::string served = "ta";
    for (int round = 0; round < 30; ++round) {
        const std::string& tag = tags[(round + 1) % tags.size()];
        const std::string stage = scratch.Path("stage.db");
        // An import in place into the file served now, of its own tag, ranked above its rows:
        // its pages stay whole, whether they come from before or after its commit.
        CStarted import(scratch,
                        "--db " + db + " import --progress " +
                            DogFile(scratch, "in-place.tsv", served, round % 2 ? 20000 : 2000,
                                    10000 + round * 20000, 5000000),
                        "in-place");
        if (round % 2 == 0)
            import.Finish(); // one that never overlaps a replacement
        else                 // one that has opened the file when another replaces it
            ASSERT_TRUE(Eventually([&] { return import.Said("staging") || !import.Running(); }));
        std::filesystem::copy_file(scratch.Path(tag + ".db"), stage,
                                   std::filesystem::copy_options::overwrite_existing);
        ASSERT_EQ(std::rename(stage.c_str(), db.c_str()), 0);
        served = tag;
        import.Finish();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    done = true;
    for (std::thread& client : clients)
        client.join();
    reader.join();
    EXPECT_GT(pages.load(), 100);
    std::cout << pages.load() << " pages\n";
    EXPECT_EQ(wrong.load(), 0) << "of " << pages.load() << " pages, such as "
                               << (examples.empty() ? "" : examples.front());
}

// An inventory converted by an import while a server runs is read by its new rules from then
// on, by every connection: a Greek capital finds its keyword before and after.
TEST(DataSafety, AConversionInPlaceIsSeenByARunningServer) {
    CScratch scratch;
    const std::string db = Fixture(scratch, "inventory.db");
    CServer server(scratch, db, "--codepage UTF-8 --threads 4");
    const std::string capital = "%CE%86%CE%B3%CE%B9%CE%BF%CF%82"; // "Άγιος"
    for (int i = 0; i < 8; ++i) // every thread's connection opened on format 2
        ASSERT_EQ(Page(capital), std::vector<std::string>{"Άγιος νικόλαος coffee"});
    const std::string added = scratch.Write("new.tsv", "Keyword\tCount\ncoffee mug\t850\n");
    ASSERT_EQ(Import(scratch, db, added).status, 0);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(Page(capital), std::vector<std::string>{"άγιος νικόλαος coffee"});
        EXPECT_EQ(Page("%CE%AC%CE%B3%CE%B9%CE%BF%CF%82"), // "άγιος"
                  std::vector<std::string>{"άγιος νικόλαος coffee"});
    }
}

// A copy taken as a backup, later imports into the inventory (the last one's commit still in
// its log), then the backup moved back: it is read as it was, never with the later log, and
// stays byte for byte the same, whether a server runs through it all or not.
TEST(DataSafety, ABackupMovedBackIsReadAsItWas) {
    for (const bool serving : {true, false}) {
        SCOPED_TRACE(serving ? "server running" : "no server");
        CScratch scratch;
        const std::string db = scratch.Path("inventory.db");
        ASSERT_EQ(Import(scratch, db, DogFile(scratch, "a.tsv", "alpha", 5)).status, 0);
        std::unique_ptr<CServer> server;
        if (serving)
            server = std::make_unique<CServer>(scratch, db);
        const std::string backup = scratch.Path("backup.db");
        std::filesystem::copy_file(db, backup);
        const std::string backupBytes = ReadAll(backup);
        ASSERT_EQ(Import(scratch, db, DogFile(scratch, "b.tsv", "betaa", 5)).status, 0);
        ImportKilledAfterCommit(scratch, db, DogFile(scratch, "c.tsv", "gamma", 5));
        ASSERT_GT(SizeOf(OpenedName(db) + "-wal"), 0);
        ASSERT_EQ(std::rename(backup.c_str(), db.c_str()), 0);

        if (serving) {
            EXPECT_EQ(TagsOf(Page("dog")), std::set<std::string>{"alpha"});
        }
        const SRun query = RunCommand(scratch, "--db " + db + " query dog");
        EXPECT_EQ(query.out.find("betaa"), std::string::npos) << query.out;
        EXPECT_EQ(query.out.find("gamma"), std::string::npos) << query.out;
        EXPECT_NE(query.out.find("alpha dog 00004"), std::string::npos) << query.out;
        server.reset();
        EXPECT_EQ(ReadAll(db) == backupBytes, true) << "the backup was written";
        // What the replaced file held is gone with it: no name of it is left in the folder.
        std::size_t names = 0;
        for (const auto& entry : std::filesystem::directory_iterator(scratch.Path("")))
            names += IsPrivateName(entry.path().filename().string());
        EXPECT_EQ(names, 1u);
    }
}

// Two inventories of format 2 (no identity): a log that one left at the path is never read
// with the other, which is read alone; the log is kept, and what was done is said.
TEST(DataSafety, AnOldInventorysLogIsNeverReadWithAnother) {
    CScratch scratch;
    const std::string db = Fixture(scratch, "inventory.db");
    // An earlier version's import, killed after its commit, left it in the log at the path.
    sqlite3* writer = nullptr;
    sqlite3* holder = nullptr; // keeps the log when the writer closes
    ASSERT_EQ(sqlite3_open(db.c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_open(db.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer,
                           "PRAGMA wal_autocheckpoint=0; UPDATE keyword SET count = 5"
                           " WHERE keyword = 'coffee beans'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const std::string saved = ReadAll(db + "-wal");
    sqlite3_close(holder);
    sqlite3_close(writer);
    ASSERT_GT(saved.size(), 4096u);

    // The other inventory moved to the path, the first one's log still there.
    const std::string other = Fixture(scratch, "other.db");
    {
        sqlite3* edit = nullptr;
        sqlite3_open(other.c_str(), &edit);
        sqlite3_exec(edit, "DELETE FROM keyword WHERE keyword = 'coffee shop'", nullptr, nullptr,
                     nullptr);
        sqlite3_close(edit);
    }
    ASSERT_EQ(std::rename(other.c_str(), db.c_str()), 0);
    scratch.Write("inventory.db-wal", saved);

    const SRun query = RunCommand(scratch, "--db " + db + " query coffee --codepage UTF-8");
    EXPECT_EQ(query.status, 0) << query.err;
    EXPECT_EQ(query.out, "seed\tcoffee\t500\n1\tcoffee beans\t900\n"
                         "2\tΆγιος νικόλαος coffee\t700\n");
    EXPECT_NE(query.err.find("it is kept as " + db + "-wal.kept"), std::string::npos) << query.err;
    EXPECT_EQ(ReadAll(db + "-wal.kept"), saved);
    EXPECT_EQ(SizeOf(db + "-wal"), -1);
}

// The write-ahead log of an inventory outlives neither the import nor the server, so whatever
// file later stands at the path is read alone: each case ends in the pages and `query` of the
// new inventory only.
TEST(DataSafety, NoLogIsLeftToBeReadIntoAnotherInventory) {
    enum class ENew { MovedOver, FirstImportAfterMovingAway };
    const struct {
        const char* name;
        ENew how;
        bool stopFirst; // the server stops before the new inventory comes
    } cases[] = {
        {"a new file moved over a served inventory after an import", ENew::MovedOver, false},
        {"the old file moved away and a first import at its path", ENew::FirstImportAfterMovingAway,
         false},
        {"the same with the server stopped before the move", ENew::FirstImportAfterMovingAway,
         true},
        {"a new file moved over after the server stopped", ENew::MovedOver, true},
    };
    for (const auto& c : cases) {
        CScratch scratch;
        const std::string db = scratch.Path("inventory.db");
        ASSERT_EQ(Import(scratch, db, DogFile(scratch, "a.tsv", "alpha", 2000)).status, 0);
        auto server = std::make_unique<CServer>(scratch, db);
        ASSERT_EQ(Page("dog").size(), kMaxRows) << c.name; // the server's connections are open
        // A large import while serving: its log is written while the server reads.
        ASSERT_EQ(Import(scratch, db, DogFile(scratch, "more.tsv", "alpha", 30000)).status, 0)
            << c.name;
        if (c.stopFirst) {
            server.reset();
            EXPECT_EQ(SizeOf(OpenedName(db) + "-wal"), -1)
                << c.name << ": the stopped server left a log";
        }
        const std::string newRows = DogFile(scratch, "b.tsv", "betaa", 3);
        if (c.how == ENew::MovedOver) {
            const std::string other = scratch.Path("new.db");
            ASSERT_EQ(Import(scratch, other, newRows).status, 0);
            ASSERT_EQ(std::rename(other.c_str(), db.c_str()), 0);
        } else {
            ASSERT_EQ(std::rename(db.c_str(), scratch.Path("moved-away.db").c_str()), 0);
            ASSERT_EQ(Import(scratch, db, newRows).status, 0);
        }
        if (c.stopFirst)
            server = std::make_unique<CServer>(scratch, db);
        const std::vector<std::string> expected = {"betaa dog 00000", "betaa dog 00001",
                                                   "betaa dog 00002"};
        EXPECT_EQ(Page("dog"), expected) << c.name;
        EXPECT_EQ(RunCommand(scratch, "--db " + db + " query dog").out,
                  "seed\tdog\t0\t(not in the inventory)\n1\tbetaa dog 00000\t1000000\n"
                  "2\tbetaa dog 00001\t999999\n3\tbetaa dog 00002\t999998\n")
            << c.name;
        EXPECT_EQ(RunCommand(scratch, "--db " + db + " query alpha").out,
                  "seed\talpha\t0\t(not in the inventory)\n")
            << c.name;
        // An import of a keyword the new inventory has counts it as updated, not new.
        const std::string again =
            scratch.Write("again.tsv", "Keyword\tCount\nbetaa dog 00001\t5\n");
        EXPECT_NE(Import(scratch, db, again).out.find("inventory: 3 keywords (0 new, 1 updated)"),
                  std::string::npos)
            << c.name;
        const std::string privateName = OpenedName(db);
        server.reset();
        EXPECT_EQ(SizeOf(privateName + "-wal"), -1) << c.name << ": the stopped server left a log";
    }
}

// A log at the path itself, as an earlier version left it, that holds committed changes of
// another file (an import killed after its commit, then another file moved there) is refused
// with what to do, and changes nothing; the file's own is read with it.
TEST(DataSafety, ALogAnEarlierVersionLeftForAnotherInventoryIsRefused) {
    CScratch scratch;
    const std::string db = MakeInventory(scratch, {{"alpha dog", 7}, {"shared dog", 1}});
    // A committed change left in the log, as an import killed before it emptied it leaves it.
    sqlite3* writer = nullptr;
    sqlite3* holder = nullptr; // keeps the log from being removed when the writer closes
    ASSERT_EQ(sqlite3_open(db.c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_open(db.c_str(), &holder), SQLITE_OK);
    const std::string change = "PRAGMA wal_autocheckpoint=0; BEGIN IMMEDIATE;"
                               " UPDATE keyword SET count = 70 WHERE keyword = 'alpha dog';"
                               " PRAGMA user_version=" +
                               std::to_string(kSchemaVersion) + "; COMMIT;";
    ASSERT_EQ(sqlite3_exec(writer, change.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    const std::string saved = scratch.Path("saved-wal");
    ASSERT_EQ(std::system(("cp " + db + "-wal " + saved).c_str()), 0);
    ASSERT_GT(SizeOf(saved), 4096);
    sqlite3_close(holder);
    sqlite3_close(writer);

    // Its own log: read with it.
    ASSERT_EQ(std::system(("cp " + saved + " " + db + "-wal").c_str()), 0);
    EXPECT_NE(RunCommand(scratch, "--db " + db + " query alpha").out.find("alpha dog\t70"),
              std::string::npos);

    // Another inventory moved to the path, the old log still there.
    const std::string other =
        MakeInventory(scratch, {{"betaa dog", 3}, {"shared dog", 2}}, "other.db");
    ASSERT_EQ(std::rename(other.c_str(), db.c_str()), 0);
    ASSERT_EQ(std::system(("cp " + saved + " " + db + "-wal").c_str()), 0);
    const std::string file = scratch.Write("more.tsv", "Keyword\tCount\nshared dog\t9\n");
    const struct {
        std::string arguments;
    } refused[] = {
        {"--db " + db + " stats"},
        {"--db " + db + " query dog"},
        {"--db " + db + " import " + file},
        {"--db " + db + " serve --listen 127.0.0.1:" + std::to_string(kPort)},
    };
    for (const auto& r : refused) {
        const SRun run = RunCommand(scratch, r.arguments);
        EXPECT_EQ(run.status, 1) << r.arguments;
        EXPECT_NE(run.err.find("left by another inventory"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(db + "-shm"), std::string::npos) << run.err;
        EXPECT_EQ(SizeOf(db + "-wal"), SizeOf(saved)) << r.arguments;
    }
    // Following the advice: the file is read alone.
    ASSERT_EQ(std::rename((db + "-wal").c_str(), scratch.Path("old-wal").c_str()), 0);
    std::remove((db + "-shm").c_str());
    EXPECT_EQ(RunCommand(scratch, "--db " + db + " query dog").out,
              "seed\tdog\t0\t(not in the inventory)\n1\tbetaa dog\t3\n2\tshared dog\t2\n");
}

namespace {

// A term for the page's URL: UTF-8, every byte outside ASCII letters and digits escaped.
std::string UrlTerm(const std::string& utf8) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : utf8) {
        const unsigned char byte = static_cast<unsigned char>(ch);
        if (std::isalnum(byte) && byte < 0x80) {
            out += ch;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        }
    }
    return out;
}

} // namespace

// An inventory of format 3 (fixtures/README.md), served while an import converts it: read by
// its own rules until then, by the new ones from the import's commit on, in the same server;
// every keyword kept as it was.
TEST(DataSafety, AFormatThreeInventoryIsConvertedWhileServed) {
    CScratch scratch;
    const std::string db = scratch.Path("inventory.db");
    std::filesystem::copy_file(TARVELO_FIXTURES "/format-3.db", db);
    CServer server(scratch, db, "--codepage UTF-8");
    // Format 3 knew plural endings only, and took "東京大阪ホテル" for one word.
    EXPECT_EQ(Page("shoe"), (std::vector<std::string>{"running shoes", "niketm shoes"}));
    EXPECT_EQ(Page("run"), std::vector<std::string>{});
    EXPECT_EQ(Page(UrlTerm("ホテル")), std::vector<std::string>{});

    const std::string added = scratch.Write("new.tsv", "Keyword\tCount\nrun shoe\t50\n");
    const SRun import = Import(scratch, db, added);
    EXPECT_EQ(import.status, 0) << import.err;
    EXPECT_NE(import.out.find("converted the inventory to format 4: words are cut at "
                              "punctuation and symbols, found by their close variants and by an "
                              "index of their beginnings; every keyword was kept as it was"),
              std::string::npos)
        << import.out;
    EXPECT_NE(import.out.find("inventory: 7 keywords (1 new, 0 updated)"), std::string::npos)
        << import.out;

    EXPECT_EQ(Page("run"), (std::vector<std::string>{"running shoes", "run shoe"}));
    EXPECT_EQ(Page("shoe"), (std::vector<std::string>{"running shoes", "niketm shoes", "run shoe"}));
    EXPECT_EQ(Page(UrlTerm("ホテル")), std::vector<std::string>{"東京大阪ホテル"});
    EXPECT_EQ(Page(UrlTerm("диваны")), (std::vector<std::string>{"купить диваны недорого",
                                                                 "диванов каталог"}));
    EXPECT_EQ(Page("runn*"), std::vector<std::string>{"running shoes"});
}
