// The buffer behind the console streams of the Windows service (ConsoleBuffer.h), built
// natively: several threads logging at once, as server threads do, and characters split
// between writes. `make test-tsan` runs it under ThreadSanitizer as well.

#include "service/src/platform/ConsoleBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using tarvelo::platform::CUtf8LineBuffer;

namespace {

// A buffer whose writer keeps each write it gets.
struct SCapture {
    std::vector<std::string> writes;
    CUtf8LineBuffer buffer{
        [this](const char* text, std::size_t size) { writes.emplace_back(text, size); }};
};

std::vector<std::string> Lines(const std::vector<std::string>& writes) {
    std::string all;
    for (const std::string& write : writes)
        all += write;
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = all.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(all.substr(at, end - at));
    return lines;
}

// As std::cerr writes: every output flushed (unitbuf), the stream shared by every thread.
TEST(ConsoleBuffer, ManyThreadsWritingAtOnceKeepEveryLineWhole) {
    constexpr int kThreads = 8;
    constexpr int kLines = 2000;
    SCapture capture;
    std::ostream log(&capture.buffer);
    log.setf(std::ios::unitbuf);
    std::vector<std::thread> threads;
    std::vector<std::string> expected;
    for (int t = 0; t < kThreads; ++t) {
        for (int n = 0; n < kLines; ++n)
            expected.push_back("tarvelo-suggest: thread " + std::to_string(t) + " line " +
                               std::to_string(n) + " café – москва");
        threads.emplace_back([&log, t] {
            for (int n = 0; n < kLines; ++n) {
                const std::string line = "tarvelo-suggest: thread " + std::to_string(t) +
                                         " line " + std::to_string(n) + " café – москва\n";
                if (n % 2)
                    log << line; // one write of a whole line
                else
                    log.write(line.data(), static_cast<std::streamsize>(line.size())).flush();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    std::vector<std::string> lines = Lines(capture.writes);
    std::sort(lines.begin(), lines.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines.size(), expected.size());
    EXPECT_TRUE(lines == expected) << "lines were lost, mixed or changed";
}

// A character split between two writes waits for its last bytes; a line end or a flush hands
// over what is complete.
TEST(ConsoleBuffer, HandsOverOnlyWholeCharacters) {
    struct SCase {
        const char* name;
        std::vector<std::string> pieces; // each written, then flushed
        std::vector<std::string> writes; // what the writer gets
    };
    const SCase cases[] = {
        {"plain line", {"dog\n"}, {"dog\n"}},
        {"two-byte split", {"caf\xC3", "\xA9\n"}, {"caf", "\xC3\xA9\n"}},
        {"three-byte split twice", {"\xE2", "\x80", "\x93!"}, {"\xE2\x80\x93!"}},
        {"four-byte split", {"a\xF0\x9F", "\x98\x80"}, {"a", "\xF0\x9F\x98\x80"}},
        {"nothing complete yet", {"\xD0"}, {}},
        {"a stray continuation byte goes as it is", {"x\x80"}, {"x\x80"}},
    };
    for (const SCase& c : cases) {
        SCapture capture;
        std::ostream out(&capture.buffer);
        for (const std::string& piece : c.pieces)
            out << piece << std::flush;
        EXPECT_EQ(capture.writes, c.writes) << c.name;
    }
}

TEST(ConsoleBuffer, SingleCharactersGoOutAtTheLineEnd) {
    SCapture capture;
    std::ostream out(&capture.buffer);
    for (const char ch : std::string("ok\n"))
        out.put(ch);
    EXPECT_EQ(capture.writes, std::vector<std::string>{"ok\n"});
}

} // namespace
