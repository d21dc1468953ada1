#pragma once

// Import of keyword inventories: Google Keyword Planner downloads, Semrush, Ahrefs and Search
// Console exports, and plain CSV/TSV files with a keyword and a count column. The format is
// recognised by content (byte order mark, delimiter, the header row found by its column
// names), never by file name. An import is all or nothing: every file is read and checked
// first, then the inventory changes in one transaction.

#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarvelo {

// A file that cannot be imported at all (unreadable, no header row, bad encoding).
class CImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class ECountKind { Number, Range, NoData, Invalid };

struct SCount {
    ECountKind kind = ECountKind::Invalid;
    std::int64_t value = 0;   // the number; for a range, its lower bound
    bool rounded = false;     // had a fraction ("12.5")
    bool abbreviated = false; // had a K, M or B suffix ("1.5K")
};

// Reads one count cell: digits with thousands separators ("1,234", "1.234", "1 234"),
// decimals (rounded), K/M/B suffixes, ranges ("1K – 10K", "100-1,000"; the lower bound), and
// the no-data marks ("", "--", "-", "–", "n/a", "na", "null", "none").
SCount ParseCount(const std::string& cell);

struct SImportRow {
    std::string keyword; // KeywordKey form
    std::int64_t count = 0;
    std::int64_t line = 0;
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
};

struct SImportOptions {
    // The count a row with no data ("--") gets. Unset: such rows are skipped and reported.
    std::optional<std::int64_t> missingAs;
    // Said in `stats` for these files, for example what their counts mean.
    std::string note;
    enum class EProgress { Auto, Always, Never } progress = EProgress::Auto;
};

// Reads one file's bytes into rows; fills the report. Throws CImportError when the file
// cannot be imported at all.
void ParseInventoryFile(const std::string& bytes, const SImportOptions& options,
                        std::vector<SImportRow>& rows, SFileReport& report);

struct SImportResult {
    std::vector<SFileReport> files;
    std::int64_t keywordsBefore = 0, keywordsAfter = 0, added = 0, updated = 0;
    bool converted = false;  // an inventory of an earlier format was converted
    std::int64_t merged = 0; // its keywords that, converted, had one key with another
    double seconds = 0;
};

// Imports the files into the inventory at dbPath (created when missing), all or nothing.
// Duplicates: within one import the highest count wins; an imported keyword replaces the
// count the inventory had. Progress goes to progressOut (a terminal) when given.
SImportResult ImportFiles(const std::string& dbPath, const std::vector<std::string>& files,
                          const SImportOptions& options, std::ostream* progressOut);

// The per-file report for people: what was read, skipped, refused and assumed.
std::string FormatReport(const SImportResult& result);

} // namespace tarvelo
