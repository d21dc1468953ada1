#pragma once

// The buffering of text on its way to a console, apart from the console itself so that every
// platform builds and tests it: a stream buffer that hands its writer complete UTF-8 text at
// each line end and flush. The Windows console (WindowsConsole.cpp) writes that text as UTF-16.
//
// std::cerr and std::clog share one such buffer, written by every server thread (a failed
// request's log line, a lookup cut short, the switch to the user's inventory): one lock guards
// the pending text and the writer, so lines of several threads never mix within one write and
// the pending text is never changed by two threads at once.

#include <cstddef>
#include <functional>
#include <mutex>
#include <streambuf>
#include <string>

namespace tarvelo::platform {

class CUtf8LineBuffer : public std::streambuf {
public:
    // Called with the lock held, with text that never ends inside a UTF-8 character.
    using Writer = std::function<void(const char* text, std::size_t size)>;
    explicit CUtf8LineBuffer(Writer write) : m_write(std::move(write)) {}

protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

private:
    // The length of the pending text without a character whose last bytes are still to come.
    std::size_t CompleteLength() const;
    // Hands the complete pending text to the writer; the caller holds m_lock.
    void WritePending();

    Writer m_write;
    std::mutex m_lock;
    std::string m_pending;
};

} // namespace tarvelo::platform
