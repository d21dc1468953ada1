// Starting over (Imports.h): the inventory emptied in place, a copy of it kept beside it.

#include "service/src/export/Reader.h"
#include "service/src/inventory/Import.h"
#include "service/src/inventory/Imports.h"
#include "service/src/inventory/Inventory.h"
#include "service/src/inventory/Spelling.h"

#include <ctime>
#include <filesystem>

namespace tarvelo {
namespace {

// Every table an import, a conversion or `relations` fills, where the inventory has it.
constexpr const char* kEmptied[] = {
    "keyword",      "import_log",   "refused_keyword", "keyword_source", "import_file", "import",
    "related_word", "related_form", "related_basis",   "related_member", "related_link"};

// Each table is looked for before it is emptied, because a DELETE from a missing table would fail
// and stop the whole run.
void Empty(CInventory& inventory) {
    sqlite3* db = inventory.Handle();
    for (const char* table : kEmptied) {
        // The name is bound here but joined into the DELETE, since SQL takes no parameter for a
        // table name; it comes from the fixed list above. The statement ends with each turn of the
        // loop: SQLite refuses the DROP TABLE below while a SELECT is still being read.
        CStatement exists(db, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?1");
        exists.Bind(1, std::string(table));
        if (exists.Step())
            inventory.Exec(("DELETE FROM main." + std::string(table)).c_str());
    }
    // A contentless index forgets everything at once.
    inventory.Exec("INSERT INTO keyword_fts(keyword_fts) VALUES('delete-all')");
    inventory.Exec("DROP TABLE IF EXISTS main.spelling");
    CreateSpellingTable(db);
}

} // namespace

// Two copies within one second get different names: the first has no number, the next ends in
// "-2". The time is UTC.
std::string StartOverCopyPath(const std::string& dbPath) {
    const std::time_t now = std::time(nullptr);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::gmtime(&now));
    const std::filesystem::path folder = std::filesystem::u8path(dbPath).parent_path();
    for (int n = 1;; ++n) {
        const std::string name = std::string("inventory-before-start-over-") + stamp +
                                 (n > 1 ? "-" + std::to_string(n) : "") + ".db";
        const std::string path = (folder / std::filesystem::u8path(name)).u8string();
        // The name is looked up, not reserved. VACUUM INTO fails on a file that already has
        // content, so a copy is not overwritten.
        if (!FileExists(path))
            return path;
    }
}

SStartOverResult StartOver(const std::string& dbPath) {
    return StartOver(dbPath, StartOverCopyPath(dbPath));
}

SStartOverResult StartOver(const std::string& dbPath, const std::string& copyPath) {
    RefuseDirectory(dbPath);
    std::int64_t size = 0;
    // A missing file and one of zero length both end here, before the inventory is opened.
    if (!FileSize(dbPath, size) || size == 0)
        throw CImportError("no inventory at " + dbPath + ": there is nothing to start over");
    SStartOverResult result;
    SFileIdentity written;
    {
        CInventory inventory(dbPath, CInventory::EMode::ReadWrite);
        {
            // The braces matter: after one Step the count is still active, and SQLite refuses
            // VACUUM while another statement of the connection is.
            CStatement count(inventory.Handle(), "SELECT count(*) FROM main.keyword");
            count.Step();
            result.keywordsBefore = count.Int(0);
        }
        // One consistent copy, whatever readers do meanwhile.
        result.copyPath = copyPath;
        CStatement copy(inventory.Handle(), "VACUUM INTO ?1");
        copy.Bind(1, result.copyPath);
        // A failed copy throws here, before anything is emptied. VACUUM cannot run inside a
        // transaction, so it stays outside Write.
        copy.Step();
        inventory.Write([&] { Empty(inventory); });
        written = inventory.Identity();
    }
    CheckStillInPlace(dbPath, written,
                      " was replaced or removed while it was emptied: the file that stood there "
                      "before was emptied, not the one there now (a copy of it is at " +
                          result.copyPath + ")");
    return result;
}

} // namespace tarvelo
