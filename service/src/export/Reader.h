#pragma once

// Reading keyword exports: Google Keyword Planner downloads, Semrush, Ahrefs and Search
// Console exports, and plain CSV/TSV files with a keyword and a count column. The format is
// recognised by content (byte order mark, delimiter, the header row found by its column
// names), never by file name. Reading needs no inventory: bytes in, rows and a report out.

#include "service/src/export/Metrics.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarvelo {

class CProgress;

// A file that cannot be imported at all (unreadable, no header row, bad encoding).
class CImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SImportRow {
    std::string keyword; // KeywordKey form
    std::int64_t count = 0;
    std::int64_t line = 0;
    // The file's further columns for this row; null when the file has none (a plain CSV), so
    // that a large plain import takes no more memory than before.
    std::shared_ptr<const SKeywordMetrics> metrics;
    std::uint32_t file = 0; // its file's index among the import's files
};

struct SLineNote {
    std::int64_t line = 0;
    std::string reason;
};

struct SFileReport {
    std::string path;
    std::string format;          // "Google Keyword Planner", "Semrush", "plain CSV", ...
    std::string encoding;        // "UTF-16LE (byte order mark)", "UTF-8", ...
    std::string delimiter;       // "tab", "comma", "semicolon"
    std::int64_t headerLine = 0; // 0: no header row
    std::string keywordColumn, countColumn;
    std::int64_t rowsRead = 0;   // data rows (blank lines not counted)
    std::int64_t accepted = 0;   // rows that went into the import
    std::int64_t duplicates = 0; // accepted rows whose keyword an earlier row already had
    std::vector<SLineNote> refused;
    std::vector<std::int64_t> noData;            // skipped: rows without a count
    std::map<std::string, std::int64_t> assumed; // what was assumed, and how often
    std::string language; // what its name or title lines say of its language (ISO 639-1), or ""
    // What the export names of where its counts are for: the locations of a Keyword Planner
    // title line ("Germany, Austria"), a Semrush file name's database ("us", "mobile-de").
    std::string location, database;
    std::string currency;             // the currency its CPC column names, or ""
    std::vector<std::string> columns; // the further columns it carries, as their headers say
};

struct SImportOptions {
    // The count a row with no data ("--") gets. Unset: such rows are skipped and reported.
    std::optional<std::int64_t> missingAs;
    // Said in `stats` for these files, for example what their counts mean.
    std::string note;
    // The code page the keywords are served in: the report counts those it cannot write, which
    // the program never shows. Empty: not counted.
    std::string servedCodePage;
    // The languages of the Latin-script keywords (ISO 639-1), as the user gives them: they
    // replace the inventory's. Empty: the inventory's, with those guessed from the keywords.
    std::vector<std::string> languages;
    // The columns that hold the keyword and the count, counted from 1, for a file whose header
    // names neither as any tool does; unset: found by the header row.
    std::optional<std::size_t> keywordColumn, countColumn;
    // The names the files are reported and recorded by, one for each file, when these differ
    // from their paths (an upload's file name); empty: their paths.
    std::vector<std::string> names;
    enum class EProgress { Auto, Always, Never } progress = EProgress::Auto;
};

// Reads one file's bytes into rows; fills the report. Throws CImportError when the file
// cannot be imported at all.
void ParseInventoryFile(const std::string& bytes, const SImportOptions& options,
                        std::vector<SImportRow>& rows, SFileReport& report);

// The bytes of the file at path. Refuses early what cannot be a keyword export (a spreadsheet
// workbook or a zip archive, binary data, a line without an end within 1 MB), so /dev/zero or a
// huge single line never fill the memory; and a file with no text ("is empty").
std::string ReadExportFile(const std::string& path);

// The first count lines of an export's text, where tools write their titles.
std::vector<std::string> FirstLines(const std::string& text, std::size_t count);

// ParseInventoryFile's second half: the file's text, already UTF-8, into rows; progress, when
// given, shows how far the reading got.
void ParseExportText(const std::string& text, const SImportOptions& options,
                     std::vector<SImportRow>& rows, SFileReport& report, CProgress* progress);

} // namespace tarvelo
