// libFuzzer target: any bytes as a keyword export. The reader either refuses the file with a
// reason or returns rows and a report that agree with each other; it never crashes, and every
// row it returns is one the inventory can store and the page can carry.
#include "FuzzCheck.h"

#include "service/src/export/Reader.h"
#include "service/src/text/Text.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using namespace tarvelo;
using tarvelo::fuzz::Require;

namespace {

// Parses the same bytes up to three times under different options, checks each accepted result by
// itself, then compares the first two with each other. Read turns a CImportError into a flag,
// while any other exception escapes and ends the run as a finding. Input refused under the default
// options goes no further, so the pass with named columns sees only files that were accepted
// without them.
struct SRead {
    bool refused = false;
    std::vector<SImportRow> rows;
    SFileReport report;
};

SRead Read(const std::string& bytes, const SImportOptions& options) {
    SRead read;
    try {
        ParseInventoryFile(bytes, options, read.rows, read.report);
    } catch (const CImportError& error) {
        Require(*error.what() != '\0', "a refusal says why");
        read.refused = true;
    }
    return read;
}

bool HasControlOrAngle(const std::string& keyword) {
    for (const char ch : keyword) {
        // Where char is signed, a UTF-8 byte such as 0xD1 would be -47 and pass for a control byte
        // below 0x20.
        const unsigned char b = ch;
        if (b < 0x20 || b == 0x7F || b == '<' || b == '>')
            return true;
    }
    return false;
}

// Call this only for a read that was not refused: after an exception the rows and the report need
// not agree.
void CheckRows(const SRead& read) {
    const SFileReport& report = read.report;
    Require(!report.format.empty() && !report.encoding.empty(), "the report names the format");
    Require(report.delimiter == "tab" || report.delimiter == "comma" ||
                report.delimiter == "semicolon",
            "the delimiter is tab, comma or semicolon");
    Require(report.accepted == static_cast<std::int64_t>(read.rows.size()),
            "accepted counts the rows returned");
    // For example, 10 rows read may be 7 accepted, 1 refused and 2 without data.
    Require(report.rowsRead == report.accepted + static_cast<std::int64_t>(report.refused.size()) +
                                   static_cast<std::int64_t>(report.noData.size()),
            "every row read is accepted, refused or skipped for no data");
    std::int64_t lastLine = report.headerLine;
    for (const SImportRow& row : read.rows) {
        // The limit is in bytes, so a keyword of two-byte Cyrillic letters reaches it at 100
        // letters.
        Require(!row.keyword.empty() && row.keyword.size() <= kMaxKeywordBytes,
                "a keyword has 1 to 200 bytes");
        Require(IsValidUtf8(row.keyword), "a keyword is valid UTF-8");
        Require(KeywordKey(row.keyword) == row.keyword, "a keyword is in its key form");
        Require(!HasControlOrAngle(row.keyword), "a keyword has no control byte, < or >");
        Require(row.count >= 0, "a count is not negative");
        Require(row.line > lastLine, "rows come in line order, after the header row");
        lastLine = row.line;
        // This holds for the file as a whole: one row without metrics breaks it if the report
        // lists further columns.
        Require((row.metrics != nullptr) == !report.columns.empty(),
                "a row has metrics exactly when its file carries further columns");
        // An absent value passes. The finite test is what catches infinity, which is not negative.
        if (row.metrics)
            for (const std::optional<double>& value :
                 {row.metrics->cpc, row.metrics->competitionIndex, row.metrics->difficulty,
                  row.metrics->ctr, row.metrics->position})
                Require(!value || (std::isfinite(*value) && *value >= 0),
                        "a further column's number is finite and not negative");
    }
    for (const SLineNote& note : report.refused)
        Require(note.line > report.headerLine && !note.reason.empty(),
                "a refused row has its line and a reason");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The explicit size keeps NUL bytes inside the input from cutting it short.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    SImportOptions skip;
    const SRead skipped = Read(bytes, skip);
    // --missing-as changes only what becomes of the rows without data: they are taken in.
    SImportOptions take;
    take.missingAs = 7;
    const SRead taken = Read(bytes, take);
    Require(skipped.refused == taken.refused, "--missing-as does not change a refusal");
    if (skipped.refused)
        return 0;
    CheckRows(skipped);
    CheckRows(taken);
    Require(taken.report.noData.empty(), "--missing-as leaves no row without data");
    // The columns the user names: refused with a reason or read as rows that agree.
    SImportOptions given;
    given.keywordColumn = 2;
    given.countColumn = 1;
    const SRead named = Read(bytes, given);
    // Naming columns may turn an accepted file into a refused one, so this outcome is not compared
    // with the earlier reads.
    if (!named.refused)
        CheckRows(named);
    // With 5 rows accepted and 2 without data in the first read, the second must accept 7.
    Require(taken.report.accepted ==
                skipped.report.accepted + static_cast<std::int64_t>(skipped.report.noData.size()),
            "--missing-as takes in exactly the rows without data");
    return 0;
}
