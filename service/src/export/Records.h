#pragma once

// The records of a CSV or TSV export.

#include "service/src/export/Cells.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvelo {

// No keyword export has a quoted cell, or a line, this long: beyond it the file is refused
// before it can take memory out of proportion to what it holds.
inline constexpr std::size_t kMaxQuotedBytes = 1 << 20;
inline constexpr std::size_t kMaxLineBytes = 1 << 20;

struct SRecord {
    std::vector<std::string> fields;
    std::int64_t line = 0;
    bool IsBlank() const {
        for (const std::string& field : fields)
            if (!TrimCell(field).empty())
                return false;
        return true;
    }
};

// RFC 4180 records: a field in double quotes may hold delimiters, line breaks and doubled
// quotes; a record ends at LF, CRLF or CR outside quotes. A quoted field that is never closed,
// or runs past kMaxQuotedBytes, would swallow the rest of the file: the reader stops there
// and Error() says where the field opened.
class CRecordReader {
public:
    CRecordReader(const std::string& text, char delimiter, std::size_t start = 0,
                  std::int64_t line = 1)
        : m_text(text), m_delimiter(delimiter), m_pos(start), m_line(line) {}

    bool Next(SRecord& record) {
        record.fields.clear();
        if (m_pos >= m_text.size())
            return false;
        record.line = m_line;
        std::string field;
        bool quoted = false, wasQuoted = false;
        std::int64_t quoteLine = 0;
        while (m_pos < m_text.size()) {
            const char ch = m_text[m_pos];
            if (quoted && field.size() > kMaxQuotedBytes) {
                m_strError = "the quoted field opened on line " + std::to_string(quoteLine) +
                             " runs past " + std::to_string(kMaxQuotedBytes >> 10) +
                             " KB without its closing quote";
                return false;
            }
            if (quoted) {
                if (ch == '"') {
                    if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '"') {
                        field += '"';
                        m_pos += 2;
                        continue;
                    }
                    quoted = false;
                    ++m_pos;
                    continue;
                }
                if (ch == '\n' ||
                    (ch == '\r' && (m_pos + 1 >= m_text.size() || m_text[m_pos + 1] != '\n')))
                    ++m_line;
                field += ch;
                ++m_pos;
                continue;
            }
            if (ch == '"' && !wasQuoted && TrimCell(field).empty()) {
                field.clear();
                quoted = wasQuoted = true;
                quoteLine = m_line;
                ++m_pos;
                continue;
            }
            if (ch == m_delimiter) {
                record.fields.push_back(std::move(field));
                field.clear();
                wasQuoted = false;
                ++m_pos;
                continue;
            }
            if (ch == '\r' || ch == '\n') {
                m_pos +=
                    (ch == '\r' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '\n') ? 2 : 1;
                ++m_line;
                break;
            }
            field += ch;
            ++m_pos;
        }
        if (quoted) {
            m_strError = "the quoted field opened on line " + std::to_string(quoteLine) +
                         " is never closed (it runs to the end of the file)";
            return false;
        }
        record.fields.push_back(std::move(field));
        return true;
    }

    // Why the last Next() stopped before the end, or empty.
    const std::string& Error() const { return m_strError; }
    std::size_t Position() const { return m_pos; }
    std::int64_t Line() const { return m_line; }

private:
    const std::string& m_text;
    char m_delimiter;
    std::size_t m_pos;
    std::int64_t m_line;
    std::string m_strError;
};

} // namespace tarvelo
