/*
 * Imports keyword and count exports into a SQLite inventory: bytes are decoded to UTF-8, split
 * into delimited records, matched to a keyword and a count column, merged, and stored in one
 * transaction. StoreRows stages the merged rows in a temporary table, then either rebuilds the
 * inventory or places the rows among those already there; both ways, ids ascend in rank order. The
 * keyword table and the word index share those ids and must change together. What was assumed,
 * skipped or refused is gathered in SFileReport, which FormatReport prints.
 */
#include "service/src/Import.h"

#include "service/src/CodePage.h"
#include "service/src/Inventory.h"
#include "service/src/Platform.h"
#include "service/src/Text.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sqlite3.h>
#include <sstream>
#include <unordered_map>

namespace tarvelo {
namespace {

// ---- Cells -------------------------------------------------------------------------------

bool StartsWithAt(const std::string& s, std::size_t at, const char* what) {
    // The length is taken up to the first NUL, so a pattern cannot hold one. Testing the size
    // first keeps compare from throwing when at lies past the end.
    const std::size_t n = std::char_traits<char>::length(what);
    return at + n <= s.size() && s.compare(at, n, what) == 0;
}

// Trims ASCII white space, no-break spaces (U+00A0, U+202F) and a stray BOM.
std::string TrimCell(const std::string& s) {
    std::size_t first = 0, last = s.size();
    // Works on byte offsets, since the no-break spaces take two or three bytes in UTF-8. The tests
    // against last keep first from passing it, so a cell of nothing but blanks ends with both
    // equal and gives an empty string.
    for (;;) {
        if (first < last && std::isspace(static_cast<unsigned char>(s[first])))
            ++first;
        else if (StartsWithAt(s, first, "\xC2\xA0") && first + 2 <= last)
            first += 2;
        else if ((StartsWithAt(s, first, "\xE2\x80\xAF") ||
                  StartsWithAt(s, first, "\xEF\xBB\xBF")) &&
                 first + 3 <= last)
            first += 3;
        else
            break;
    }
    // The byte order mark is removed at the front alone. Comparing whole sequences keeps a letter
    // such as C3 A0 intact, although its last byte is also that of a no-break space.
    for (;;) {
        if (last > first && std::isspace(static_cast<unsigned char>(s[last - 1])))
            --last;
        else if (last >= first + 2 && s.compare(last - 2, 2, "\xC2\xA0") == 0)
            last -= 2;
        else if (last >= first + 3 && s.compare(last - 3, 3, "\xE2\x80\xAF") == 0)
            last -= 3;
        else
            break;
    }
    return s.substr(first, last - first);
}

// Leaves the bytes of non-ASCII letters alone and keeps the length, so an offset found in the
// lowered text is valid in the original; ParseCount relies on that.
std::string AsciiLower(std::string s) {
    for (char& ch : s)
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch + 32);
    return s;
}

// Parses a non-negative number with optional grouping, decimals and a K/M/B suffix.
bool ParseNumber(std::string s, SCount& count) {
    // Takes off the suffix, drops separators that can only group, then decides whether a dot or a
    // comma is the decimal point. On failure count may already be marked abbreviated, so the
    // caller has to reset it, as ParseCount does.
    double multiplier = 1;
    if (!s.empty()) {
        const char last = s.back();
        if (last == 'k' || last == 'K')
            multiplier = 1e3;
        else if (last == 'm' || last == 'M')
            multiplier = 1e6;
        else if (last == 'b' || last == 'B')
            multiplier = 1e9;
        // The space before the suffix goes too: "1.5 K" becomes "1.5" with the multiplier 1000.
        if (multiplier != 1) {
            s.pop_back();
            s = TrimCell(s);
            count.abbreviated = true;
        }
    }
    // Group separators that cannot be decimal points: spaces, no-break spaces, apostrophes.
    std::string compact;
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] == ' ' || s[i] == '\'') {
            ++i;
        } else if (StartsWithAt(s, i, "\xC2\xA0")) {
            i += 2;
        } else if (StartsWithAt(s, i, "\xE2\x80\xAF")) {
            i += 3;
        } else {
            compact += s[i++];
        }
    }
    // Demanding a leading digit refuses signs, so "-5" is no count, and neither is ".5".
    if (compact.empty() || !std::isdigit(static_cast<unsigned char>(compact[0])))
        return false;
    for (const char ch : compact)
        if (!std::isdigit(static_cast<unsigned char>(ch)) && ch != '.' && ch != ',')
            return false;
    const std::size_t lastDot = compact.rfind('.'), lastComma = compact.rfind(',');
    char decimal = 0;
    // With both marks present the later one is the decimal point: "1,234.56" and "1.234,56" both
    // read as 1234.56.
    if (lastDot != std::string::npos && lastComma != std::string::npos) {
        decimal = lastDot > lastComma ? '.' : ',';
    } else if (lastDot != std::string::npos || lastComma != std::string::npos) {
        // One kind of mark is ambiguous. "1,234" has three digits after it and reads as 1234,
        // "1,5" reads as 1.5, and "1.234K" is decimal because of its suffix, giving 1234. A
        // repeated mark, as in "1.234.567", leaves decimal unset and groups.
        const char sep = lastDot != std::string::npos ? '.' : ',';
        const std::size_t at = compact.rfind(sep);
        const bool single = compact.find(sep) == at;
        // One separator followed by other than three digits, or any with a suffix: decimal.
        if (single && (compact.size() - at - 1 != 3 || count.abbreviated))
            decimal = sep;
    }
    std::string integer, fraction;
    bool inFraction = false;
    std::size_t groupLength = 0;
    bool grouped = false;
    for (std::size_t i = 0; i < compact.size(); ++i) {
        const char ch = compact[i];
        if (ch == decimal) {
            if (inFraction)
                return false;
            inFraction = true;
        } else if (ch == '.' || ch == ',') {
            // The first group has one to three digits and later ones exactly three, so "1,234,567"
            // passes while "12,34,567" and "1,,234" fail. No group separator may follow the
            // decimal point.
            if (inFraction || (grouped && groupLength != 3) || (!grouped && groupLength > 3) ||
                groupLength == 0)
                return false;
            grouped = true;
            groupLength = 0;
        } else if (inFraction) {
            fraction += ch;
        } else {
            integer += ch;
            ++groupLength;
        }
    }
    // The last group is closed by the decimal point or by the end, not by a separator, so its
    // length is checked here.
    if (grouped && groupLength != 3)
        return false;
    // Fifteen digits, and the ceiling of 1e15 tested after the multiplier, stay below 2^53, so a
    // double still holds whole numbers exactly and the cast to an integer cannot overflow.
    if (integer.size() > 15)
        return false;
    double value = std::stod(integer.empty() ? "0" : integer);
    if (!fraction.empty())
        value += std::stod("0." + fraction);
    value *= multiplier;
    if (value > 1e15)
        return false;
    const double rounded = std::round(value);
    // "1.5K" gives exactly 1500 and is not marked as rounded, while "2.5" becomes 3 and is.
    count.rounded = rounded != value;
    count.value = static_cast<std::int64_t>(rounded);
    count.kind = ECountKind::Number;
    return true;
}

// ---- Records -----------------------------------------------------------------------------

// No keyword export has a quoted cell, or a line, this long: beyond it the file is refused
// before it can take memory out of proportion to what it holds.
constexpr std::size_t kMaxQuotedBytes = 1 << 20;
constexpr std::size_t kMaxLineBytes = 1 << 20;

