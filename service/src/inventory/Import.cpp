#include "service/src/inventory/Import.h"

#include "service/src/export/Decoding.h"
#include "service/src/export/Progress.h"
#include "service/src/inventory/FileMoves.h"
#include "service/src/inventory/Inventory.h"
#include "service/src/inventory/Merge.h"
#include "service/src/text/Text.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <sqlite3.h>
#include <sstream>
#include <unordered_map>

namespace tarvelo {
namespace {

// The import's time for the log; SOURCE_DATE_EPOCH, when set, stands for it, so a packaged
// inventory built from the same sources is the same file.
std::string Now() {
    const char* fixed = std::getenv("SOURCE_DATE_EPOCH");
    const std::time_t now =
        fixed && *fixed ? static_cast<std::time_t>(std::atoll(fixed)) : std::time(nullptr);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", std::gmtime(&now));
    return text;
}

std::string LineList(const std::vector<std::int64_t>& lines) {
    std::string out;
    const std::size_t shown = std::min<std::size_t>(lines.size(), 10);
    for (std::size_t i = 0; i < shown; ++i)
        out += (i ? ", " : "") + std::to_string(lines[i]);
    if (lines.size() > shown)
        out += " and " + std::to_string(lines.size() - shown) + " more";
    return out;
}

} // namespace

void StoreRows(CInventory& inventory, std::vector<SImportRow>& rows, const SImportOptions& options,
               SImportResult& result, CProgress& progress) {
    sqlite3* db = inventory.Handle();
    inventory.Exec("PRAGMA temp_store=MEMORY");
    inventory.Exec("PRAGMA cache_size=-262144");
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
            CStatement before(db, ("SELECT count(*) FROM " + own).c_str());
            before.Step();
            result.keywordsBefore = before.Int(0);
        }
        inventory.Exec("CREATE TEMP TABLE staged(keyword TEXT PRIMARY KEY, count INTEGER NOT NULL)"
                       " WITHOUT ROWID");
        {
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
        const std::int64_t staged = static_cast<std::int64_t>(rows.size());
        rows.clear();
        rows.shrink_to_fit();
        {
            CStatement updated(db, ("SELECT count(*) FROM temp.staged AS s JOIN " + own +
                                    " AS k ON k.keyword = s.keyword")
                                       .c_str());
            updated.Step();
            result.updated = updated.Int(0);
        }
        result.converted = inventory.SchemaVersion() < kSchemaVersion;
        if (result.converted || staged * 4 >= result.keywordsBefore)
            RebuildFromStaged(inventory, own, result, progress);
        else
            MergeStaged(inventory, result, progress);
        inventory.Exec(convert ? "DROP TABLE temp.staged; DROP TABLE temp.rekeyed"
                               : "DROP TABLE temp.staged");
        CStatement log(db, "INSERT INTO import_log(file, format, imported_at, rows, refused,"
                           " skipped, note) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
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
        try {
            inventory.Exec("ROLLBACK");
        } catch (...) {
        }
        throw;
    }
    result.added = result.keywordsAfter - result.keywordsBefore;
    // Committed: the log need not outlive the import, and an empty one can meet any file that
    // is later moved to this path.
    inventory.EmptyLog();
}

SImportResult ImportFiles(const std::string& dbPath, const std::vector<std::string>& files,
                          const SImportOptions& options, std::ostream* progressOut) {
    const auto started = std::chrono::steady_clock::now();
    RefuseDirectory(dbPath);
    SImportResult result;
    CProgress progress(progressOut);

    // 1. Read and check every file; nothing changes if one cannot be imported.
    std::vector<SImportRow> rows;
    std::unordered_map<std::string, std::size_t> seen;
    for (const std::string& path : files) {
        SFileReport report;
        report.path = path;
        const std::size_t first = rows.size();
        try {
            const std::string text = DecodeText(ReadExportFile(path), report);
            ParseExportText(text, options, rows, report, &progress);
        } catch (const CImportError& error) {
            progress.Done();
            throw CImportError(path + ": " + error.what());
        }
        // Duplicates within the import: the highest count wins.
        std::size_t kept = first;
        for (std::size_t i = first; i < rows.size(); ++i) {
            auto [it, inserted] = seen.emplace(rows[i].keyword, kept);
            if (!inserted) {
                ++report.duplicates;
                rows[it->second].count = std::max(rows[it->second].count, rows[i].count);
                continue;
            }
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
    const bool first = !FileSize(dbPath, size) || size == 0;
    const std::string target = first ? BuildingPath(dbPath) : dbPath;
    if (first)
        RemoveDatabaseFiles(target);
    try {
        {
            CInventory inventory(target, CInventory::EMode::ReadWrite);
            StoreRows(inventory, rows, options, result, progress);
        }
        if (first)
            MoveIntoPlace(target, dbPath);
    } catch (...) {
        progress.Done();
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
