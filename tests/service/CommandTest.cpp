// The tarvelo-suggest command: exit statuses, the pid file, listen addresses, what serve
// says at start, and what status finds. What happens to inventory files is in DataSafetyTest.

#include "TestSupport.h"

#include "service/src/http/Client.h"
#include "service/src/http/Server.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace tarvelo;
using namespace tarvelo::test;

namespace {

// Holds what one run of the command left, so that the tests can judge the real executable from
// outside by its exit status and its text. RunCommand and RunForOutput fill it by going through
// the shell. The tests compare those results with the files, listening ports and HTTP answers the
// run leaves behind. A background server outlives the run that started it, so such tests give it a
// pid file and end it with StopServer. Each test that starts one uses ports of its own, from 18651
// to 18658, so that a port held by one does not disturb another.
struct SRun {
    // Stays -1 for a run that did not exit normally, which no expected status equals.
    int status = -1;
    // Standard error alone after RunCommand, but standard output and standard error together after
    // RunForOutput.
    std::string err;
};

// Drops standard output, so text found in err was surely written to standard error. The prefix
// stands before the executable in the same shell line, so "umask 000; " takes effect for the
// command. The arguments go to the shell as they are: callers must quote whatever it would split
// or expand, as in 'bad host' or '[::1]:18652'.
SRun RunCommand(const CScratch& scratch, const std::string& arguments,
                const std::string& prefix = "") {
    // A file rather than a pipe: a background server may keep the descriptor open, and reading a
    // pipe to its end would then wait for that server. Each run overwrites the text of the one
    // before.
    const std::string err = scratch.Path("command.err");
    const int status = std::system(
        (prefix + TARVELO_SUGGEST_EXE + " " + arguments + " >/dev/null 2>" + err + " </dev/null")
            .c_str());
    std::ifstream in(err);
    // std::system gives a wait status, not an exit code, so it has to be unpacked: an exit with 2
    // arrives as 512 on Linux.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
            std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())};
}

// Runs the command with its standard output read back.
SRun RunForOutput(const CScratch& scratch, const std::string& arguments) {
    const std::string out = scratch.Path("command.out");
    // The order of the redirections matters: 2>&1 after the file sends both streams into it, while
    // before it standard error would go where standard output pointed earlier.
    const int status = std::system(
        (std::string(TARVELO_SUGGEST_EXE) + " " + arguments + " >" + out + " 2>&1 </dev/null")
            .c_str());
    std::ifstream in(out);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
            std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())};
}