// One row as CRecordReader splits it. line is where the row begins, which is not where it ends
// when a quoted field spans lines.
struct SRecord {
    std::vector<std::string> fields;
    std::int64_t line = 0;
    // A row of delimiters alone, such as ",,,", is blank too; ParseText passes over such rows
    // without counting them as read.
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
    // Keeps a reference to text, which must outlive the reader. start and line let a second reader
    // resume right after the header row with the right line numbers.
    CRecordReader(const std::string& text, char delimiter, std::size_t start = 0,
                  std::int64_t line = 1)
        : m_text(text), m_delimiter(delimiter), m_pos(start), m_line(line) {}

    // Returns false both at the end of the text and on a bad quoted field; Error() tells the two
    // apart. After an error, record may hold part of a row. A line end that closes the text yields
    // no extra record, because the position is then at the end.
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
            // Tested before the next byte is added, so an unclosed quote costs about a megabyte at
            // most and not a copy of the rest of the file.
            if (quoted && field.size() > kMaxQuotedBytes) {
                m_strError = "the quoted field opened on line " + std::to_string(quoteLine) +
                             " runs past " + std::to_string(kMaxQuotedBytes >> 10) +
                             " KB without its closing quote";
                return false;
            }
            if (quoted) {
                if (ch == '"') {
                    // Two quotes stand for one and do not close the field: the text "a ""b"""
                    // reads as a "b".
                    if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '"') {
                        field += '"';
                        m_pos += 2;
                        continue;
                    }
                    quoted = false;
                    ++m_pos;
                    continue;
                }
                // Line breaks inside quotes are counted too, or later messages would name the
                // wrong lines. The CR of a CRLF pair is left out because its LF is counted next.
                if (ch == '\n' ||
                    (ch == '\r' && (m_pos + 1 >= m_text.size() || m_text[m_pos + 1] != '\n')))
                    ++m_line;
                field += ch;
                ++m_pos;
                continue;
            }
            // A quote opens a field only when nothing but blanks came before it, so the inch mark
            // in 5" pipe is plain text. wasQuoted prevents a second opening: "a"b"c" reads as
            // ab"c".
            if (ch == '"' && !wasQuoted && TrimCell(field).empty()) {
                field.clear();
                quoted = wasQuoted = true;
                quoteLine = m_line;
                ++m_pos;
                continue;
            }
            if (ch == m_delimiter) {
                // The string has no promised content after the move, hence the clear.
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
        // The last field has no delimiter after it and is added here: "a," gives two fields, the
        // second empty, and an empty line gives one empty field.
        record.fields.push_back(std::move(field));
        return true;
    }

    // Why the last Next() stopped before the end, or empty.
    const std::string& Error() const { return m_strError; }
    // With Line(), the point right after the last record returned, where ParseText starts on the
    // data rows.
    std::size_t Position() const { return m_pos; }
    std::int64_t Line() const { return m_line; }

private:
    const std::string& m_text;
    char m_delimiter;
    std::size_t m_pos;
    std::int64_t m_line;
    std::string m_strError;
};

// ---- Header ------------------------------------------------------------------------------

