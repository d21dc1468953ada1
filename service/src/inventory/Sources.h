#pragma once

// Where each keyword came from: every import, its files, and each file's own row for each of
// its keywords with every column the export carried (Metrics.h).
//
//   import(id, imported_at, note, added, updated): one row per import, ids in the order of
//       importing. The row with before = 1 stands for the keywords an inventory held before it
//       kept their sources (its keywords then, with their counts).
//   import_file(id, import_id, name, format, rows, location, language, database, currency):
//       the files of each import, as the report names them.
//   keyword_source(keyword, file_id, count, cpc, ...): one row per keyword and file.
//
// The count a keyword has in the table keyword follows from these: the highest count among the
// files of the newest import that holds it. So an imported keyword replaces the count the
// inventory had, and taking an import back (Imports.h) puts back the counts it replaced.
// Every keyword of the table keyword has at least one source row, and every source row's
// keyword is in it.
//
// An inventory without these tables (made before they existed, or one never imported into)
// simply kept no sources yet: no format change marks them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace tarvelo {

class CInventory;
class CStatement;
struct SFileReport;
struct SImportOptions;
struct SImportRow;

extern const char kSourcesSchema[];

// The name of the before import's one file.
extern const char kHeldBeforeName[];

// Whether the inventory keeps its keywords' sources (it has the table import).
bool KeepsSources(sqlite3* db);

// Within an import's transaction, before its rows are stored: the tables when missing, and for
// an inventory that holds keywords but kept no sources yet, the before import holding each
// keyword of own (main.keyword, or temp.rekeyed: the keys a conversion gives them) with its
// count. Its time is that of the oldest import_log row ("" when there is none).
void StartSources(CInventory& inventory, const std::string& own);

// One import's sources as it stores them: its row and one per file when made, then a row for
// each (keyword, file) the gate admitted.
class CSourceWriter {
public:
    CSourceWriter(CInventory& inventory, const std::vector<SFileReport>& files,
                  const SImportOptions& options, const std::string& when);
    ~CSourceWriter();
    CSourceWriter(const CSourceWriter&) = delete;
    CSourceWriter& operator=(const CSourceWriter&) = delete;

    // One row per keyword and file (ImportFiles keeps one a file).
    void Add(const SImportRow& row);
    // The import's keywords new and updated, once stored.
    void Finish(std::int64_t added, std::int64_t updated);
    std::int64_t ImportId() const { return m_nImportId; }

private:
    sqlite3* m_db;
    std::int64_t m_nImportId = 0;
    std::vector<std::int64_t> m_fileIds; // import_file.id of each file, by its index
    std::unique_ptr<CStatement> m_insert;
};

// After a rebuild took keywords of the inventory's own out of it (into refused_keyword): their
// source rows go too.
void DropSourcesOfMissingKeywords(CInventory& inventory);

} // namespace tarvelo
