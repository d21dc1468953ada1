/*
 * Records which import and which file each keyword came from. StartSources() makes the tables
 * first and, where keywords were already held, gives them an import of their own; CSourceWriter
 * needs those tables and writes the import and its files when constructed, a row per keyword and
 * file in Add(), and the totals in Finish(). The ids SQLite hands out at each insert tie the three
 * levels together. No transaction is opened here, so the caller's has to span the whole sequence.
 */
#include "service/src/inventory/Sources.h"

#include "service/src/export/Reader.h"
#include "service/src/inventory/Inventory.h"
#include "service/src/inventory/Statement.h"

#include <optional>
#include <sqlite3.h>
#include <type_traits>

namespace tarvelo {

// Every statement is IF NOT EXISTS, so it can run on an inventory that has the tables already. The
// metric columns of keyword_source allow NULL, which sets "not reported" apart from a reported 0;
// only the count is required. Its primary key starts with the keyword, so finding the rows of one
// file takes the index on file_id.
const char kSourcesSchema[] =
    "CREATE TABLE IF NOT EXISTS main.import("
    " id INTEGER PRIMARY KEY,"
    " imported_at TEXT NOT NULL,"
    " note TEXT NOT NULL DEFAULT '',"
    " added INTEGER NOT NULL DEFAULT 0,"
    " updated INTEGER NOT NULL DEFAULT 0,"
    " before INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE IF NOT EXISTS main.import_file("
    " id INTEGER PRIMARY KEY,"
    " import_id INTEGER NOT NULL REFERENCES import(id),"
    " name TEXT NOT NULL,"
    " format TEXT NOT NULL DEFAULT '',"
    " rows INTEGER NOT NULL DEFAULT 0,"
    " location TEXT NOT NULL DEFAULT '',"
    " language TEXT NOT NULL DEFAULT '',"
    " database TEXT NOT NULL DEFAULT '',"
    " currency TEXT NOT NULL DEFAULT '');"
    "CREATE TABLE IF NOT EXISTS main.keyword_source("
    " keyword TEXT NOT NULL,"
    " file_id INTEGER NOT NULL,"
    " count INTEGER NOT NULL,"
    " cpc REAL, currency TEXT, competition TEXT, competition_index REAL, difficulty REAL,"
    " intent TEXT, monthly TEXT, clicks INTEGER, impressions INTEGER, ctr REAL, position REAL,"
    " PRIMARY KEY(keyword, file_id)) WITHOUT ROWID;"
    "CREATE INDEX IF NOT EXISTS main.keyword_source_file ON keyword_source(file_id);";

const char kHeldBeforeName[] = "keywords held before their sources were kept";

namespace {

std::int64_t InsertImport(sqlite3* db, const std::string& when, const std::string& note,
                          bool before) {
    CStatement insert(db, "INSERT INTO main.import(imported_at, note, before) VALUES(?1, ?2, ?3)");
    insert.Bind(1, when).Bind(2, note).Bind(3, std::int64_t(before ? 1 : 0));
    insert.Step();
    // The id is that of the connection's latest insert, so it has to be read before anything else
    // is inserted.
    return sqlite3_last_insert_rowid(db);
}

// Text columns: NULL when empty, as the numbers are when unset.
void BindText(CStatement& statement, int index, const std::string& text) {
    if (text.empty())
        statement.BindNull(index);
    else
        statement.Bind(index, text);
}

// An unset value becomes NULL, while a 0 that was reported stays 0. Integers of any width are
// widened to 64 bits, and other types are stored as REAL.
template <typename T>
void BindNumber(CStatement& statement, int index, const std::optional<T>& value) {
    if (!value)
        statement.BindNull(index);
    else if constexpr (std::is_integral_v<T>)
        statement.Bind(index, static_cast<std::int64_t>(*value));
    else
        statement.BindReal(index, *value);
}

// Parameters 4 to 14 follow the column list of the insert that CSourceWriter prepares, and the two
// must change together. All eleven are bound on every call, also for a row without metrics, so
// that no value of the row before carries over in the reused statement.
void BindMetrics(CStatement& insert, const SKeywordMetrics* metrics) {
    static const SKeywordMetrics kNone;
    const SKeywordMetrics& m = metrics ? *metrics : kNone;
    BindNumber(insert, 4, m.cpc);
    BindText(insert, 5, m.currency);
    BindText(insert, 6, m.competition);
    BindNumber(insert, 7, m.competitionIndex);
    BindNumber(insert, 8, m.difficulty);
    BindText(insert, 9, m.intent);
    BindText(insert, 10, m.monthly);
    BindNumber(insert, 11, m.clicks);
    BindNumber(insert, 12, m.impressions);
    BindNumber(insert, 13, m.ctr);
    BindNumber(insert, 14, m.position);
}

} // namespace

bool KeepsSources(sqlite3* db) {
    CStatement table(db, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'import'");
    return table.Step();
}

void StartSources(CInventory& inventory, const std::string& own) {
    sqlite3* db = inventory.Handle();
    // Asked before the schema runs, since that creates the table import and the answer would then
    // be true for every inventory.
    const bool kept = KeepsSources(db);
    inventory.Exec(kSourcesSchema);
    if (kept)
        return;
    {
        // An inventory without keywords needs no before import. A table name cannot be a bound
        // parameter, so own is put into the SQL text and must be a table name the caller chose.
        CStatement any(db, ("SELECT 1 FROM " + own + " LIMIT 1").c_str());
        if (!any.Step())
            return;
    }
    // min() over no rows still yields one row, holding NULL, which coalesce turns into ''. So
    // there is a row to read even when import_log is empty.
    CStatement oldest(db, "SELECT coalesce(min(imported_at), '') FROM import_log");
    oldest.Step();
    const std::int64_t importId = InsertImport(db, oldest.Text(0), "", true);
    CStatement file(db, "INSERT INTO main.import_file(import_id, name, format) VALUES(?1, ?2, '')");
    file.Bind(1, importId).Bind(2, std::string(kHeldBeforeName));
    file.Step();
    CStatement held(db, ("INSERT INTO main.keyword_source(keyword, file_id, count)"
                         " SELECT keyword, ?1, count FROM " +
                         own)
                            .c_str());
    // The latest insert is still the import_file row made just above, so this is its id. Only the
    // keyword and its count are copied, and the metrics stay NULL.
    held.Bind(1, static_cast<std::int64_t>(sqlite3_last_insert_rowid(db)));
    held.Step();
    // The highest file id is that of the file just inserted, so added becomes the number of
    // keywords copied: 500 held keywords give added = 500, and updated keeps its default 0.
    CStatement total(db, "UPDATE main.import SET added = (SELECT count(*) FROM main.keyword_source"
                         " WHERE file_id = (SELECT max(id) FROM main.import_file)) WHERE id = ?1");
    total.Bind(1, importId);
    total.Step();
}

CSourceWriter::CSourceWriter(CInventory& inventory, const std::vector<SFileReport>& files,
                             const SImportOptions& options, const std::string& when)
    : m_db(inventory.Handle()) {
    m_nImportId = InsertImport(m_db, when, options.note, false);
    CStatement file(m_db, "INSERT INTO main.import_file(import_id, name, format, rows, location,"
                          " language, database, currency) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    for (std::size_t i = 0; i < files.size(); ++i) {
        const SFileReport& report = files[i];
        // The caller's names may be fewer than the files; a file past their end goes by its path.
        // With one name for two files, the first gets that name and the second its path.
        const std::string& name = i < options.names.size() ? options.names[i] : report.path;
        file.Bind(1, m_nImportId).Bind(2, name).Bind(3, report.format).Bind(4, report.accepted);
        file.Bind(5, report.location).Bind(6, report.language).Bind(7, report.database);
        file.Bind(8, report.currency);
        file.Step();
        file.Reset();
        // Kept in the order of files, because a row names its file by that index.
        m_fileIds.push_back(sqlite3_last_insert_rowid(m_db));
    }
    // Prepared once and reused for every row. It is a plain INSERT, so a second row for the same
    // keyword and file breaks the primary key instead of replacing the first.
    m_insert = std::make_unique<CStatement>(
        m_db,
        "INSERT INTO main.keyword_source(keyword, file_id, count, cpc, currency,"
        " competition, competition_index, difficulty, intent, monthly, clicks, impressions,"
        " ctr, position) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)");
}

CSourceWriter::~CSourceWriter() = default;

void CSourceWriter::Add(const SImportRow& row) {
    // The index counts from 0 and the message from 1: index 2 in an import of two files is
    // reported as file 3 of 2.
    if (row.file >= m_fileIds.size())
        throw CImportError("a row of file " + std::to_string(row.file + 1) + " of an import of " +
                           std::to_string(m_fileIds.size()) + " files");
    m_insert->Bind(1, row.keyword).Bind(2, m_fileIds[row.file]).Bind(3, row.count);
    BindMetrics(*m_insert, row.metrics.get());
    m_insert->Step();
    m_insert->Reset();
}

// Until this runs the import's row shows the default 0 for both totals, as they are known only
// once the rows are stored.
void CSourceWriter::Finish(std::int64_t added, std::int64_t updated) {
    CStatement update(m_db, "UPDATE main.import SET added = ?1, updated = ?2 WHERE id = ?3");
    update.Bind(1, added).Bind(2, updated).Bind(3, m_nImportId);
    update.Step();
}

// Compares with main.keyword as it stands now, so the keywords must have been taken out before.
// The rows of import and import_file stay, even for a file that loses all its keywords.
void DropSourcesOfMissingKeywords(CInventory& inventory) {
    inventory.Exec("DELETE FROM main.keyword_source WHERE NOT EXISTS (SELECT 1 FROM main.keyword"
                   " AS k WHERE k.keyword = keyword_source.keyword)");
}

} // namespace tarvelo