std::string HeaderName(const std::string& cell) {
    // Folds case and runs of spaces, so that "Avg.  Monthly Searches" meets its entry in the
    // table.
    std::string name;
    for (const char ch : AsciiLower(TrimCell(cell))) {
        if (ch == ' ' && (name.empty() || name.back() == ' '))
            continue;
        name += ch;
    }
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

// Compared with what HeaderName returns, so an entry with a capital or a double space would never
// match. No name stands in both this table and the next, so one column cannot serve as keyword and
// count.
const char* const kKeywordNames[] = {
    "keyword",     "keywords",     "keyword (by relevance)", "query", "queries", "top queries",
    "search term", "search terms", "search query",           "term",  "phrase",  "keyphrase",
    "key phrase"};

// In order of preference: the first one present is the count.
const char* const kCountNames[] = {"avg. monthly searches",
                                   "avg monthly searches",
                                   "average monthly searches",
                                   "search volume",
                                   "volume",
                                   "monthly searches",
                                   "searches",
                                   "impressions",
                                   "count",
                                   "frequency",
                                   "freq",
                                   "clicks",
                                   "sv"};

// What MatchHeader found. names holds the folded cells for FormatName; keywordName, countName and
// otherCounts keep the file's own spelling for the report.
struct SHeader {
    bool found = false;
    std::int64_t line = 0;
    std::size_t keywordColumn = 0, countColumn = 0;
    std::string keywordName, countName;
    std::vector<std::string> otherCounts;
    std::vector<std::string> names;
};

bool MatchHeader(const SRecord& record, SHeader& header) {
    int keyword = -1, count = -1;
    // The rank of the best count name so far, starting one past the last. With the columns Clicks,
    // Impressions and Top queries, Clicks sets it to 11 and Impressions lowers it to 7, so count
    // ends at index 1 and Clicks lands in otherCounts.
    std::size_t best = std::size(kCountNames);
    std::vector<std::string> names;
    for (const std::string& cell : record.fields)
        names.push_back(HeaderName(cell));
    for (std::size_t c = 0; c < names.size(); ++c) {
        if (keyword < 0 && std::find(std::begin(kKeywordNames), std::end(kKeywordNames),
                                     names[c]) != std::end(kKeywordNames))
            keyword = static_cast<int>(c);
        // The strict comparison keeps the leftmost of two columns that have the same name.
        for (std::size_t k = 0; k < std::size(kCountNames); ++k)
            if (names[c] == kCountNames[k] && k < best) {
                best = k;
                count = static_cast<int>(c);
            }
    }
    // header is written only from here on, so a row that lacks either column leaves it as it was.
    if (keyword < 0 || count < 0)
        return false;
    header.found = true;
    header.line = record.line;
    header.keywordColumn = keyword;
    header.countColumn = count;
    header.keywordName = TrimCell(record.fields[keyword]);
    header.countName = TrimCell(record.fields[count]);
    header.names = names;
    for (std::size_t c = 0; c < names.size(); ++c)
        if (static_cast<int>(c) != count &&
            std::find(std::begin(kCountNames), std::end(kCountNames), names[c]) !=
                std::end(kCountNames))
            header.otherCounts.push_back(TrimCell(record.fields[c]));
    return true;
}

bool Has(const std::vector<std::string>& names, const char* name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Names the source from telltale columns. The result goes into the report and the import log and
// does not affect how rows are read. Where a file has columns of several groups, the first test
// that holds wins.
std::string FormatName(const SHeader& header, char delimiter) {
    const auto& n = header.names;
    if (Has(n, "avg. monthly searches") || Has(n, "avg monthly searches"))
        return "Google Keyword Planner";
    if (Has(n, "top queries") || ((Has(n, "query") || Has(n, "queries")) && Has(n, "impressions")))
        return "Google Search Console";
    if (Has(n, "keyword difficulty") || Has(n, "competitive density") ||
        Has(n, "number of results"))
        return "Semrush";
    if (Has(n, "parent keyword") || Has(n, "traffic potential") || Has(n, "global volume") ||
        Has(n, "kd") || Has(n, "cps"))
        return "Ahrefs";
    return delimiter == '\t'  ? "plain TSV"
           : delimiter == ',' ? "plain CSV"
                              : "plain CSV (semicolons)";
}

const char* DelimiterName(char delimiter) {
    return delimiter == '\t' ? "tab" : delimiter == ',' ? "comma" : "semicolon";
}

// ---- Encoding ----------------------------------------------------------------------------

enum class EUtf16 { No, LittleEndian, BigEndian };

// UTF-16 without a byte order mark: every other byte of ASCII text is zero.
EUtf16 Utf16WithoutMark(const std::string& bytes) {
    // Counts zero bytes at even and odd offsets. "ab" in little endian is 61 00 62 00: two zeros
    // at odd offsets in four bytes, which is more than a quarter, and none at even ones. Asking
    // for no zeros on the other side rules out binary data that has them on both.
    std::size_t evenZeros = 0, oddZeros = 0;
    const std::size_t probe = std::min<std::size_t>(bytes.size() & ~std::size_t(1), 4096);
    for (std::size_t i = 0; i < probe; ++i)
        if (bytes[i] == '\0')
            (i % 2 ? oddZeros : evenZeros)++;
    if (probe >= 4 && oddZeros > probe / 4 && evenZeros == 0)
        return EUtf16::LittleEndian;
    if (probe >= 4 && evenZeros > probe / 4 && oddZeros == 0)
        return EUtf16::BigEndian;
    return EUtf16::No;
}

// ReadFile asks this of its first block to decide whether NUL bytes are acceptable. It has to
// agree with the tests in DecodeText, or a file could pass one and be misread by the other.
bool IsUtf16(const std::string& start) {
    return StartsWithAt(start, 0, "\xFF\xFE") || StartsWithAt(start, 0, "\xFE\xFF") ||
           Utf16WithoutMark(start) != EUtf16::No;
}

// The file's text as UTF-8. Takes the bytes, so that no more than one copy of a large file
// is held at a time.
std::string DecodeText(std::string bytes, SFileReport& report) {
    // Removes the mark in place, if there is one, and converts the rest. A file taken for UTF-16
    // that does not convert is refused, with no second try in another encoding.
    const auto convert = [&](const char* from, std::size_t skip) {
        std::string utf8;
        bytes.erase(0, skip);
        if (!CCodePage(from).ToUtf8(bytes, utf8))
            throw CImportError(std::string("the file is not valid ") + from);
        return utf8;
    };
    if (StartsWithAt(bytes, 0, "\xFF\xFE")) {
        report.encoding = "UTF-16LE (byte order mark)";
        return convert("UTF-16LE", 2);
    }
    if (StartsWithAt(bytes, 0, "\xFE\xFF")) {
        report.encoding = "UTF-16BE (byte order mark)";
        return convert("UTF-16BE", 2);
    }
    if (StartsWithAt(bytes, 0, "\xEF\xBB\xBF")) {
        report.encoding = "UTF-8 (byte order mark)";
        bytes.erase(0, 3);
        if (!IsValidUtf8(bytes))
            throw CImportError("the file has a UTF-8 byte order mark but is not valid UTF-8");
        return bytes;
    }
    // Has to come before the UTF-8 test: ASCII text in UTF-16 is also well-formed UTF-8, with a
    // U+0000 beside each letter.
    const EUtf16 utf16 = Utf16WithoutMark(bytes);
    if (utf16 == EUtf16::LittleEndian) {
        report.encoding = "UTF-16LE";
        report.assumed["UTF-16LE without a byte order mark (every other byte zero)"]++;
        return convert("UTF-16LE", 0);
    }
    if (utf16 == EUtf16::BigEndian) {
        report.encoding = "UTF-16BE";
        report.assumed["UTF-16BE without a byte order mark (every other byte zero)"]++;
        return convert("UTF-16BE", 0);
    }
    if (IsValidUtf8(bytes)) {
        report.encoding = "UTF-8";
        return bytes;
    }
    // Windows-1252 leaves a few byte values undefined, so its conversion can fail; ISO-8859-1 maps
    // all 256, which is why it comes last.
    std::string utf8;
    if (CCodePage("1252").ToUtf8(bytes, utf8)) {
        report.encoding = "Windows-1252";
        report.assumed["Windows-1252 text (the file is not UTF-8)"]++;
        return utf8;
    }
    CCodePage("ISO-8859-1").ToUtf8(bytes, utf8);
    report.encoding = "ISO-8859-1";
    report.assumed["ISO-8859-1 text (the file is neither UTF-8 nor Windows-1252)"]++;
    return utf8;
}

// Why a keyword cannot travel in the page, or nullptr.
const char* KeywordProblem(const std::string& raw, const std::string& key) {
    // The raw cell is searched before the key is tested, so a control character is the reason
    // given even when the key would be empty or too long.
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const unsigned char ch = raw[i];
        if (ch < 0x20 || ch == 0x7F)
            return "the keyword has a control character";
        // C1 controls U+0080..U+009F are C2 80..C2 9F in UTF-8.
        if (ch == 0xC2 && i + 1 < raw.size() && static_cast<unsigned char>(raw[i + 1]) <= 0x9F)
            return "the keyword has a control character";
        if (ch == '<' || ch == '>')
            return "the keyword has \"<\" or \">\", which cannot travel in the page";
    }
    if (key.empty())
        return "the keyword is empty";
    // The limit is in bytes and applies to the key, not to the cell as the file has it, so letters
    // outside ASCII use it up faster.
    if (key.size() > kMaxKeywordBytes)
        return "the keyword is longer than 200 bytes";
    return nullptr;
}

std::string Quote(const std::string& s) {
    return "\"" + (s.size() > 40 ? s.substr(0, 40) + "..." : s) + "\"";
}

// ---- Progress ----------------------------------------------------------------------------

class CProgress {
public:
    // A null stream turns the display off. The destructor clears the bar as well, so an exception
    // leaves no half-drawn line behind.
    explicit CProgress(std::ostream* out) : m_out(out) {}
    ~CProgress() { Done(); }

    void Show(const std::string& label, std::int64_t done, std::int64_t total) {
        // A total of zero has no percentage and would divide by zero.
        if (!m_out || total <= 0)
            return;
        const int percent = static_cast<int>(std::min<std::int64_t>(100, done * 100 / total));
        // Redraws only when the label or the percentage changes, so frequent calls cost little. At
        // 50 percent, 15 of the 30 places are filled.
        if (label == m_label && percent == m_percent)
            return;
        m_label = label;
        m_percent = percent;
        const int width = 30, filled = percent * width / 100;
        *m_out << "\r" << std::string(filled, '#') << std::string(width - filled, '.') << " "
               << percent << "% " << label.substr(0, 40) << "\x1b[K" << std::flush;
        m_shown = true;
    }

    void Done() {
        if (m_out && m_shown)
            *m_out << "\r\x1b[K" << std::flush;
        m_shown = false;
        // Enough to make the next Show draw again, since it skips a call only when label and
        // percentage both match.
        m_label.clear();
    }

private:
    std::ostream* m_out;
    std::string m_label;
    int m_percent = -1;
    bool m_shown = false;
};

// Reads a file in blocks and refuses early what cannot be a keyword export: binary data (a
// NUL byte in a file that is not UTF-16) and a line without an end within kMaxLineBytes
// (UTF-16: twice that). So /dev/zero or a huge single line never fill the memory.
std::string ReadFile(const std::string& path) {
    const std::filesystem::path file = std::filesystem::u8path(path);
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw CImportError("cannot read " + path);
    std::string bytes;
    std::error_code error;
    // A pipe or a device has no size to reserve; for those the string grows as blocks arrive.
    if (std::filesystem::is_regular_file(file, error))
        bytes.reserve(static_cast<std::size_t>(std::filesystem::file_size(file, error)));
    std::vector<char> block(1 << 16);
    bool utf16 = false;
    std::size_t lineStart = 0; // where the current line began
    std::int64_t line = 1;
    bool afterCr = false;
    // A last read that falls short puts the stream in a failed state, yet the bytes gcount()
    // reports were delivered and are still taken. Afterwards bad() tells a read error from the
    // plain end of the file.
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        const std::size_t n = static_cast<std::size_t>(in.gcount());
        const std::size_t at = bytes.size();
        bytes.append(block.data(), n);
        // Decided once, from the first block, before its bytes are searched for NUL.
        if (at == 0)
            utf16 = IsUtf16(bytes);
        // Looks at the new bytes alone. afterCr outlives the block, so a CRLF split between two
        // blocks still counts as one line end.
        for (std::size_t i = at; i < bytes.size(); afterCr = bytes[i++] == '\r') {
            const char ch = bytes[i];
            if (ch == '\n' || ch == '\r') {
                // Adds one for a CR and for an LF on its own, and nothing for the LF of a CRLF
                // pair.
                line += !(ch == '\n' && afterCr);
                lineStart = i + 1;
            } else if (ch == '\0' && !utf16) {
                throw CImportError("binary data (a NUL byte on line " + std::to_string(line) +
                                   "), not a keyword export");
            }
        }
        // Tested once for each block, so a line can pass the limit by up to one block of 64 KB
        // before it is refused.
        if (bytes.size() - lineStart > (utf16 ? 2 : 1) * kMaxLineBytes)
            throw CImportError("line " + std::to_string(line) + " runs past " +
                               std::to_string(kMaxLineBytes >> 10) +
                               " KB without a line end, not a keyword export");
    }
    if (in.bad())
        throw CImportError("cannot read " + path);
    return bytes;
}

