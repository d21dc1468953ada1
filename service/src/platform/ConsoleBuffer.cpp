/*
 * No put area is set, so single characters arrive through overflow and runs through xsputn; both
 * gather in m_pending until a newline or flush sends it out.
 */
#include "service/src/platform/ConsoleBuffer.h"

namespace tarvelo::platform {

CUtf8LineBuffer::int_type CUtf8LineBuffer::overflow(int_type ch) {
    if (traits_type::eq_int_type(ch, traits_type::eof()))
        return traits_type::not_eof(ch);
    std::lock_guard<std::mutex> lock(m_lock);
    m_pending += traits_type::to_char_type(ch);
    if (ch == '\n')
        WritePending();
    return ch;
}

std::streamsize CUtf8LineBuffer::xsputn(const char* text, std::streamsize count) {
    const std::size_t size = static_cast<std::size_t>(count);
    std::lock_guard<std::mutex> lock(m_lock);
    m_pending.append(text, size);
    // A newline anywhere sends the text after it too, not just the finished lines.
    if (traits_type::find(text, size, '\n'))
        WritePending();
    return count;
}

int CUtf8LineBuffer::sync() {
    std::lock_guard<std::mutex> lock(m_lock);
    WritePending();
    return 0;
}

std::size_t CUtf8LineBuffer::CompleteLength() const {
    const std::size_t size = m_pending.size();
    // An unfinished character has at most three bytes, so looking further back is pointless.
    for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
        const unsigned char byte = static_cast<unsigned char>(m_pending[size - back]);
        if ((byte & 0xC0) == 0x80)
            continue; // a continuation byte: its lead byte is further back
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        // With E2 82 at the end, length 3 exceeds back 2, so both bytes wait; once AC follows,
        // back is 3 and all goes.
        return length > back ? size - back : size;
    }
    return size;
}

void CUtf8LineBuffer::WritePending() {
    const std::size_t complete = CompleteLength();
    if (complete == 0)
        return;
    m_write(m_pending.data(), complete);
    m_pending.erase(0, complete);
}

} // namespace tarvelo::platform
