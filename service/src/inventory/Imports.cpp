/*
 * Lists the imports an inventory has recorded and takes one back by recomputing what the remaining
 * ones say. Both paths read the records through ReadImports and follow one rule: the import with
 * the highest id that holds a keyword gives its count. Taking one back runs as a single
 * CInventory::Write transaction, in which StageForgotten sorts the affected keywords into temp
 * tables and deletes the import's records, and Forget then has the keyword table merged or rebuilt
 * from them. The steps share those temp tables by name, so their order matters.
 */
#include "service/src/inventory/Imports.h"

#include "service/src/export/Progress.h"
#include "service/src/export/Reader.h"
#include "service/src/inventory/Import.h"
#include "service/src/inventory/Inventory.h"
#include "service/src/inventory/KeywordGate.h"
#include "service/src/inventory/Merge.h"
#include "service/src/inventory/Sources.h"

#include <chrono>
#include <map>
#include <optional>

namespace tarvelo {
namespace {

// Column 1, the import_id, is passed over here: ReadImports uses it to find the record the file
// belongs to.
SImportedFile ReadFile(const CStatement& row) {
    SImportedFile file;
    file.id = row.Int(0);
    file.name = row.Text(2);
    file.format = row.Text(3);
    file.rows = row.Int(4);
    file.location = row.Text(5);
    file.language = row.Text(6);
    file.database = row.Text(7);
    file.currency = row.Text(8);
    return file;
}

// Every import (or only the one of that id) with its files, newest first; their counts as
// they were stored.
std::vector<SImportRecord> ReadImports(sqlite3* db, std::optional<std::int64_t> only) {
    std::vector<SImportRecord> imports;
    // For Forget, the empty list means the id is reported as not found.
    if (!KeepsSources(db))
        return imports;
    CStatement read(db, "SELECT id, imported_at, note, added, updated, before FROM main.import"
                        " WHERE ?1 IS NULL OR id = ?1 ORDER BY id DESC");
    // Left unbound, ?1 is NULL and the WHERE clause lets every row through.
    if (only)
        read.Bind(1, *only);
    std::map<std::int64_t, std::size_t> at;
    while (read.Step()) {
        SImportRecord record;
        record.id = read.Int(0);
        record.importedAt = read.Text(1);
        record.note = read.Text(2);
        record.added = read.Int(3);
        record.updated = read.Int(4);
        record.before = read.Int(5) != 0;
        // Files are matched by position, because a pointer into the vector would dangle once it
        // grows. The size before push_back is the index the record is about to get.
        at[record.id] = imports.size();
        imports.push_back(std::move(record));
    }
    CStatement files(db, "SELECT id, import_id, name, format, rows, location, language, database,"
                         " currency FROM main.import_file WHERE ?1 IS NULL OR import_id = ?1"
                         " ORDER BY id");
    if (only)
        files.Bind(1, *only);
    while (files.Step()) {
        const auto found = at.find(files.Int(1));
        if (found != at.end())
            imports[found->second].files.push_back(ReadFile(files));
    }
    return imports;
}

// For queries that yield exactly one row, as a bare count(*) does, so the result of Step is not
// looked at.
std::int64_t CountOf(sqlite3* db, const char* sql) {
    CStatement count(db, sql);
    count.Step();
    return count.Int(0);
}

// The keywords that only the forgotten import's files held now leave (temp.leaving); those
// whose newest import it was get the count of the newest remaining one (temp.staged). Returns
// how many keywords change.
std::int64_t StageForgotten(CInventory& inventory, std::int64_t importId, SForgetResult& result) {
    sqlite3* db = inventory.Handle();
    inventory.Exec("CREATE TEMP TABLE touched(keyword TEXT PRIMARY KEY) WITHOUT ROWID;"
                   "CREATE TEMP TABLE leaving(keyword TEXT PRIMARY KEY) WITHOUT ROWID;"
                   "CREATE TEMP TABLE staged(keyword TEXT PRIMARY KEY, count INTEGER NOT NULL)"
                   " WITHOUT ROWID");
    {
        // Only a keyword whose count the import gives now changes.
        CStatement touched(db, "INSERT OR IGNORE INTO temp.touched(keyword) SELECT s.keyword"
                               " FROM main.import_file AS f JOIN main.keyword_source AS s"
                               " ON s.file_id = f.id WHERE f.import_id = ?1 AND NOT EXISTS"
                               " (SELECT 1 FROM main.keyword_source AS o JOIN main.import_file"
                               " AS g ON g.id = o.file_id WHERE o.keyword = s.keyword"
                               " AND g.import_id > ?1)");
        // Say imports 1, 2 and 3 gave a keyword 50, 80 and 70. Forgetting 2 leaves it untouched,
        // since 3 is later; forgetting 3 touches it. OR IGNORE keeps a keyword once when several
        // files of the import hold it.
        touched.Bind(1, importId);
        touched.Step();
        // Must follow the filling of touched, which reads these rows, and precede the deletion
        // from import_file, through which they are found.
        CStatement forget(db, "DELETE FROM main.keyword_source WHERE file_id IN"
                              " (SELECT id FROM main.import_file WHERE import_id = ?1)");
        forget.Bind(1, importId);
        forget.Step();
        CStatement files(db, "DELETE FROM main.import_file WHERE import_id = ?1");
        files.Bind(1, importId);
        files.Step();
        CStatement import(db, "DELETE FROM main.import WHERE id = ?1");
        import.Bind(1, importId);
        import.Step();
    }
    // With the import's own rows gone, keyword_source holds only what remains, so each touched
    // keyword goes to exactly one of the two tables. If import 2 has it in two files with 80 and
    // 60 and import 1 gave 90, the staged count is 80: the newest import wins first, then the
    // highest count within it.
    inventory.Exec("INSERT INTO temp.leaving(keyword) SELECT keyword FROM temp.touched AS t"
                   " WHERE NOT EXISTS (SELECT 1 FROM main.keyword_source AS s"
                   " WHERE s.keyword = t.keyword);"
                   "INSERT INTO temp.staged(keyword, count) SELECT t.keyword,"
                   " (SELECT s.count FROM main.keyword_source AS s JOIN main.import_file AS f"
                   " ON f.id = s.file_id WHERE s.keyword = t.keyword"
                   " ORDER BY f.import_id DESC, s.count DESC LIMIT 1)"
                   " FROM temp.touched AS t WHERE EXISTS (SELECT 1 FROM main.keyword_source AS s"
                   " WHERE s.keyword = t.keyword)");
    // Restored includes keywords whose earlier count equals the present one, while the returned
    // number leaves them out. With 3 leaving and 5 staged, 2 of them at the same count, restored
    // is 5 and the result 6.
    result.removed = CountOf(db, "SELECT count(*) FROM temp.leaving");
    result.restored = CountOf(db, "SELECT count(*) FROM temp.staged");
    return result.removed + CountOf(db, "SELECT count(*) FROM temp.staged AS s JOIN main.keyword"
                                        " AS k ON k.keyword = s.keyword WHERE k.count <> s.count");
}

// Within the transaction: the import and its sources go, and the inventory becomes what its
// remaining sources say, as an import of them would make it.
void Forget(CInventory& inventory, std::int64_t importId, SForgetResult& result,
            CProgress& progress) {
    sqlite3* db = inventory.Handle();
    std::vector<SImportRecord> found = ReadImports(db, importId);
    if (found.empty())
        throw CImportError("there is no import " + std::to_string(importId) +
                           " (see `tarvelo-suggest imports`)");
    // Taken before StageForgotten deletes the rows it was read from.
    result.forgotten = std::move(found.front());
    SImportResult stored;
    stored.keywordsBefore = CountOf(db, "SELECT count(*) FROM main.keyword");
    const std::int64_t changed = StageForgotten(inventory, importId, result);
    // From a quarter of the keywords on, the inventory is rebuilt: of 1000, 250 changes rebuild
    // and 249 merge. A differing word signature forces a rebuild however few change.
    const bool rebuild = changed * 4 >= stored.keywordsBefore ||
                         inventory.Variants().Signature() != inventory.StoredWordSignature();
    CKeywordGate gate(inventory, stored, LogTime());
    if (!rebuild) {
        // A merge starts from the table as it stands, so the leaving keywords are deleted first
        // and the starting count is lowered with them.
        RemoveLeaving(inventory, progress);
        stored.keywordsBefore -= result.removed;
    }
    // In a rebuild the leaving keywords are still in main.keyword, and this query is what keeps
    // them out.
    StoreStaged(inventory,
                "(SELECT keyword, count FROM main.keyword AS k WHERE NOT EXISTS"
                " (SELECT 1 FROM temp.leaving AS l WHERE l.keyword = k.keyword))",
                gate, rebuild ? EStoring::Rebuild : EStoring::Merge, changed, stored, progress);
    // Only now, since the query handed to StoreStaged reads temp.leaving.
    inventory.Exec("DROP TABLE temp.touched; DROP TABLE temp.leaving; DROP TABLE temp.staged");
    result.keywordsAfter = stored.keywordsAfter;
}

} // namespace

std::vector<SImportRecord> ListImports(CInventory& inventory) {
    sqlite3* db = inventory.Handle();
    std::vector<SImportRecord> imports = ReadImports(db, std::nullopt);
    if (imports.empty())
        return imports;
    // Each keyword's count is its newest import's.
    CStatement giving(db, "SELECT newest, count(*) FROM (SELECT max(f.import_id) AS newest"
                          " FROM main.keyword_source AS s JOIN main.import_file AS f"
                          " ON f.id = s.file_id GROUP BY s.keyword) GROUP BY newest");
    // An import whose keywords all have later sources gets no row from the query; the lookup below
    // then yields 0 for it.
    std::map<std::int64_t, std::int64_t> keywords;
    while (giving.Step())
        keywords[giving.Int(0)] = giving.Int(1);
    for (SImportRecord& record : imports)
        record.keywords = keywords[record.id];
    return imports;
}

SForgetResult ForgetImport(const std::string& dbPath, std::int64_t importId, CProgress& progress) {
    const auto started = std::chrono::steady_clock::now();
    RefuseDirectory(dbPath);
    // Checked before opening, because a read-write open would create a missing file and turn an
    // empty one into an inventory.
    std::int64_t size = 0;
    if (!FileSize(dbPath, size) || size == 0)
        throw CImportError("there is no import " + std::to_string(importId) +
                           " (see `tarvelo-suggest imports`)");
    SForgetResult result;
    SFileIdentity written;
    try {
        CInventory inventory(dbPath, CInventory::EMode::ReadWrite);
        // Has to come before the transaction: SQLite refuses to change temp_store inside one, and
        // changing it drops existing temp tables.
        inventory.Exec("PRAGMA temp_store=MEMORY");
        // A negative size is in KiB, so this allows 256 MiB of page cache.
        inventory.Exec("PRAGMA cache_size=-262144");
        // An exception from Forget, such as for an unknown id, rolls everything back, temp tables
        // included.
        inventory.Write([&] {
            Forget(inventory, importId, result, progress);
            progress.Show("committing", 0, 1);
        });
        // Kept outside the block because the connection closes at its end, before the path is
        // checked.
        written = inventory.Identity();
    } catch (...) {
        progress.Done();
        throw;
    }
    progress.Done();
    // The transaction has committed by now, so a throw here reports a replaced file and undoes
    // nothing.
    CheckStillInPlace(dbPath, written,
                      " was replaced or removed while an import was taken back: the file that "
                      "stood there before lost it, not the one there now");
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return result;
}

} // namespace tarvelo