// Appends the accepted rows to rows and leaves duplicates to the caller. It first settles the
// delimiter and the two columns, then reads the data rows with a fresh reader. progress may be
// null.
void ParseText(const std::string& text, const SImportOptions& options,
               std::vector<SImportRow>& rows, SFileReport& report, CProgress* progress) {
    // The header row: the first record, among the first 30, that names a keyword and a count
    // column, with the delimiter that finds it earliest (tab, then comma, then semicolon).
    const char delimiters[] = {'\t', ',', ';'};
    SHeader best;
    char delimiter = 0;
    std::size_t dataStart = 0;
    std::int64_t dataLine = 1;
    for (const char candidate : delimiters) {
        // With the wrong delimiter a header row tends to stay one field, which cannot match both
        // columns. A quoted-field error here just ends the search for this candidate.
        CRecordReader reader(text, candidate);
        SRecord record;
        for (int n = 0; n < 30 && reader.Next(record); ++n) {
            SHeader header;
            if (MatchHeader(record, header)) {
                // Strictly earlier, so on a tie the candidate tried first stands. The position and
                // line are taken now, while the reader is right behind the header.
                if (!best.found || header.line < best.line) {
                    best = header;
                    delimiter = candidate;
                    dataStart = reader.Position();
                    dataLine = reader.Line();
                }
                break;
            }
        }
    }
    if (best.found) {
        report.headerLine = best.line;
        report.keywordColumn = best.keywordName;
        report.countColumn = best.countName;
        report.format = FormatName(best, delimiter);
        if (!best.otherCounts.empty()) {
            std::string others;
            for (const std::string& name : best.otherCounts)
                others += (others.empty() ? "" : ", ") + Quote(name);
            report.assumed["counts from " + Quote(best.countName) + ", not from " + others]++;
        }
        if (best.line > 1)
            report.assumed[std::to_string(best.line - 1) +
                           " line(s) before the header row skipped as titles"]++;
    } else {
        // No header row: a first row of a text and a number, in the first two columns.
        for (const char candidate : delimiters) {
            CRecordReader reader(text, candidate);
            SRecord record;
            // Passes over leading blank rows. At the end of the text Next has cleared the fields,
            // so the size test below fails.
            while (reader.Next(record) && record.IsBlank()) {
            }
            // The second cell may also be a range or a "no data" mark, an empty cell included.
            // dataStart stays 0 on this path, so the row is read as data and not skipped as a
            // header.
            if (record.fields.size() >= 2 &&
                ParseCount(record.fields[1]).kind != ECountKind::Invalid &&
                !TrimCell(record.fields[0]).empty()) {
                delimiter = candidate;
                break;
            }
        }
        if (!delimiter) {
            std::string names;
            for (const char* name : kKeywordNames)
                names += std::string(names.empty() ? "" : ", ") + name;
            throw CImportError("no header row with a keyword and a count column in the first 30 "
                               "lines, and no keyword,count rows (keyword column names: " +
                               names +
                               "; count column names: Avg. monthly searches, Search "
                               "Volume, Volume, Impressions, Count, Clicks, ...)");
        }
        best.keywordColumn = 0;
        best.countColumn = 1;
        report.format = delimiter == '\t'  ? "plain TSV"
                        : delimiter == ',' ? "plain CSV"
                                           : "plain CSV (semicolons)";
        report.assumed["no header row: keyword in column 1, count in column 2"]++;
    }
    report.delimiter = DelimiterName(delimiter);

    CRecordReader reader(text, delimiter, dataStart, dataLine);
    SRecord record;
    std::string rangeLabel, noDataLabel; // with the first example seen
    // The larger index decides whether a row is long enough: with the keyword at index 0 and the
    // count at index 3, a row of three fields is refused.
    const std::size_t need = std::max(best.keywordColumn, best.countColumn);
    for (;;) {
        if (!reader.Next(record)) {
            if (!reader.Error().empty())
                throw CImportError(reader.Error() + "; nothing was imported");
            break;
        }
        // 0x3FFF is 16383, so the mask gives 0 at 0, 16384, 32768 rows read and so on.
        if (progress && (report.rowsRead & 0x3FFF) == 0)
            progress->Show("reading " + report.path, reader.Position(), text.size());
        if (record.IsBlank())
            continue;
        ++report.rowsRead;
        if (record.fields.size() <= need) {
            report.refused.push_back({record.line, "the row has no count column"});
            continue;
        }
        // The raw text is checked but the key is stored, so spellings that share a key meet as
        // duplicates later.
        const std::string raw = TrimCell(record.fields[best.keywordColumn]);
        const std::string key = KeywordKey(raw);
        if (const char* problem = KeywordProblem(raw, key)) {
            report.refused.push_back({record.line, problem});
            continue;
        }
        const std::string cell = TrimCell(record.fields[best.countColumn]);
        const SCount count = ParseCount(cell);
        std::int64_t value = count.value;
        switch (count.kind) {
        case ECountKind::Invalid:
            report.refused.push_back(
                {record.line, "the count " + Quote(cell) + " is not a number"});
            continue;
        case ECountKind::NoData:
            // Without a value for missing counts the row is left out and its line remembered. With
            // one, say 0, the row is imported with that count and noted as an assumption.
            if (!options.missingAs) {
                report.noData.push_back(record.line);
                continue;
            }
            value = *options.missingAs;
            // Built once, with the first such cell as its example; later rows raise the tally
            // under the same text instead of adding an entry each.
            if (noDataLabel.empty())
                noDataLabel = "no data (e.g. " + Quote(cell) + ") taken as " +
                              std::to_string(value) + " (--missing-as)";
            report.assumed[noDataLabel]++;
            break;
        case ECountKind::Range:
            if (rangeLabel.empty())
                rangeLabel = "ranges taken at their lower bound (e.g. " + Quote(cell) + " -> " +
                             std::to_string(value) + ")";
            report.assumed[rangeLabel]++;
            break;
        case ECountKind::Number:
            // A count both abbreviated and rounded is tallied once, as abbreviated.
            if (count.abbreviated)
                report.assumed["abbreviated counts expanded (\"1.5K\" -> 1500)"]++;
            else if (count.rounded)
                report.assumed["fractional counts rounded to whole numbers"]++;
            break;
        }
        rows.push_back({key, value, record.line});
        ++report.accepted;
    }
}

