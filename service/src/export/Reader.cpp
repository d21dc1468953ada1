/*
 * Takes the bytes of an export file and turns them into keyword rows, with a report of what was
 * assumed, skipped or refused. ReadExportFile loads a file and stops early on what is no text
 * table; ParseInventoryFile decodes bytes and hands the text to ParseExportText. That first
 * settles a layout (delimiter, columns, where the data starts) from a recognised header, the
 * user's column numbers or the first two columns, then reads the records in one pass. A problem
 * with one row goes into the report and reading goes on; a problem with the whole file throws
 * CImportError.
 */
#include "service/src/export/Reader.h"

#include "service/src/export/Cells.h"
#include "service/src/export/Counts.h"
#include "service/src/export/Decoding.h"
#include "service/src/export/Header.h"
#include "service/src/export/MetricCells.h"
#include "service/src/export/Progress.h"
#include "service/src/export/Records.h"
#include "service/src/text/KeywordCheck.h"
#include "service/src/text/LanguageGuess.h"
#include "service/src/text/Text.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace tarvelo {
namespace {

std::string Quote(const std::string& s) {
    return "\"" + (s.size() > 40 ? s.substr(0, 40) + "..." : s) + "\"";
}

// What a file that starts so is, when it is a known kind of file that is no keyword export, or
// nullptr. Spreadsheets are zip archives of XML (.xlsx, .ods) or OLE compound files (.xls),
// told by their content, since a file's name may say anything.
const char* OtherKindOfFile(const std::string& start) {
    // Here rfind with position 0 is a plain starts-with test: it looks at the front and does not
    // search the rest.
    if (start.rfind("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 0) == 0)
        return "is a spreadsheet workbook: save it as CSV and import that";
    if (start.rfind("PK\x03\x04", 0) != 0 && start.rfind("PK\x05\x06", 0) != 0)
        return nullptr;
    // The names of the first entries: an .xlsx keeps its sheets under xl/, an .ods names its
    // type in its first entry.
    if (start.find("xl/") != std::string::npos ||
        start.find("opendocument.spreadsheet") != std::string::npos)
        return "is a spreadsheet workbook: save it as CSV and import that";
    return "is a zip archive: unpack it and import the CSV files in it";
}

// True when the bytes hold no text: nothing, or only a byte order mark and white space.
bool HoldsNoText(const std::string& bytes) {
    std::size_t start = 0;
    for (const char* mark : {"\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"})
        if (bytes.rfind(mark, 0) == 0) {
            start = std::char_traits<char>::length(mark);
            break;
        }
    // Of the three marks only the UTF-16 ones are two bytes long. In UTF-16 a space or line end
    // carries a NUL as its other byte, so NUL then counts as white space.
    const bool utf16 = start == 2;
    return std::all_of(
        bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end(), [&](char ch) {
            return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || (utf16 && ch == '\0');
        });
}

} // namespace

// Reads a file in blocks and refuses early what cannot be a keyword export: binary data (a
// NUL byte in a file that is not UTF-16) and a line without an end within kMaxLineBytes
// (UTF-16: twice that). So /dev/zero or a huge single line never fill the memory.
std::string ReadExportFile(const std::string& path) {
    const std::filesystem::path file = std::filesystem::u8path(path);
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw CImportError("cannot read " + path);
    std::string bytes;
    std::error_code error;
    // Reserving saves regrowing the string. A device or pipe has no size to ask for, so it is left
    // to grow block by block.
    if (std::filesystem::is_regular_file(file, error))
        bytes.reserve(static_cast<std::size_t>(std::filesystem::file_size(file, error)));
    std::vector<char> block(1 << 16);
    bool utf16 = false;
    std::size_t lineStart = 0; // where the current line began
    std::int64_t line = 1;
    bool afterCr = false;
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        // The last read usually comes up short and fails the stream, yet its bytes are in the
        // block; gcount tells how many, and they are handled before the loop ends.
        const std::size_t n = static_cast<std::size_t>(in.gcount());
        const std::size_t at = bytes.size();
        bytes.append(block.data(), n);
        if (at == 0) {
            // This has to come before the NUL check below: a workbook or zip archive would
            // otherwise be reported as binary data, without the advice on what to do with it.
            if (const char* kind = OtherKindOfFile(bytes))
                throw CImportError(path + " " + kind);
            utf16 = IsUtf16(bytes);
        }
        for (std::size_t i = at; i < bytes.size(); afterCr = bytes[i++] == '\r') {
            const char ch = bytes[i];
            if (ch == '\n' || ch == '\r') {
                // A CR LF pair is one line end: in "a\r\nb" the line goes from 1 to 2 at the CR,
                // and the LF adds nothing. afterCr outlives the block, so a pair split between two
                // blocks is still counted once.
                line += !(ch == '\n' && afterCr);
                lineStart = i + 1;
            } else if (ch == '\0' && !utf16) {
                throw CImportError("binary data (a NUL byte on line " + std::to_string(line) +
                                   "), not a keyword export");
            }
        }
        // Looks at the line still open after each block, so a line without an end can take the
        // memory past the limit by no more than one block of 64 KB.
        if (bytes.size() - lineStart > (utf16 ? 2 : 1) * kMaxLineBytes)
            throw CImportError("line " + std::to_string(line) + " runs past " +
                               std::to_string(kMaxLineBytes >> 10) +
                               " KB without a line end, not a keyword export");
    }
    // The loop also ends at the normal end of the file; bad() singles out a real read error, so
    // that a partly read file is not taken for a whole one.
    if (in.bad())
        throw CImportError("cannot read " + path);
    if (HoldsNoText(bytes))
        throw CImportError(path + " is empty");
    return bytes;
}

namespace {

// The order is the preference: the searches below try these in turn and, where several would do
// equally well, keep the first.
constexpr char kDelimiters[] = {'\t', ',', ';'};

// The header row: the first record, among the first 30, that names a keyword and a count
// column, with the delimiter that finds it earliest (tab, then comma, then semicolon).
struct SLayout {
    SHeader header;
    // 0 means that no delimiter has been settled yet; the functions below test for it.
    char delimiter = 0;
    // The byte offset of the first data record and, below, its line number. The two must be set
    // together, or the lines given in the report would be off. Their defaults make the whole text
    // data.
    std::size_t dataStart = 0;
    std::int64_t dataLine = 1;
};

SLayout FindHeader(const std::string& text) {
    SLayout best;
    for (const char candidate : kDelimiters) {
        CRecordReader reader(text, candidate);
        SRecord record;
        for (int n = 0; n < 30 && reader.Next(record); ++n) {
            SHeader header;
            if (MatchHeader(record, header)) {
                if (!best.header.found || header.line < best.header.line) {
                    best.header = header;
                    best.delimiter = candidate;
                    best.dataStart = reader.Position();
                    best.dataLine = reader.Line();
                }
                break;
            }
        }
    }
    return best;
}

// No header row: a first row of a text and a number, in the first two columns.
void AssumeFirstColumns(const std::string& text, SLayout& layout, SFileReport& report) {
    for (const char candidate : kDelimiters) {
        CRecordReader reader(text, candidate);
        SRecord record;
        while (reader.Next(record) && record.IsBlank()) {
        }
        // For "shoes,1200" tab gives a single field and is passed over, while comma gives two, the
        // second a count. The test refuses just Invalid, so a first row with a range or a no-data
        // mark is accepted as well.
        if (record.fields.size() >= 2 &&
            ParseCount(record.fields[1]).kind != ECountKind::Invalid &&
            !TrimCell(record.fields[0]).empty()) {
            layout.delimiter = candidate;
            break;
        }
    }
    if (!layout.delimiter)
        throw CImportError("no header row with a keyword and a count column in the first 30 "
                           "lines, and no keyword,count rows (keyword column names: " +
                           EnglishKeywordNames() +
                           ", and their translations; count column names: Avg. monthly "
                           "searches, Search Volume, Volume, Impressions, Count, Clicks, ...); "
                           "name the columns with --keyword-column N --count-column M");
    // dataStart is left at 0, so the row that was tested is itself imported.
    layout.header.keywordColumn = 0;
    layout.header.countColumn = 1;
    report.format = PlainFormatName(layout.delimiter);
    report.assumed["no header row: keyword in column 1, count in column 2"]++;
}

// The first record that is not blank, and where the one after it begins.
bool FirstRecord(const std::string& text, char delimiter, SRecord& record, std::size_t& next,
                 std::int64_t& nextLine) {
    CRecordReader reader(text, delimiter);
    while (reader.Next(record))
        if (!record.IsBlank()) {
            next = reader.Position();
            nextLine = reader.Line();
            return true;
        }
    return false;
}

// --keyword-column and --count-column: the columns the user names. A header row that is
// recognised is skipped as one; so is a first row whose count cell is no number.
void UseGivenColumns(const std::string& text, const SImportOptions& options, SLayout& layout,
                     SFileReport& report) {
    if (!options.keywordColumn || !options.countColumn)
        throw CImportError("--keyword-column and --count-column go together: give both");
    const std::size_t keyword = *options.keywordColumn, count = *options.countColumn;
    // The options count from 1, so 0 is refused here; otherwise the subtraction of 1 further down
    // would wrap around to a huge index.
    if (keyword == 0 || count == 0 || keyword == count)
        throw CImportError("--keyword-column and --count-column are two different columns, "
                           "counted from 1");
    const std::size_t need = std::max(keyword, count);
    SRecord record;
    std::size_t next = 0, widest = 0;
    std::int64_t nextLine = 1;
    if (!layout.delimiter) {
        // The delimiter that gives the first row enough columns, tab first.
        for (const char candidate : kDelimiters)
            if (FirstRecord(text, candidate, record, next, nextLine)) {
                // Kept for the error message below: the most columns that any delimiter tried
                // gives the first row.
                widest = std::max(widest, record.fields.size());
                if (record.fields.size() >= need) {
                    layout.delimiter = candidate;
                    break;
                }
            }
    } else {
        // A recognised header has already fixed the delimiter, so its own width is the measure.
        // Clearing the delimiter sends a header that is too narrow to the same error as a file
        // that no delimiter splits widely enough.
        widest = layout.header.kinds.size();
        if (widest < need)
            layout.delimiter = 0;
    }
    if (!layout.delimiter)
        throw CImportError("--" + std::string(keyword == need ? "keyword" : "count") +
                           "-column " + std::to_string(need) + " is past the file's last column: "
                           "it has " + std::to_string(widest) + " column" +
                           (widest == 1 ? "" : "s"));
    if (!layout.header.found) {
        FirstRecord(text, layout.delimiter, record, next, nextLine);
        // The cell exists, since the delimiter was chosen for giving this row at least need
        // fields. With count column 2, "shoes,120" is data and dataStart stays 0; a row with a
        // word in that cell becomes the header, and the data starts after it.
        const std::string cell = TrimCell(record.fields[count - 1]);
        if (ParseCount(cell).kind == ECountKind::Invalid) {
            DescribeColumns(record, layout.header);
            layout.header.found = true;
            layout.header.line = record.line;
            layout.dataStart = next;
            layout.dataLine = nextLine;
        }
    }
    SHeader& header = layout.header;
    header.keywordColumn = keyword - 1;
    header.countColumn = count - 1;
    // The user has chosen the count column, so ReportHeader should not go on to list the others as
    // passed over.
    header.otherCounts.clear();
    const auto name = [&](std::size_t column) {
        // Falls back to the number when there is no header or its cell is empty: index 2 gives
        // "column 3".
        return header.found && column < header.written.size() && !header.written[column].empty()
                   ? header.written[column]
                   : "column " + std::to_string(column + 1);
    };
    header.keywordName = name(keyword - 1);
    header.countName = name(count - 1);
    report.assumed["keyword in column " + std::to_string(keyword) + ", count in column " +
                   std::to_string(count) + " (--keyword-column, --count-column)"]++;
}

// The header row found (or the columns given), in the report.
void ReportHeader(const SLayout& layout, SFileReport& report) {
    const SHeader& best = layout.header;
    report.headerLine = best.line;
    report.keywordColumn = best.keywordName;
    report.countColumn = best.countName;
    report.format = FormatName(best, layout.delimiter);
    if (!best.otherCounts.empty()) {
        std::string others;
        for (const std::string& name : best.otherCounts)
            others += (others.empty() ? "" : ", ") + Quote(name);
        report.assumed["counts from " + Quote(best.countName) + ", not from " + others]++;
    }
    if (best.line > 1)
        report.assumed[std::to_string(best.line - 1) +
                       " line(s) before the header row skipped as titles"]++;
}


} // namespace

// Splits at line feeds alone, so a CR before one stays on its line. "a\nb\n" gives "a" and "b" and
// no empty third line, as start has then reached the end.
std::vector<std::string> FirstLines(const std::string& text, std::size_t count) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (lines.size() < count && start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Expects decoded text and report.path already set, since the file name is used for the source and
// the path for the progress label. Rows are appended to the caller's vector, and those added
// before an exception stay in it.
void ParseExportText(const std::string& text, const SImportOptions& options,
                     std::vector<SImportRow>& rows, SFileReport& report, CProgress* progress) {
    // Runs even when the user gives the columns: it still supplies the delimiter and the place
    // where the data starts.
    SLayout layout = FindHeader(text);
    const bool given = options.keywordColumn || options.countColumn;
    if (given)
        UseGivenColumns(text, options, layout, report);
    // Must follow UseGivenColumns, which may mark the first row as a header and sets the column
    // names reported here.
    if (layout.header.found)
        ReportHeader(layout, report);
    else if (!given)
        AssumeFirstColumns(text, layout, report);
    else
        report.format = PlainFormatName(layout.delimiter);
    // A delimiter is certain by now, because the paths that find none have thrown.
    report.delimiter = DelimiterName(layout.delimiter);
    const SHeader& best = layout.header;
    // The title lines: those before the header row, at most 10.
    const std::size_t titles =
        best.found ? static_cast<std::size_t>(std::min<std::int64_t>(best.line - 1, 10)) : 0;
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is
    // taken as the name.
    const SExportSource source = SourceFromExport(
        report.path.substr(report.path.find_last_of("/\\") + 1), FirstLines(text, titles));
    report.location = source.location;
    report.database = source.database;
    // Built once the keyword and count columns are final, because its constructor sorts the other
    // columns by them.
    CMetricColumns metrics(best);
    report.columns = metrics.Names();
    if (!metrics.Trend().empty())
        report.assumed[Quote(metrics.Trend()) + " not kept: its values are shares of the "
                       "busiest month, with no months named"]++;

    CRecordReader reader(text, layout.delimiter, layout.dataStart, layout.dataLine);
    SRecord record;
    // Each label is made once, from the first cell of its sort, and then reused as the key; a
    // label with each row's own example would split one note into many.
    std::string rangeLabel, noDataLabel; // with the first example seen
    // An index from 0, unlike need in UseGivenColumns: with columns 0 and 1 it is 1, and a row of
    // one field is refused.
    const std::size_t need = std::max(best.keywordColumn, best.countColumn);
    for (;;) {
        if (!reader.Next(record)) {
            if (!reader.Error().empty())
                throw CImportError(reader.Error() + "; nothing was imported");
            break;
        }
        // 0x3FFF is 16383, so progress is shown once in 16384 rows read, beginning with the first.
        if (progress && (report.rowsRead & 0x3FFF) == 0)
            progress->Show("reading " + report.path, reader.Position(), text.size());
        if (record.IsBlank())
            continue;
        // Blank records are not counted. Each row counted here ends in exactly one of accepted,
        // refused or noData.
        ++report.rowsRead;
        if (record.fields.size() <= need) {
            report.refused.push_back({record.line, "the row has no count column"});
            continue;
        }
        const std::string raw = FromSpreadsheetSafe(TrimCell(record.fields[best.keywordColumn]));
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
            // Inside the switch, continue moves on to the next record, while break goes on to
            // store the row.
            continue;
        case ECountKind::NoData:
            if (!options.missingAs) {
                report.noData.push_back(record.line);
                continue;
            }
            value = *options.missingAs;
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
            // Tested before rounded, so that a count which is both adds to one note and not to
            // two.
            if (count.abbreviated)
                report.assumed["abbreviated counts expanded (\"1.5K\" -> 1500)"]++;
            else if (count.rounded)
                report.assumed["fractional counts rounded to whole numbers"]++;
            break;
        }
        // Read comes last, so the cells of refused rows add nothing to the report's notes. The
        // pointer is null when the file has no further columns.
        rows.push_back(
            {key, value, record.line, metrics.Any() ? metrics.Read(record, report) : nullptr, 0});
        ++report.accepted;
    }
}

// For bytes already in memory: it does not go through ReadExportFile, so that function's checks
// for other kinds of file, NUL bytes and overlong lines are not made here.
void ParseInventoryFile(const std::string& bytes, const SImportOptions& options,
                        std::vector<SImportRow>& rows, SFileReport& report) {
    const std::string text = DecodeText(bytes, report);
    ParseExportText(text, options, rows, report, nullptr);
}

} // namespace tarvelo