// A file that is missing or cannot be opened reads as an empty string, so a caller cannot tell it
// from an empty file.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Stops the background server whose pid the file holds.
void StopServer(const std::string& pidFile) {
    // Missing, empty or non-numeric text gives 0 here and ends the call below. The guard matters
    // because kill with 0 signals the test's own process group, and with -1 every process it may
    // signal.
    const long pid = std::atol(ReadAll(pidFile).c_str());
    if (pid <= 0)
        return;
    // SIGTERM lets the server shut down by itself, and the log test expects this signal's name in
    // the last line.
    kill(static_cast<pid_t>(pid), SIGTERM);
    // Signal 0 delivers nothing and only asks whether the process exists. The wait is at most 200
    // times 10 ms, about 2 seconds, after which the function returns even if the process is still
    // there.
    for (int i = 0; i < 200 && kill(static_cast<pid_t>(pid), 0) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

} // namespace

// Besides the bad arguments with 2, the table holds the neighbouring statuses: 0 for accepted
// arguments and 1 for an inventory that does not exist. A missing file to import counts as a bad
// argument and gives 2. Every serve row expects 2, so no row is meant to leave a server running.
TEST(Command, BadArgumentsExitWithTwo) {
    CScratch scratch;
    const std::string db = MakeInventory(scratch, {{"dog", 1}});
    const struct {
        std::string arguments;
        int status;
    } cases[] = {
        {"--db " + db + " serve --threads 0", 2},
        {"--db " + db, 2}, // no subcommand
        {"--db " + db + " --no-such-option stats", 2},
        {"--db " + db + " serve --listen", 2}, // a missing value
        {"--db " + db + " serve --listen 127.0.0.1:99999", 2},
        {"--db " + db + " serve --listen 127.0.0.1:0", 2},
        {"--db " + db + " serve --listen a:b:c", 2},
        {"--db " + db + " serve --listen 1.2.3.4.5:18999", 2},
        {"--db " + db + " serve --listen 'bad host'", 2},
        {"--db " + db + " serve --port 0", 2},
        {"--db " + db + " serve --port -5", 2},
        {"--db " + db + " serve --port 65536", 2},
        {"--db " + db + " serve --codepage no-such-code-page", 2},
        // Code pages no Windows program has as its ANSI code page, or that do not keep ASCII.
        {"--db " + db + " serve --codepage ''", 2},
        {"--db " + db + " serve --codepage UTF-16", 2},
        {"--db " + db + " serve --codepage UTF-32", 2},
        {"--db " + db + " serve --codepage 037", 2},
        {"--db " + db + " serve --codepage UTF-7", 2},
        {"--db " + db + " serve --codepage CP1252//TRANSLIT", 2},
        {"--db " + db + " serve --codepage ISO-8859-15", 2},
        {"--db " + db + " serve --codepage 437", 2},
        {"--db " + db + " query dog --codepage bogus", 2},
        {"--db " + db + " query dog --codepage UTF-16", 2},
        // The ANSI code pages, by their usual names.
        {"--db " + db + " query dog --codepage 1252", 0},
        {"--db " + db + " query dog --codepage CP1251", 0},
        {"--db " + db + " query dog --codepage windows-1250", 0},
        {"--db " + db + " query dog --codepage 1258", 0},
        {"--db " + db + " query dog --codepage 874", 0},
        {"--db " + db + " query dog --codepage shift_jis", 0},
        {"--db " + db + " query dog --codepage CP936", 0},
        {"--db " + db + " query dog --codepage euc-kr", 0},
        {"--db " + db + " query dog --codepage big5", 0},
        {"--db " + db + " query dog --codepage UTF-8", 0},
        {"--db " + db + " query dog --codepage 65001", 0},
        {"--db " + db + " query --groups --questions dog", 2},
        {"--db " + db + " query --groups dog", 0},
        {"--db " + db + " query --questions dog", 0},
        {"--db " + scratch.Path("none.db") + " query --groups dog", 1},
        {"--db " + db + " import " + scratch.Path("missing.csv"), 2},
        {"--help", 0},
        {"--db " + db + " stats", 0},
        {"--db " + scratch.Path("none.db") + " stats", 1},
    };
    // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it; the arguments
    // are printed to tell which row failed.
    for (const auto& c : cases)
        EXPECT_EQ(RunCommand(scratch, c.arguments).status, c.status) << c.arguments;
}

TEST(Command, ThePidFileIsWrittenSafely) {
    CScratch scratch;
    const std::string db = MakeInventory(scratch, {{"dog", 1}});
    // The three starts below share this address, so whatever an earlier one left must be gone
    // before the next can listen.
    const std::string serve = "--db " + db + " serve --listen 127.0.0.1:18651 --background";

    // Through a symbolic link: refused, the file it points to untouched, nothing left serving.
    const std::string victim = scratch.Write("victim.txt", "precious\n");
    const std::string link = scratch.Path("link.pid");
    ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
    // The parent's exit status must already carry the refusal, although the server was asked to
    // run in the background.
    const SRun linked = RunCommand(scratch, serve + " --pid-file " + link);
    EXPECT_EQ(linked.status, 1);
    EXPECT_NE(linked.err.find("symbolic link"), std::string::npos) << linked.err;
    EXPECT_EQ(ReadAll(victim), "precious\n");
    // Gives a process that is still shutting down up to 2 seconds to let go of the port, so that
    // only a server that stays fails the check after the loop.
    for (int i = 0; i < 200 && SomethingListens("127.0.0.1", 18651); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(SomethingListens("127.0.0.1", 18651));

    // A file with another name (a hard link): refused, the other file's text and mode kept.
    const std::string secret = scratch.Write("secret.txt", "private\n");
    // 0600 differs from the 0644 a pid file gets further down, so a changed mode on the shared
    // file would show.
    chmod(secret.c_str(), 0600);
    const std::string hardLink = scratch.Path("hard.pid");
    ASSERT_EQ(::link(secret.c_str(), hardLink.c_str()), 0);
    const SRun hard = RunCommand(scratch, serve + " --pid-file " + hardLink);
    EXPECT_EQ(hard.status, 1);
    EXPECT_NE(hard.err.find("hard links"), std::string::npos) << hard.err;
    EXPECT_EQ(ReadAll(secret), "private\n");
    struct stat secretStat {};
    ASSERT_EQ(stat(secret.c_str(), &secretStat), 0);
    EXPECT_EQ(secretStat.st_mode & 0777, 0600u);
    // The port must be free again before the third start, which is expected to succeed on the same
    // address.
    for (int i = 0; i < 200 && SomethingListens("127.0.0.1", 18651); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    // Under umask 000: readable by all, writable only by its owner.
    const std::string pidFile = scratch.Path("service.pid");
    // With umask 000 nothing is masked off: a file created with the usual 0666 would stay 0666.
    // Finding 0644 therefore shows that the mode does not depend on the caller's umask.
    const SRun started = RunCommand(scratch, serve + " --pid-file " + pidFile, "umask 000; ");
    ASSERT_EQ(started.status, 0) << started.err;
    struct stat st {};
    ASSERT_EQ(stat(pidFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    // atol gives 0 for text that is no number, so this also checks that the file begins with a
    // usable pid.
    EXPECT_GT(std::atol(ReadAll(pidFile).c_str()), 0);
    StopServer(pidFile);
}

TEST(Command, ADirectoryAsTheInventoryIsNamedADirectory) {
    CScratch scratch;
    const std::string dir = scratch.Path("dir.db");
    mkdir(dir.c_str(), 0755);
    // A well-formed file, so that import has nothing but the directory to complain about.
    const std::string file = scratch.Write("a.tsv", "Keyword\tCount\ndog\t1\n");
    for (const std::string& command :
         std::vector<std::string>{"stats", "serve", "query dog", "import " + file}) {
        // serve is given without --background or an address, as it has to fail on the directory
        // with status 1 like the other commands.
        const SRun run = RunCommand(scratch, "--db " + dir + " " + command);
        EXPECT_EQ(run.status, 1) << command;
        EXPECT_NE(run.err.find(dir + " is a directory"), std::string::npos) << run.err;
    }
}

// The brackets keep the colons of the IPv6 address apart from the one before the port. The single
// quotes keep the shell from reading them as a file name pattern.
TEST(Command, ServeListensOnBracketedIpv6AndWarnsOfAnEmptyInventory) {
    CScratch scratch;
    const std::string db = MakeInventory(scratch, {});
    const std::string pidFile = scratch.Path("service.pid");
    const SRun started = RunCommand(scratch, "--db " + db +
                                                 " serve --listen '[::1]:18652' --background "
                                                 "--pid-file " +
                                                 pidFile);
    // Only a failure to listen skips the test; a start that fails with another message still
    // reaches the assertion below.
    if (started.status == 1 && started.err.find("cannot listen") != std::string::npos)
        GTEST_SKIP() << "no IPv6 loopback here: " << started.err;
    ASSERT_EQ(started.status, 0) << started.err;
    // The plain address is passed here, without the brackets that only the command's argument
    // needs.
    EXPECT_TRUE(SomethingListens("::1", 18652));
    // An empty inventory is a warning, not an error: the status was 0, and the text must be on
    // standard error, since RunCommand keeps nothing else.
    EXPECT_NE(started.err.find("holds no keywords"), std::string::npos) << started.err;
    StopServer(pidFile);
}

// Another web server on the port: it answers every request with a page of its own, once.
class COtherWebServer {
public:
    // The constructor does not throw when the port is taken; callers must check Listening before
    // relying on the server. The thread starts last, when the socket is set up and m_bListening
    // has its final value.
    explicit COtherWebServer(int port) : m_fd(socket(AF_INET, SOCK_STREAM, 0)) {
        const int yes = 1;
        // Allows binding while connections of an earlier run on this port are still in TIME_WAIT.
        setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_bListening = bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       listen(m_fd, 4) == 0;
        // Serves a single connection and ends. If bind or listen failed, accept fails at once and
        // the thread returns, so the join in the destructor does not hang.
        m_answerer = std::thread([this] {
            const int client = accept(m_fd, nullptr, nullptr);
            if (client < 0)
                return;
            char request[1024];
            // The content does not matter, but the request is read before closing: closing a
            // socket with unread data can reset the connection and lose the page for the client.
            [[maybe_unused]] const ssize_t got = recv(client, request, sizeof request, 0);
            // There is no Content-Length, so under HTTP/1.0 the body ends where the connection
            // closes.
            const char page[] = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nhello\n";
            // The 1 taken off leaves out the null that ends the string literal.
            [[maybe_unused]] const ssize_t sent = send(client, page, sizeof page - 1, 0);
            close(client);
        });
    }
    // The order matters: shutdown wakes a thread still blocked in accept on Linux, which close
    // alone need not do, and the join must come before m_answerer is destroyed, because destroying
    // a joinable std::thread ends the program.
    ~COtherWebServer() {
        shutdown(m_fd, SHUT_RDWR);
        close(m_fd);
        m_answerer.join();
    }
    bool Listening() const { return m_bListening; }

private:
    int m_fd;
    bool m_bListening = false;
    std::thread m_answerer;
};

TEST(Command, StatusSaysWhatAnswersOnTheAddress) {
    CScratch scratch;
    const std::string db = MakeInventory(scratch, {{"dog", 1}, {"hot dog", 2}, {"cat", 3}});
    const std::string pidFile = scratch.Path("service.pid");

    // Asked before anything is started on this port; the same address is asked again once the
    // server runs.
    const SRun none = RunForOutput(scratch, "status --listen 127.0.0.1:18656");
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("no service runs on http://127.0.0.1:18656"), std::string::npos)
        << none.err;

    const SRun started = RunCommand(scratch, "--db " + db +
                                                 " serve --listen 127.0.0.1:18656 --background "
                                                 "--codepage 1251 --pid-file " +
                                                 pidFile);
    ASSERT_EQ(started.status, 0) << started.err;
    // Read while the server runs, because the first expected line below quotes this pid.
    const std::string pid = std::to_string(std::atol(ReadAll(pidFile).c_str()));
    const SRun ours = RunForOutput(scratch, "status --listen 127.0.0.1:18656");
    // Stopped before the checks, so that a failing one cannot leave the server behind.
    StopServer(pidFile);
    EXPECT_EQ(ours.status, 0) << ours.err;
    // One item is wrapped in std::string because all items of the braced list must have the same
    // type. The code page was given as 1251 but must be shown as windows-1251.
    for (const std::string& shown :
         {"a service runs on http://127.0.0.1:18656 (pid " + pid + ")",
          "inventory: " + db + " (3 keywords)", std::string("code page: windows-1251")})
        EXPECT_NE(ours.err.find(shown), std::string::npos) << shown << " in:\n" << ours.err;

    // It answers one connection only, so status has to reach its verdict from a single exchange.
    const COtherWebServer other(18657);
    ASSERT_TRUE(other.Listening());
    const SRun foreign = RunForOutput(scratch, "status --listen 127.0.0.1:18657");
    EXPECT_EQ(foreign.status, 1);
    EXPECT_NE(foreign.err.find("no Tarvelo service listens on http://127.0.0.1:18657"),
              std::string::npos)
        << foreign.err;
}

// A service whose inventory is gone or unreadable is still ours: status says it runs, with its
// problem, and exits with 4; its /status page names the service in the error answer too.
TEST(Command, StatusNamesTheProblemOfAServiceThatCannotReadItsInventory) {
    struct SCase {
        const char* name;
        const char* replacement; // what stands at the path afterwards; null: nothing
        int httpStatus;
        const char* problem;
    };
    const SCase cases[] = {
        {"moved away", nullptr, 503, "problem: the inventory file is gone (moved or removed)"},
        {"replaced by a file that is no database", "not a database, only text\n", 500,
         "problem: the inventory cannot be read"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CScratch scratch;
        // Each case gets a new inventory and server, since the case moves the file away.
        const std::string db = MakeInventory(scratch, {{"dog", 1}, {"cat", 3}});
        const std::string pidFile = scratch.Path("service.pid");
        const SRun started = RunCommand(
            scratch,
            "--db " + db + " serve --listen 127.0.0.1:18658 --background --pid-file " + pidFile);
        ASSERT_EQ(started.status, 0) << started.err;
        // The file is moved, not overwritten: the server may still hold the old file open, and the
        // test wants it to notice what now stands at the path. The replacement is therefore
        // written as a new file, after the move.
        ASSERT_EQ(std::rename(db.c_str(), scratch.Path("moved.db").c_str()), 0);
        if (c.replacement)
            std::ofstream(db) << c.replacement;
        httplib::Client client("127.0.0.1", 18658);
        // In seconds; a server that hangs on the lost inventory fails the test instead of blocking
        // it.
        client.set_read_timeout(5);
        const auto page = client.Get("/status");
        const SRun status = RunForOutput(scratch, "status --listen 127.0.0.1:18658");
        // Both answers are collected first, then the server is stopped, so that a failed assertion
        // leaves nothing on port 18658 for the next case.
        StopServer(pidFile);
        // False when no HTTP answer came at all; the result must not be dereferenced then.
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, c.httpStatus);
        // rfind from position 0 finds only a match at the very start, so the service line must be
        // the first of the page.
        EXPECT_EQ(page->body.rfind("service\ttarvelo-suggest\n", 0), 0u) << page->body;
        EXPECT_NE(page->body.find("inventory\t" + db + "\n"), std::string::npos) << page->body;
        // With no readable inventory there is no count to give, so the line must be absent, not
        // zero.
        EXPECT_EQ(page->body.find("keywords\t"), std::string::npos) << page->body;
        // Distinct from 0 for a healthy service and from 1 for no service or a foreign one.
        EXPECT_EQ(status.status, 4) << status.err;
        for (const std::string& shown :
             {std::string("a service runs on http://127.0.0.1:18658 (pid "), "inventory: " + db,
              std::string(c.problem)})
            EXPECT_NE(status.err.find(shown), std::string::npos) << shown << " in:\n" << status.err;
    }
}

// query --groups prints every group of the term's matches, query --questions its questions,
// one a line, tab-separated; a term of several arguments is one term.
TEST(Command, QueryPrintsGroupsAndQuestions) {
    CScratch scratch;
    // For "coffee", the group maker takes in "coffee maker", "coffee makers" and "best coffee
    // maker": 3 keywords and 100 + 50 + 40 = 190. Groups come by falling sum, and the three with 8
    // each, bad, can and go, in alphabetical order. For "coffee makers", only "best coffee maker"
    // adds a word beyond the term, which leaves best with 1 and 40.
    const std::string db = MakeInventory(scratch, {{"coffee", 1000},
                                                   {"coffee maker", 100},
                                                   {"coffee makers", 50},
                                                   {"best coffee maker", 40},
                                                   {"coffee shop near me", 30},
                                                   {"how to make coffee", 10},
                                                   {"can coffee go bad", 8},
                                                   {"tea shop", 5}});
    const struct {
        std::string arguments, output;
    } cases[] = {
        {"query --groups coffee",
         "maker\t3\t190\nbest\t1\t40\nshop\t1\t30\nmake\t1\t10\nbad\t1\t8\n"
         "can\t1\t8\ngo\t1\t8\n"},
        {"query --groups coffee makers", "best\t1\t40\n"},
        {"query --groups tea", "shop\t1\t5\n"},
        {"query --groups nothing", ""},
        {"query --questions coffee", "how to make coffee\t10\ncan coffee go bad\t8\n"},
        {"query --questions tea", ""},
    };
    for (const auto& c : cases) {
        const SRun run = RunForOutput(scratch, "--db " + db + " " + c.arguments);
        // A term that finds nothing is still a success with empty output, not an error.
        EXPECT_EQ(run.status, 0) << c.arguments;
        // The whole text is compared, standard error included, so an extra header, hint or warning
        // would fail too.
        EXPECT_EQ(run.err, c.output) << c.arguments;
    }
}

// imports, forget and start-over on one inventory, step by step: what each prints and its
// status. start-over asks on a terminal (a pseudo-terminal made by script(1)), and refuses
// without one unless given --yes.
TEST(Command, ImportsAreListedTakenBackAndStartedOver) {
    CScratch scratch;
    // This first import gets id 1, so the one made in the steps below is import 2.
    const std::string db = MakeInventory(scratch, {{"coffee", 9}, {"tea", 2}}, "first.db");
    // One keyword the inventory has and one it lacks: hence "1 new, 1 updated", and 3 keywords in
    // all. Forgetting this import removes green tea and puts coffee back to 9, leaving 2.
    const std::string more = scratch.Write("more.tsv", "Keyword\tCount\ncoffee\t5\ngreen tea\t4\n");
    const std::string exe = TARVELO_SUGGEST_EXE;
    // With -e, script passes on the exit status of the command it runs, which the step checks; -q
    // leaves out its own messages, and /dev/null takes the record it would otherwise write to a
    // file. The inner quotes keep the whole command one argument of -c.
    const std::string onTerminal = "script -qec '" + exe + " --db " + db + " start-over' /dev/null";
    // The order of the steps is part of the test, since each works on what the previous ones left.
    // The second query for coffee shows that answering n really changed nothing.
    const struct {
        std::string arguments; // after --db; or a shell command when it starts with "|"
        int status;
        std::vector<std::string> said; // in this order
    } steps[] = {
        {"import --no-progress " + more, 0, {"inventory: 3 keywords (1 new, 1 updated)"}},
        {"imports",
         0,
         {"id", "when", "new", "updated", "counts", "files", "    2  ",
          "1         1         2  " + more + " (plain TSV)", "    1  ",
          "first.db.tsv (plain TSV)"}},
        {"forget 7",
         1,
         {"forget failed, the inventory is unchanged: there is no import 7 (see "
          "`tarvelo-suggest imports`)"}},
        {"forget x", 2, {}},
        {"forget 2",
         0,
         {"forgot import 2 (" + more +
          " (plain TSV)): removed 1 keywords, counts "
          "put back 1, inventory now 2 keywords"}},
        {"query coffee", 0, {"seed\tcoffee\t9"}},
        {"start-over", 2, {"give --yes"}},
        {"|printf 'n\\n' | " + onTerminal,
         0,
         {"Empty the inventory " + db + " of 2 keywords? A copy is kept at " +
              scratch.Path("inventory-before-start-over-"),
          "[y/N]", "nothing changed"}},
        {"query coffee", 0, {"seed\tcoffee\t9"}},
        {"start-over --yes",
         0,
         {"emptied " + db + " of 2 keywords; as it was, it is kept at " +
          scratch.Path("inventory-before-start-over-")}},
        {"imports", 0, {"no imports kept"}},
        {"stats", 0, {"keywords:  0"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.arguments);
        SRun run;
        if (step.arguments[0] == '|') {
            const std::string out = scratch.Path("terminal.out");
            // Drops the marker and runs the rest as a shell line. The redirection binds to the
            // last command of the pipe, so it catches what script shows and not the n fed to it.
            const int status =
                std::system((step.arguments.substr(1) + " >" + out + " 2>&1").c_str());
            run = {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(out)};
        } else {
            run = RunForOutput(scratch, "--db " + db + " " + step.arguments);
        }
        EXPECT_EQ(run.status, step.status) << run.err;
        // The search position moves past each phrase found, so the phrases must appear in the
        // listed order without overlapping.
        std::size_t at = 0;
        for (const std::string& said : step.said) {
            const std::size_t found = run.err.find(said, at);
            EXPECT_NE(found, std::string::npos) << "\"" << said << "\" in:\n" << run.err;
            // After a miss the position stays, so the remaining phrases are still looked for and
            // reported on their own.
            at = found == std::string::npos ? at : found + said.size();
        }
    }
    // One copy: the start over that was declined made none.
    int copies = 0;
    // Copies lie beside the inventory under names whose endings the test cannot know, so they are
    // counted by prefix; each comparison adds 1 when true and 0 otherwise.
    for (const auto& entry : std::filesystem::directory_iterator(scratch.Path("")))
        copies += entry.path().filename().string().rfind("inventory-before-start-over-", 0) == 0;
    EXPECT_EQ(copies, 1);
}

// The help names the program and the commands to start with; with no arguments at all (a
// Command Prompt, a script) the same help goes to standard error with status 2.
TEST(Command, TheHelpNamesTheProgramAndTheFirstCommands) {
    CScratch scratch;
    const struct {
        std::string arguments;
        int status;
    } cases[] = {{"", 2}, {"--help", 0}};
    for (const auto& c : cases) {
        const SRun run = RunForOutput(scratch, c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments;
        for (const char* wanted : {"Usage: tarvelo-suggest [OPTIONS] COMMAND\n",
                                   "tarvelo-suggest import FILE...", "tarvelo-suggest serve",
                                   "tarvelo-suggest COMMAND --help"})
            EXPECT_NE(run.err.find(wanted), std::string::npos) << c.arguments << ": " << run.err;
        // The argument parser's bare complaint must not appear in place of the help or next to it.
        EXPECT_EQ(run.err.find("A subcommand is required"), std::string::npos) << run.err;
    }
    // The loop reads both streams together and cannot tell where the help went; this run keeps
    // standard error alone.
    EXPECT_NE(RunCommand(scratch, "").err.find("Usage: tarvelo-suggest"), std::string::npos);
}

// A background server's log tells when it started, what it serves where, and when it stopped
// and why, each line with its time.
TEST(Command, ABackgroundServersLogHasItsStartAndStop) {
    CScratch scratch;
    const std::string db = MakeInventory(scratch, {{"dog", 1}});
    const std::string pidFile = scratch.Path("service.pid");
    const std::string log = scratch.Path("service.log");
    const SRun started =
        RunCommand(scratch, "--db " + db + " serve --listen 127.0.0.1:18653 --background " +
                                "--pid-file " + pidFile + " --log " + log);
    ASSERT_EQ(started.status, 0) << started.err;
    // Must come before the log is read: it waits for the process to go, and the line about
    // stopping is written only on the way out.
    StopServer(pidFile);
    const std::string text = ReadAll(log);
    // The expected text starts after the time and stops before the duration, as both differ from
    // run to run.
    EXPECT_NE(text.find(" UTC started: serving 1 keywords of " + db +
                        " on http://127.0.0.1:18653 in "),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(" UTC stopped: asked by the signal SIGTERM\n"), std::string::npos) << text;
}
