// The tarvelo-suggest command: exit statuses, the pid file, listen addresses and what serve
// says at start.

#include "TestSupport.h"

#include "service/src/http/Server.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

using namespace tarvelo;
using namespace tarvelo::test;

namespace {

struct SRun {
    int status = -1;
    std::string err;
};

SRun RunCommand(const CScratch& scratch, const std::string& arguments,
                const std::string& prefix = "") {
    const std::string err = scratch.Path("command.err");
    const int status = std::system(
        (prefix + TARVELO_SUGGEST_EXE + " " + arguments + " >/dev/null 2>" + err + " </dev/null")
            .c_str());
    std::ifstream in(err);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
            std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())};
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Stops the background server whose pid the file holds.
void StopServer(const std::string& pidFile) {
    const long pid = std::atol(ReadAll(pidFile).c_str());
    if (pid <= 0)
        return;
    kill(static_cast<pid_t>(pid), SIGTERM);
    for (int i = 0; i < 200 && kill(static_cast<pid_t>(pid), 0) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

} // namespace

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
        {"--db " + db + " serve --codepage no-such-code-page", 2},
        {"--db " + db + " import " + scratch.Path("missing.csv"), 2},
        {"--help", 0},
        {"--db " + db + " stats", 0},
        {"--db " + scratch.Path("none.db") + " stats", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunCommand(scratch, c.arguments).status, c.status) << c.arguments;
}

TEST(Command, ThePidFileIsWrittenSafely) {
    CScratch scratch;
    const std::string db = MakeInventory(scratch, {{"dog", 1}});
    const std::string serve = "--db " + db + " serve --listen 127.0.0.1:18651 --background";

    // Through a symbolic link: refused, the file it points to untouched, nothing left serving.
    const std::string victim = scratch.Write("victim.txt", "precious\n");
    const std::string link = scratch.Path("link.pid");
    ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
    const SRun linked = RunCommand(scratch, serve + " --pid-file " + link);
    EXPECT_EQ(linked.status, 1);
    EXPECT_NE(linked.err.find("symbolic link"), std::string::npos) << linked.err;
    EXPECT_EQ(ReadAll(victim), "precious\n");
    for (int i = 0; i < 200 && SomethingListens("127.0.0.1", 18651); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(SomethingListens("127.0.0.1", 18651));

    // Under umask 000: readable by all, writable only by its owner.
    const std::string pidFile = scratch.Path("service.pid");
    const SRun started = RunCommand(scratch, serve + " --pid-file " + pidFile, "umask 000; ");
    ASSERT_EQ(started.status, 0) << started.err;
    struct stat st {};
    ASSERT_EQ(stat(pidFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_GT(std::atol(ReadAll(pidFile).c_str()), 0);
    StopServer(pidFile);
}

TEST(Command, ServeListensOnBracketedIpv6AndWarnsOfAnEmptyInventory) {
    CScratch scratch;
    const std::string db = MakeInventory(scratch, {});
    const std::string pidFile = scratch.Path("service.pid");
    const SRun started = RunCommand(scratch, "--db " + db +
                                                 " serve --listen '[::1]:18652' --background "
                                                 "--pid-file " +
                                                 pidFile);
    if (started.status == 1 && started.err.find("cannot listen") != std::string::npos)
        GTEST_SKIP() << "no IPv6 loopback here: " << started.err;
    ASSERT_EQ(started.status, 0) << started.err;
    EXPECT_TRUE(SomethingListens("::1", 18652));
    EXPECT_NE(started.err.find("holds no keywords"), std::string::npos) << started.err;
    StopServer(pidFile);
}