// The import's time for the log; SOURCE_DATE_EPOCH, when set, stands for it, so a packaged
// inventory built from the same sources is the same file.
std::string Now() {
    // An empty variable counts as unset.
    const char* fixed = std::getenv("SOURCE_DATE_EPOCH");
    const std::time_t now =
        fixed && *fixed ? static_cast<std::time_t>(std::atoll(fixed)) : std::time(nullptr);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", std::gmtime(&now));
    return text;
}

std::string LineList(const std::vector<std::int64_t>& lines) {
    std::string out;
    // Twelve lines give the first ten and then "and 2 more".
    const std::size_t shown = std::min<std::size_t>(lines.size(), 10);
    for (std::size_t i = 0; i < shown; ++i)
        out += (i ? ", " : "") + std::to_string(lines[i]);
    if (lines.size() > shown)
        out += " and " + std::to_string(lines.size() - shown) + " more";
    return out;
}

// ---- Storing -----------------------------------------------------------------------------

// Ids lie in (kIdFloor, kIdCeil), spread out in rank order (Inventory.h).
constexpr std::int64_t kIdFloor = 0;
// Half of what a signed 64-bit integer can hold, so the id arithmetic in Gap and Place stays in
// range.
constexpr std::int64_t kIdCeil = std::int64_t(1) << 62;
// Re-spacing a crowded stretch of ids leaves at least this gap between its rows.
constexpr std::int64_t kRespacedGap = std::int64_t(1) << 20;

// id stays 0 for a row that Place has not numbered yet.
struct SRanked {
    std::int64_t id = 0;
    std::string keyword;
    std::int64_t count = 0;
};

// The inventory's order: higher count first, ties by keyword in byte order (as SQLite's
// BINARY collation; char_traits<char> compares bytes as unsigned).
bool RanksBefore(const SRanked& a, const SRanked& b) {
    // Has to agree with the ORDER BY clauses of MergeStaged and RebuildFromStaged, or ids would no
    // longer follow rank.
    return a.count != b.count ? a.count > b.count : a.keyword < b.keyword;
}

std::int64_t Gap(std::int64_t low, std::int64_t high, std::size_t rows) {
    // Spreads the rows evenly strictly between the bounds: 0 to 100 with 3 rows gives 25, hence
    // 25, 50 and 75. It rounds down, so 2 rows between 10 and 12 give 0, which means no room. The
    // added 1 also avoids a division by zero for no rows.
    return (high - low) / static_cast<std::int64_t>(rows + 1);
}

// The statements an import changes the inventory with, prepared once.
class CRankedTable {
public:
    // The connection must outlive this object. 'delete' in the first column is a command to the
    // full-text index to forget an entry, not a word to store.
    explicit CRankedTable(sqlite3* db)
        : m_insert(db, "INSERT INTO main.keyword(id, keyword, count) VALUES(?1, ?2, ?3)"),
          m_index(db, "INSERT INTO keyword_fts(rowid, words) VALUES(?1, ?2)"),
          m_delete(db, "DELETE FROM main.keyword WHERE id = ?1"),
          m_unindex(db, "INSERT INTO keyword_fts(keyword_fts, rowid, words)"
                        " VALUES('delete', ?1, ?2)"),
          m_sameCount(db, "SELECT id, keyword, count FROM main.keyword"
                          " WHERE count = ?1 AND keyword < ?2 ORDER BY keyword DESC LIMIT 1"),
          m_higherCount(db, "SELECT id, keyword, count FROM main.keyword"
                            " WHERE count > ?1 ORDER BY count, keyword DESC LIMIT 1"),
          m_after(db, "SELECT id, keyword, count FROM main.keyword WHERE id > ?1"
                      " ORDER BY id LIMIT ?2"),
          m_before(db, "SELECT id, keyword, count FROM main.keyword WHERE id < ?1"
                       " ORDER BY id DESC LIMIT ?2") {}

    // Writes the keyword and its words under one id, which is what ties the two together.
    // Statements are reset after each step because SQLite refuses new bindings on one still
    // running.
    void Insert(const SRanked& row) {
        m_insert.Bind(1, row.id).Bind(2, row.keyword).Bind(3, row.count);
        m_insert.Step();
        m_insert.Reset();
        m_index.Bind(1, row.id).Bind(2, IndexText(row.keyword));
        m_index.Step();
        m_index.Reset();
    }

    // A contentless index forgets a row when told the words it was given.
    void Remove(const SRanked& row) {
        m_delete.Bind(1, row.id);
        m_delete.Step();
        m_delete.Reset();
        // The words have to be those given at insertion, so row.keyword must be the stored text.
        // If IndexText changed, entries made before could not be taken out this way.
        m_unindex.Bind(1, row.id).Bind(2, IndexText(row.keyword));
        m_unindex.Step();
        m_unindex.Reset();
    }

    // The last row that ranks before row, if any.
    std::optional<SRanked> Predecessor(const SRanked& row) {
        // Looks among equal counts for the greatest smaller keyword, then at the nearest higher
        // count for its greatest keyword. With 500 x, 300 a and 300 c stored, 300 b finds 300 a,
        // while 300 A, which sorts before a, finds 500 x.
        m_sameCount.Bind(1, row.count).Bind(2, row.keyword);
        std::optional<SRanked> found = First(m_sameCount);
        if (found)
            return found;
        m_higherCount.Bind(1, row.count);
        return First(m_higherCount);
    }

    // Up to limit rows after (or before) an id, nearest first.
    std::vector<SRanked> After(std::int64_t id, std::int64_t limit) {
        return All(m_after.Bind(1, id).Bind(2, limit));
    }
    std::vector<SRanked> Before(std::int64_t id, std::int64_t limit) {
        return All(m_before.Bind(1, id).Bind(2, limit));
    }

private:
    static std::optional<SRanked> First(CStatement& query) {
        // The values are copied out before the reset, which ends the current row.
        std::optional<SRanked> row;
        if (query.Step())
            row = SRanked{query.Int(0), query.Text(1), query.Int(2)};
        query.Reset();
        return row;
    }
    static std::vector<SRanked> All(CStatement& query) {
        std::vector<SRanked> rows;
        while (query.Step())
            rows.push_back({query.Int(0), query.Text(1), query.Int(2)});
        query.Reset();
        return rows;
    }

    CStatement m_insert, m_index, m_delete, m_unindex, m_sameCount, m_higherCount, m_after,
        m_before;
};

