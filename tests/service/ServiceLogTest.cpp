// The service's log: whole timed lines from many threads at once, a file kept to its bound with
// one older file beside it, and the console when no file is named.
#include "service/src/platform/ServiceLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

class ServiceLogTest : public testing::Test {
protected:
    void SetUp() override {
        m_folder = fs::temp_directory_path() /
                   ("tarvelo-service-log-" + std::to_string(::testing::UnitTest::GetInstance()
                                                                ->random_seed()) +
                    "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override {
        tarvelo::LogToFile("");
        fs::remove_all(m_folder);
    }
    std::string File() const { return (m_folder / "tarvelo-suggest.log").string(); }
    fs::path m_folder;
};

std::vector<std::string> LinesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

const std::regex kTimedLine(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC refused request \d+-\d+ .*)");

// Many threads write at once, far more than the bound: neither file passes it, every line is
// whole, none is written twice, and the newest lines are the ones kept.
TEST_F(ServiceLogTest, ManyThreadsKeepTheFileBoundedWithOneOlderFile) {
    constexpr std::uintmax_t kLimit = 4096;
    constexpr int kThreads = 8, kLines = 400;
    tarvelo::LogToFile(File(), kLimit);
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                tarvelo::LogEvent("refused request " + std::to_string(t) + "-" +
                                  std::to_string(i) + " from 127.0.0.1: too long");
        });
    for (std::thread& writer : writers)
        writer.join();
    tarvelo::LogEvent("refused request 99-0 the last");

    std::set<std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(m_folder))
        files.insert(entry.path().filename().string());
    EXPECT_EQ(files, (std::set<std::string>{"tarvelo-suggest.log", "tarvelo-suggest.log.old"}));
    std::set<std::string> seen;
    for (const std::string& path : {File() + ".old", File()}) {
        EXPECT_LE(fs::file_size(path), kLimit) << path;
        for (const std::string& line : LinesOf(path)) {
            EXPECT_TRUE(std::regex_match(line, kTimedLine)) << path << ": " << line;
            EXPECT_TRUE(seen.insert(line.substr(24)).second) << "twice: " << line;
        }
    }
    // What both files hold is at least the older file's worth of the newest lines.
    EXPECT_GE(seen.size() * 80, kLimit);
    ASSERT_FALSE(LinesOf(File()).empty());
    EXPECT_NE(LinesOf(File()).back().find("99-0 the last"), std::string::npos);
}

// The file's earlier lines (a background server's start-up messages) stay; a file below the
// bound is only appended to.
TEST_F(ServiceLogTest, AppendsToWhatTheFileHolds) {
    std::ofstream(File(), std::ios::binary) << "tarvelo-suggest: serving the sample\n";
    tarvelo::LogToFile(File(), 1 << 20);
    tarvelo::LogEvent("refused request 1-1 from 127.0.0.1");
    const std::vector<std::string> lines = LinesOf(File());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "tarvelo-suggest: serving the sample");
    EXPECT_TRUE(std::regex_match(lines[1], kTimedLine)) << lines[1];
    EXPECT_FALSE(fs::exists(File() + ".old"));
}

// A second move replaces the older file: one file of older lines, never more.
TEST_F(ServiceLogTest, EachMoveReplacesTheOlderFile) {
    tarvelo::LogToFile(File(), 200);
    std::vector<std::string> written;
    for (int i = 0; i < 12; ++i)
        tarvelo::LogEvent("refused request 0-" + std::to_string(i) + " padding padding");
    const std::vector<std::string> old = LinesOf(File() + ".old");
    const std::vector<std::string> now = LinesOf(File());
    ASSERT_FALSE(old.empty());
    ASSERT_FALSE(now.empty());
    EXPECT_NE(now.back().find("0-11 "), std::string::npos) << now.back();
    // The older file holds the lines just before the current file's, not the first ones.
    EXPECT_EQ(old.front().find("0-0 "), std::string::npos) << old.front();
}

// Without a file the lines go to the console's log stream, as a server in a window shows them.
TEST_F(ServiceLogTest, WithoutAFileTheLinesGoToTheConsole) {
    std::ostringstream console;
    std::streambuf* const before = std::clog.rdbuf(console.rdbuf());
    tarvelo::LogEvent("refused request 2-2 shown");
    std::clog.rdbuf(before);
    EXPECT_TRUE(std::regex_match(console.str().substr(0, console.str().size() - 1), kTimedLine))
        << console.str();
    EXPECT_TRUE(fs::is_empty(m_folder));
}

} // namespace
