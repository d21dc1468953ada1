// The copy of an SQLite inventory, table by table, through COPY.

#include "service/src/postgres/PgCopy.h"

#include "service/src/inventory/Inventory.h"
#include "service/src/inventory/InventoryError.h"
#include "service/src/inventory/Statement.h"
#include "service/src/postgres/PgConnection.h"
#include "service/src/postgres/PgInventory.h"
#include "service/src/postgres/PgSchema.h"

#include <cstdio>
#include <sqlite3.h>

namespace tarvelo {
namespace {

// Every table the copy fills: all must be empty before it.
const char* const kFilledTables[] = {"keyword",        "import_log",   "spelling_word",
                                     "related_word",   "related_form", "related_basis",
                                     "related_member", "related_link"};

bool HasTable(sqlite3* db, const char* name) {
    CStatement table(db, "SELECT 1 FROM main.sqlite_schema WHERE type IN ('table', 'view')"
                         " AND name = ?1");
    return table.Bind(1, std::string(name)).Step();
}

// A REAL as text that reads back as the same double.
std::string RealText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// One column of a row for COPY: text as it is, integers and reals as SQLite gives them.
enum class EColumn { Text, Int, Real };

// Copies every row of an SQLite query into a PostgreSQL table, its columns as kinds says.
std::int64_t CopyRows(sqlite3* db, CPgConnection& pg, const char* select, const std::string& copy,
                      const std::vector<EColumn>& kinds) {
    CStatement rows(db, select);
    std::int64_t copied = 0;
    pg.CopyIn(copy, [&](std::string& line) {
        if (!rows.Step())
            return;
        for (std::size_t c = 0; c < kinds.size(); ++c) {
            const int column = static_cast<int>(c);
            line += c > 0 ? "\t" : "";
            switch (kinds[c]) {
            case EColumn::Text:
                AppendCopyField(line, rows.Text(column));
                break;
            case EColumn::Int:
                line += std::to_string(rows.Int(column));
                break;
            case EColumn::Real:
                line += RealText(rows.Real(column));
                break;
            }
        }
        ++copied;
    });
    return copied;
}

// The keywords with their ids, and the words and beginnings the index holds for each.
std::int64_t CopyKeywords(CInventory& inventory, CPgConnection& pg) {
    CStatement rows(inventory.Handle(), "SELECT id, keyword, count FROM keyword ORDER BY id");
    CVariants& variants = inventory.Variants();
    std::int64_t copied = 0;
    pg.CopyIn("COPY keyword(id, keyword, count, words, beginnings) FROM STDIN",
              [&](std::string& line) {
                  if (!rows.Step())
                      return;
                  const std::string keyword = rows.Text(1);
                  const std::vector<std::string> words = PgIndexWords(variants.IndexText(keyword));
                  line += std::to_string(rows.Int(0)) + "\t";
                  AppendCopyField(line, keyword);
                  line += "\t" + std::to_string(rows.Int(2)) + "\t";
                  AppendCopyField(line, PgArray(words));
                  line += "\t";
                  AppendCopyField(line, PgArray(PgBeginnings(words)));
                  ++copied;
              });
    return copied;
}

void RefuseFilled(CPgConnection& pg, const std::string& url) {
    for (const char* table : kFilledTables)
        if (pg.Exec(std::string("SELECT 1 FROM ") + table + " LIMIT 1").Rows() > 0)
            throw CInventoryError(PgShownUrl(url) + " holds an inventory already (its table " +
                                  table +
                                  " has rows): a copy goes only into an empty one; give another "
                                  "database, or empty this one");
}

} // namespace

SPgCopyReport CopyIntoPostgres(const std::string& sqlitePath, const std::string& url) {
    CInventory inventory(sqlitePath, CInventory::EMode::ReadOnly);
    if (inventory.SchemaVersion() < kSchemaVersion)
        throw CInventoryError(sqlitePath + " has inventory format " +
                              std::to_string(inventory.SchemaVersion()) +
                              "; the copy takes format " + std::to_string(kSchemaVersion) +
                              ": import a file into it first (`tarvelo-suggest --db " + sqlitePath +
                              " import FILE`), which converts it, then copy it");
    sqlite3* db = inventory.Handle();
    CPgConnection pg(url);
    EnsurePgSchema(pg);
    SPgCopyReport report;
    // One snapshot of the file, copied in one transaction of the server's.
    inventory.BeginRead();
    try {
        pg.Transaction([&] {
            pg.Exec("LOCK TABLE keyword IN EXCLUSIVE MODE");
            RefuseFilled(pg, url);
            report.tables.emplace_back("keyword", CopyKeywords(inventory, pg));
            report.tables.emplace_back(
                "import_log",
                CopyRows(db, pg,
                         "SELECT id, file, format, imported_at, rows, refused, skipped, note"
                         " FROM import_log ORDER BY id",
                         "COPY import_log(id, file, format, imported_at, rows, refused, skipped,"
                         " note) FROM STDIN",
                         {EColumn::Int, EColumn::Text, EColumn::Text, EColumn::Text, EColumn::Int,
                          EColumn::Int, EColumn::Int, EColumn::Text}));
            pg.Exec("SELECT setval(pg_get_serial_sequence('import_log', 'id'),"
                    " coalesce((SELECT max(id) FROM import_log), 0) + 1, false)");
            if (HasTable(db, "spelling_vocab"))
                report.tables.emplace_back(
                    "spelling_word",
                    CopyRows(db, pg, "SELECT word, langid, rank, k2 FROM spelling_vocab",
                             "COPY spelling_word(word, script, keywords, phonetic) FROM STDIN",
                             {EColumn::Text, EColumn::Int, EColumn::Int, EColumn::Text}));
            const struct {
                const char* table;
                const char* select;
                const char* copy;
                std::vector<EColumn> kinds;
            } related[] = {
                {"related_word",
                 "SELECT unit, related, score FROM related_word",
                 "COPY related_word(unit, related, score) FROM STDIN",
                 {EColumn::Text, EColumn::Text, EColumn::Real}},
                {"related_form",
                 "SELECT unit, word, keywords FROM related_form",
                 "COPY related_form(unit, word, keywords) FROM STDIN",
                 {EColumn::Text, EColumn::Text, EColumn::Int}},
                {"related_basis",
                 "SELECT keywords, changed FROM related_basis",
                 "COPY related_basis(keywords, changed) FROM STDIN",
                 {EColumn::Int, EColumn::Int}},
                {"related_member",
                 "SELECT keyword, grp FROM related_member",
                 "COPY related_member(keyword, grp) FROM STDIN",
                 {EColumn::Text, EColumn::Int}},
                {"related_link",
                 "SELECT grp, linked, score FROM related_link",
                 "COPY related_link(grp, linked, score) FROM STDIN",
                 {EColumn::Int, EColumn::Int, EColumn::Real}},
            };
            for (const auto& table : related)
                if (HasTable(db, table.table))
                    report.tables.emplace_back(
                        table.table, CopyRows(db, pg, table.select, table.copy, table.kinds));
            pg.Exec("UPDATE tarvelo_inventory SET languages = $1, signature = $2",
                    {inventory.StoredLanguages(), inventory.StoredWordSignature()});
            pg.Exec("ANALYZE");
        });
        inventory.CommitRead();
    } catch (...) {
        inventory.RollbackRead();
        throw;
    }
    return report;
}

} // namespace tarvelo