// Gives rows (in rank order, all between the ids low and high) their ids and stores them.
// When the gap is too narrow, the stretch around it is spread out again: a window of
// neighbours on both sides, widened until it has room, is taken out and stored anew with
// the new rows. Only that window changes; far rows keep their ids.
void Place(CRankedTable& table, std::vector<SRanked> rows, std::int64_t low, std::int64_t high) {
    // Skipped when the gap already has room for an id each. Otherwise the window grows from 16 to
    // 64, 256 and so on, until the stretch is wide enough or covers the table. The caller must
    // make sure no stored row lies between low and high.
    for (std::int64_t window = 16; Gap(low, high, rows.size()) < 1; window *= 4) {
        // low + 1 brings the row at low itself into the window, and high - 1 does the same above.
        // One row more than the window is asked for, to serve as a fence.
        std::vector<SRanked> before =
            low > kIdFloor ? table.Before(low + 1, window + 1) : std::vector<SRanked>();
        std::vector<SRanked> after =
            high < kIdCeil ? table.After(high - 1, window + 1) : std::vector<SRanked>();
        // More rows than the window means the extra one marks the new bound. Otherwise the table's
        // end was reached, and the bound is the limit of the id range.
        const std::int64_t newLow =
            static_cast<std::int64_t>(before.size()) > window ? before.back().id : kIdFloor;
        const std::int64_t newHigh =
            static_cast<std::int64_t>(after.size()) > window ? after.back().id : kIdCeil;
        // The fence row stays stored under its id, so it must not be among the rows taken out.
        if (newLow != kIdFloor)
            before.pop_back();
        if (newHigh != kIdCeil)
            after.pop_back();
        const std::size_t total = before.size() + rows.size() + after.size();
        const bool everything = newLow == kIdFloor && newHigh == kIdCeil;
        // With 16 rows on each side and 2 new ones, 34 rows make 35 gaps of 1048576, so the bounds
        // must lie at least 36700160 apart. Once the window covers the table, widening gains
        // nothing and the minimum no longer applies.
        if (!everything && Gap(newLow, newHigh, total) < kRespacedGap)
            continue;
        // before runs nearest first, in falling id order, so it is turned round. rows is moved
        // from here, after the window is settled; a rejected window leaves it whole for the next
        // try.
        std::vector<SRanked> merged(before.rbegin(), before.rend());
        merged.insert(merged.end(), std::make_move_iterator(rows.begin()),
                      std::make_move_iterator(rows.end()));
        merged.insert(merged.end(), after.begin(), after.end());
        // The taken rows leave before any is stored again, because their keywords come back and a
        // new id may equal an old one. They were copied into merged, not moved, since Remove still
        // needs their keywords.
        for (const SRanked& row : before)
            table.Remove(row);
        for (const SRanked& row : after)
            table.Remove(row);
        rows = std::move(merged);
        low = newLow;
        high = newHigh;
    }
    const std::int64_t gap = Gap(low, high, rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The first row gets low plus one gap and the last stays at least one gap below high, so
        // no id collides with the rows at the bounds.
        rows[i].id = low + gap * static_cast<std::int64_t>(i + 1);
        table.Insert(rows[i]);
    }
}

// The import's rows (in the temporary table staged) into an inventory of format 2, at a cost
// that grows with the rows imported: a keyword whose count changes leaves its place, then
// every new or changed keyword goes between its neighbours in rank order.
void MergeStaged(CInventory& inventory, SImportResult& result, CProgress& progress) {
    sqlite3* db = inventory.Handle();
    CRankedTable table(db);
    std::vector<SRanked> incoming;
    {
        // A keyword whose count is unchanged is picked neither here nor by the second query.
        CStatement moved(db, "SELECT k.id, k.keyword, k.count FROM temp.staged AS s"
                             " JOIN main.keyword AS k ON k.keyword = s.keyword"
                             " WHERE k.count <> s.count");
        // Collected first and removed afterwards, so the query does not read the table while its
        // rows are being deleted.
        std::vector<SRanked> leaving;
        while (moved.Step())
            leaving.push_back({moved.Int(0), moved.Text(1), moved.Int(2)});
        for (const SRanked& row : leaving)
            table.Remove(row);
        // Has to run after the removals: a changed keyword is then absent from the inventory and
        // comes back here with its new count, along with the new keywords.
        CStatement in(db, "SELECT s.keyword, s.count FROM temp.staged AS s"
                          " WHERE NOT EXISTS (SELECT 1 FROM main.keyword AS k"
                          " WHERE k.keyword = s.keyword) ORDER BY s.count DESC, s.keyword");
        while (in.Step())
            incoming.push_back({0, in.Text(0), in.Int(1)});
        // With 100 keywords before, 5 new and 3 changed, incoming holds 8 and leaving 3, which
        // gives 105.
        result.keywordsAfter = result.keywordsBefore + static_cast<std::int64_t>(incoming.size()) -
                               static_cast<std::int64_t>(leaving.size());
    }
    // Rows that share a gap (no inventory row between them) are placed together.
    for (std::size_t i = 0; i < incoming.size();) {
        // Asked anew for each group, because Place may have renumbered the neighbours and the
        // previous group is now stored.
        const std::optional<SRanked> before = table.Predecessor(incoming[i]);
        const std::int64_t low = before ? before->id : kIdFloor;
        const std::vector<SRanked> next = table.After(low, 1);
        std::size_t end = i + 1;
        // incoming is in rank order, so the group ends at the first row that does not rank before
        // next. With 900 and 400 stored, incoming 700, 500 and 300 form one group of 700 and 500
        // and another of 300. Without a next row, all that remain go in together.
        while (end < incoming.size() && (next.empty() || RanksBefore(incoming[end], next[0])))
            ++end;
        Place(table,
              std::vector<SRanked>(std::make_move_iterator(incoming.begin() + i),
                                   std::make_move_iterator(incoming.begin() + end)),
              low, next.empty() ? kIdCeil : next[0].id);
        progress.Show("storing", static_cast<std::int64_t>(end),
                      static_cast<std::int64_t>(incoming.size()));
        i = end;
    }
}

// The inventory's own rows keyed by the Unicode rules, for an inventory whose keys the tables
// of formats 1 and 2 made: keywords that now have one key merge, the highest count kept, as
// duplicates within an import do. Returns how many merged.
std::int64_t RekeyOwnRows(CInventory& inventory, CProgress& progress) {
    sqlite3* db = inventory.Handle();
    // Created inside the transaction of StoreRows, so a rollback takes it away again.
    inventory.Exec("CREATE TEMP TABLE rekeyed(keyword TEXT PRIMARY KEY, count INTEGER NOT NULL)"
                   " WITHOUT ROWID");
    CStatement total(db, "SELECT count(*) FROM main.keyword");
    total.Step();
    const std::int64_t all = total.Int(0);
    CStatement read(db, "SELECT keyword, count FROM main.keyword");
    CStatement insert(db, "INSERT INTO temp.rekeyed(keyword, count) VALUES(?1, ?2)"
                          " ON CONFLICT(keyword) DO UPDATE SET count = max(count, excluded.count)");
    std::int64_t rows = 0;
    while (read.Step()) {
        // Old keywords with counts 40 and 70 that now share a key leave one row with 70. If 1000
        // rows fold to 990 keys, the function returns 10.
        insert.Bind(1, KeywordKey(read.Text(0))).Bind(2, read.Int(1));
        insert.Step();
        insert.Reset();
        if ((++rows & 0x3FFF) == 0)
            progress.Show("converting", rows, all);
    }
    CStatement kept(db, "SELECT count(*) FROM temp.rekeyed");
    kept.Step();
    return rows - kept.Int(0);
}

// The whole inventory anew from the staged rows and the inventory's own (in the table own):
// for a first or a large import (cheaper than placing row by row), and to convert formats 1
// and 2.
void RebuildFromStaged(CInventory& inventory, const std::string& own, SImportResult& result,
                       CProgress& progress) {
    sqlite3* db = inventory.Handle();
    // Has to run before the inventory is emptied, since own may be that very table. OR IGNORE
    // keeps the staged count where both have the keyword, so the import's count replaces the old
    // one even when it is lower.
    inventory.Exec(("INSERT OR IGNORE INTO temp.staged(keyword, count)"
                    " SELECT keyword, count FROM " +
                    own + ";")
                       .c_str());
    // The rank index is dropped for the bulk fill and made again once the rows are in.
    // 'delete-all' empties the word index in one command.
    inventory.Exec("DROP INDEX IF EXISTS main.keyword_rank;"
                   "DELETE FROM main.keyword;"
                   "INSERT INTO keyword_fts(keyword_fts) VALUES('delete-all');");
    {
        CStatement total(db, "SELECT count(*) FROM temp.staged");
        total.Step();
        result.keywordsAfter = total.Int(0);
    }
    // Ids are multiples of one step in rank order. Three keywords give a step of 2^60 and the ids
    // 1, 2 and 3 times that, with equal gaps in which later imports can place rows.
    CStatement fill(db, "INSERT INTO main.keyword(id, keyword, count)"
                        " SELECT ?1 * row_number() OVER (ORDER BY count DESC, keyword),"
                        " keyword, count FROM temp.staged ORDER BY count DESC, keyword");
    fill.Bind(1, Gap(kIdFloor, kIdCeil, static_cast<std::size_t>(result.keywordsAfter)));
    fill.Step();
    // Reads the ids back from the filled table, so a keyword and its words carry the same one.
    CStatement read(db, "SELECT id, keyword FROM main.keyword ORDER BY id");
    CStatement index(db, "INSERT INTO keyword_fts(rowid, words) VALUES(?1, ?2)");
    std::int64_t n = 0;
    while (read.Step()) {
        index.Bind(1, read.Int(0)).Bind(2, IndexText(read.Text(1)));
        index.Step();
        index.Reset();
        if ((++n & 0x3FFF) == 0)
            progress.Show("indexing", n, result.keywordsAfter);
    }
    progress.Show("optimizing the index", 0, 1);
    inventory.Exec("INSERT INTO keyword_fts(keyword_fts) VALUES('optimize');"
                   "CREATE INDEX main.keyword_rank ON keyword(count DESC, keyword);");
    // Stamped inside the transaction, so the new format number is committed together with the
    // converted rows or not at all.
    inventory.Exec(("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str());
}

void StoreRows(CInventory& inventory, std::vector<SImportRow>& rows, const SImportOptions& options,
               SImportResult& result, CProgress& progress) {
    sqlite3* db = inventory.Handle();
    inventory.Exec("PRAGMA temp_store=MEMORY");
    // A negative size is in KiB, so this allows a page cache of 256 MB.
    inventory.Exec("PRAGMA cache_size=-262144");
    // Takes the write lock at once, so no other writer can change the inventory between the counts
    // read below and the rows written.
    inventory.Exec("BEGIN IMMEDIATE");
    try {
        inventory.StampFile();
        // An inventory of the tables' rules is converted: its rows are rekeyed first, so that
        // the import's keys meet theirs.
        const bool convert = inventory.Rules() == ETextRules::Legacy;
        if (convert)
            result.merged = RekeyOwnRows(inventory, progress);
        const std::string own = convert ? "temp.rekeyed" : "main.keyword";
        {
            // Counted after the rekeying, so merged keywords do not show up as a loss in added.
            CStatement before(db, ("SELECT count(*) FROM " + own).c_str());
            before.Step();
            result.keywordsBefore = before.Int(0);
        }
        inventory.Exec("CREATE TEMP TABLE staged(keyword TEXT PRIMARY KEY, count INTEGER NOT NULL)"
                       " WITHOUT ROWID");
        {
            // There is no conflict clause, so a keyword given twice would fail the import;
            // ImportFiles has merged duplicates by the time it calls this.
            CStatement insert(db, "INSERT INTO temp.staged(keyword, count) VALUES(?1, ?2)");
            for (std::size_t i = 0; i < rows.size(); ++i) {
                insert.Bind(1, rows[i].keyword).Bind(2, rows[i].count);
                insert.Step();
                insert.Reset();
                if ((i & 0x3FFF) == 0)
                    progress.Show("staging", static_cast<std::int64_t>(i),
                                  static_cast<std::int64_t>(rows.size()));
            }
        }
        // Noted now because the vector is emptied next, the caller's own one, to give back its
        // memory before the heavier steps.
        const std::int64_t staged = static_cast<std::int64_t>(rows.size());
        rows.clear();
        rows.shrink_to_fit();
        {
            // Counts staged keywords the inventory already has, including those whose count stays
            // the same.
            CStatement updated(db, ("SELECT count(*) FROM temp.staged AS s JOIN " + own +
                                    " AS k ON k.keyword = s.keyword")
                                       .c_str());
            updated.Step();
            result.updated = updated.Int(0);
        }
        result.converted = inventory.SchemaVersion() < kSchemaVersion;
        // An inventory of 100000 keywords is rebuilt for 25000 rows and merged for 24999. An empty
        // one is always rebuilt, and so is one of an older format.
        if (result.converted || staged * 4 >= result.keywordsBefore)
            RebuildFromStaged(inventory, own, result, progress);
        else
            MergeStaged(inventory, result, progress);
        inventory.Exec(convert ? "DROP TABLE temp.staged; DROP TABLE temp.rekeyed"
                               : "DROP TABLE temp.staged");
        CStatement log(db, "INSERT INTO import_log(file, format, imported_at, rows, refused,"
                           " skipped, note) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        // One log entry for each file, in the same transaction as the rows. accepted still
        // includes duplicates here, unlike the imported figure in FormatReport.
        for (const SFileReport& report : result.files) {
            std::string format =
                report.format + ", " + report.encoding + ", " + report.delimiter + "-separated";
            if (!report.countColumn.empty())
                format += ", counts from \"" + report.countColumn + "\"";
            log.Bind(1, report.path).Bind(2, format).Bind(3, Now()).Bind(4, report.accepted);
            log.Bind(5, static_cast<std::int64_t>(report.refused.size()));
            log.Bind(6, static_cast<std::int64_t>(report.noData.size())).Bind(7, options.note);
            log.Step();
            log.Reset();
        }
        progress.Show("committing", 0, 1);
        inventory.Exec("COMMIT");
    } catch (...) {
        // A rollback that fails, for instance because SQLite has already rolled back by itself,
        // must not hide the first error, which the throw below passes on.
        try {
            inventory.Exec("ROLLBACK");
        } catch (...) {
        }
        throw;
    }
    // Updated keywords are in both totals and cancel out, so the difference is the new ones.
    result.added = result.keywordsAfter - result.keywordsBefore;
    // Committed: the log need not outlive the import, and an empty one can meet any file that
    // is later moved to this path.
    inventory.EmptyLog();
}

// ---- Files (the platform's part) ----------------------------------------------------------

bool FileSize(const std::string& path, std::int64_t& size) {
    // A missing file gives false instead of an exception and leaves size as it was; callers start
    // it at 0.
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(std::filesystem::u8path(path), error);
    if (error)
        return false;
    size = static_cast<std::int64_t>(bytes);
    return true;
}

// Where a first import builds the inventory: beside it, named for this process.
std::string BuildingPath(const std::string& dbPath) {
    // In the same directory the later move normally stays within one file system.
    return dbPath + ".importing-" + std::to_string(platform::ProcessId());
}

void RemoveSideFiles(const std::string& path) {
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        // A side file that does not exist is no failure, hence the ignored error.
        std::error_code ignored;
        std::filesystem::remove(std::filesystem::u8path(path + suffix), ignored);
    }
}

void RemoveDatabaseFiles(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::u8path(path), ignored);
    RemoveSideFiles(path);
}

// Moves the built inventory to its path: over an empty file, but never over an inventory
// another import made meanwhile. A log and its index left at the path belong to no database
// there (an inventory moved away without them): they go first, so the new file never meets
// them.
void MoveIntoPlace(const std::string& built, const std::string& dbPath) {
    std::int64_t size = 0;
    std::string why;
    // When the path holds an inventory its log is left alone, as it may carry committed rows not
    // yet in the main file.
    if (!FileSize(dbPath, size) || size == 0)
        RemoveSideFiles(dbPath);
    if (FileSize(dbPath, size) && size == 0) {
        if (!platform::MoveReplacing(built, dbPath, why))
            throw CImportError("cannot move the new inventory to " + dbPath + ": " + why);
        return;
    }
    // An inventory that appeared since the import began is met here; it is kept and this import
    // fails, after which ImportFiles removes the built file.
    switch (platform::MoveIfAbsent(built, dbPath, why)) {
    case platform::EMove::Moved:
        return;
    case platform::EMove::TargetExists:
        throw CImportError("another import created " + dbPath +
                           " meanwhile; nothing was imported: import again");
    case platform::EMove::Failed:
        throw CImportError("cannot move the new inventory to " + dbPath + ": " + why);
    }
}

} // namespace

SCount ParseCount(const std::string& cell) {
    // Tries the forms in order: no data, a range, a single number. A cell that fits none gives a
    // default SCount.
    SCount count;
    const std::string s = TrimCell(cell);
    const std::string lower = AsciiLower(s);
    static const char* const kNoData[] = {"",    "--", "-",    "\xE2\x80\x93", "\xE2\x80\x94",
                                          "n/a", "na", "null", "none",         "no data"};
    for (const char* mark : kNoData)
        if (lower == mark) {
            count.kind = ECountKind::NoData;
            return count;
        }
    // A range: two numbers around a dash or "to"; the lower bound counts.
    static const char* const kDashes[] = {"\xE2\x80\x93", "\xE2\x80\x94", " to ", "-"};
    for (const char* dash : kDashes) {
        // The search starts at 1, so a leading dash is not taken for a range: "-5" goes on to
        // ParseNumber and fails there.
        const std::size_t at = lower.find(dash, 1);
        if (at == std::string::npos)
            continue;
        // "10K - 100K" gives a range with the value 10000. Bounds in falling order make no range.
        SCount low, high;
        if (ParseNumber(TrimCell(s.substr(0, at)), low) &&
            ParseNumber(TrimCell(s.substr(at + std::char_traits<char>::length(dash))), high) &&
            low.value <= high.value) {
            count.kind = ECountKind::Range;
            count.value = low.value;
            return count;
        }
        // Only the first kind of dash found is tried; a cell that fails with it goes on as a
        // single number.
        break;
    }
    if (ParseNumber(s, count))
        return count;
    // Drops the flag a failed ParseNumber may have set.
    count = SCount();
    return count;
}

void ParseInventoryFile(const std::string& bytes, const SImportOptions& options,
                        std::vector<SImportRow>& rows, SFileReport& report) {
    // DecodeText works on its own copy, so bytes is unchanged. Nothing merges duplicates here;
    // they stay in rows.
    const std::string text = DecodeText(bytes, report);
    ParseText(text, options, rows, report, nullptr);
}

SImportResult ImportFiles(const std::string& dbPath, const std::vector<std::string>& files,
                          const SImportOptions& options, std::ostream* progressOut) {
    const auto started = std::chrono::steady_clock::now();
    // Checked before any file is read, so a wrong path does not cost the time of a long parse.
    RefuseDirectory(dbPath);
    SImportResult result;
    CProgress progress(progressOut);

    // 1. Read and check every file; nothing changes if one cannot be imported.
    std::vector<SImportRow> rows;
    // Maps a keyword to its index in rows and lives across the files, so a keyword repeated in a
    // later file merges into the row of the earlier one.
    std::unordered_map<std::string, std::size_t> seen;
    for (const std::string& path : files) {
        SFileReport report;
        report.path = path;
        const std::size_t first = rows.size();
        try {
            // The bytes pass from ReadFile to DecodeText without a second copy.
            const std::string text = DecodeText(ReadFile(path), report);
            ParseText(text, options, rows, report, &progress);
        } catch (const CImportError& error) {
            progress.Done();
            throw CImportError(path + ": " + error.what());
        }
        // Duplicates within the import: the highest count wins.
        std::size_t kept = first;
        // Compacts in place, with kept as the slot for the next new keyword. Rows a 10, b 5, a 20
        // become a 20, b 5, with one duplicate counted. The repeat raises the count of the row it
        // meets, which keeps its slot and its line.
        for (std::size_t i = first; i < rows.size(); ++i) {
            auto [it, inserted] = seen.emplace(rows[i].keyword, kept);
            if (!inserted) {
                ++report.duplicates;
                rows[it->second].count = std::max(rows[it->second].count, rows[i].count);
                continue;
            }
            // Moving a row onto itself could leave it empty, so a row already in its slot is not
            // touched.
            if (kept != i)
                rows[kept] = std::move(rows[i]);
            ++kept;
        }
        rows.resize(kept);
        result.files.push_back(std::move(report));
    }
    seen.clear();

    // 2. One transaction. A first import builds the inventory beside its path and moves it
    // there once committed, so a failed or killed one leaves nothing at the path.
    std::int64_t size = 0;
    // An empty file counts as no inventory and is replaced instead of opened.
    const bool first = !FileSize(dbPath, size) || size == 0;
    const std::string target = first ? BuildingPath(dbPath) : dbPath;
    // Clears what an earlier process with the same id may have left behind.
    if (first)
        RemoveDatabaseFiles(target);
    try {
        {
            // The inner scope destroys the inventory object before its file is moved.
            CInventory inventory(target, CInventory::EMode::ReadWrite);
            StoreRows(inventory, rows, options, result, progress);
        }
        if (first)
            MoveIntoPlace(target, dbPath);
    } catch (...) {
        progress.Done();
        // Also reached when the move fails, so the built file does not stay behind. An inventory
        // that already existed is covered by the rollback in StoreRows.
        if (first)
            RemoveDatabaseFiles(target);
        throw;
    }
    progress.Done();
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return result;
}

std::string FormatReport(const SImportResult& result) {
    std::ostringstream out;
    for (const SFileReport& file : result.files) {
        out << file.path << ": " << file.format << ", " << file.encoding << ", " << file.delimiter
            << "-separated";
        if (file.headerLine > 0)
            out << ", header on line " << file.headerLine << " (keyword: \"" << file.keywordColumn
                << "\", count: \"" << file.countColumn << "\")";
        // accepted was counted before duplicates were merged, so they are taken off: 100 accepted
        // with 4 duplicates prints 96 imported.
        out << "\n  read " << GroupDigits(file.rowsRead) << " rows: imported "
            << GroupDigits(file.accepted - file.duplicates) << ", skipped "
            << GroupDigits(static_cast<std::int64_t>(file.noData.size())) << ", refused "
            << GroupDigits(static_cast<std::int64_t>(file.refused.size()));
        if (file.duplicates > 0)
            out << ", " << GroupDigits(file.duplicates)
                << " duplicates merged (highest count kept)";
        out << "\n";
        for (const auto& [what, n] : file.assumed)
            out << "  assumed: " << what << (n > 1 ? " [" + GroupDigits(n) + " times]" : "")
                << "\n";
        if (!file.noData.empty())
            out << "  skipped (no data; give --missing-as N to keep them): lines "
                << LineList(file.noData) << "\n";
        // Prints ten refusals at most for each file, then how many were left out.
        const std::size_t shown = std::min<std::size_t>(file.refused.size(), 10);
        for (std::size_t i = 0; i < shown; ++i)
            out << "  refused: line " << file.refused[i].line << ": " << file.refused[i].reason
                << "\n";
        if (file.refused.size() > shown)
            out << "  refused: " << file.refused.size() - shown << " more\n";
    }
    if (result.converted)
        out << "converted the inventory to format " << kSchemaVersion
            << " (capitals, accents and compatibility forms of every script fold alike); "
            << GroupDigits(result.merged)
            << " keywords that now have one key with another were merged (highest count "
               "kept)\n";
    out << "inventory: " << GroupDigits(result.keywordsAfter) << " keywords ("
        << GroupDigits(result.added) << " new, " << GroupDigits(result.updated) << " updated)\n";
    return out.str();
}

} // namespace tarvelo
