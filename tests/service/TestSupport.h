#pragma once

// Helpers of the service tests: scratch directories, files, small inventories.

#include "service/src/inventory/Import.h"
#include "service/src/inventory/Inventory.h"
#include "service/src/inventory/PrivateName.h"
#include "service/src/inventory/Sources.h"
#include "service/src/inventory/Statement.h"
#include "service/src/text/Text.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tarvelo::test {

// A fresh directory under $TMPDIR, removed at the end of the test.
class CScratch {
public:
    CScratch() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp && *tmp ? tmp : "/tmp") + "/tarvelo-suggest-test-XXXXXX";
        m_strDir = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~CScratch() {
        if (!m_strDir.empty() && m_strDir.find("tarvelo-suggest-test-") != std::string::npos)
            std::system(("rm -rf '" + m_strDir + "'").c_str());
    }
    std::string Path(const std::string& name) const { return m_strDir + "/" + name; }
    std::string Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(Path(name), std::ios::binary) << bytes;
        return Path(name);
    }

private:
    std::string m_strDir;
};

using Rows = std::vector<std::pair<std::string, long long>>;

// An inventory with exactly these keywords (UTF-8) and counts.
// Imports the rows into the inventory at db, through a TSV file of that name in the scratch
// directory, with the languages `import --language` would give; returns db.
inline std::string ImportRows(const CScratch& scratch, const std::string& db, const Rows& rows,
                              const std::string& file, std::vector<std::string> languages = {}) {
    std::string tsv = "Keyword\tCount\n";
    for (const auto& [keyword, count] : rows)
        tsv += keyword + "\t" + std::to_string(count) + "\n";
    SImportOptions options;
    options.progress = SImportOptions::EProgress::Never;
    options.languages = std::move(languages);
    ImportFiles(db, {scratch.Write(file, tsv)}, options, nullptr);
    return db;
}

inline std::string MakeInventory(const CScratch& scratch, const Rows& rows,
                                 const std::string& name = "inventory.db") {
    return ImportRows(scratch, scratch.Path(name), rows, name + ".tsv");
}

// The name the service opens the inventory at path by: another process that is to share its
// locks and its log (a second import, a reader holding a snapshot) opens it by that name too.
inline std::string OpenedName(const std::string& path) {
    SPrivateName name;
    return PrivateNameOf(path, name) ? name.name : path;
}

// Writes a keyword into an inventory with SQLite, past every check an import makes, as a file
// written by other means may hold it: ranked first (its count above every other), indexed by
// its words.
inline void InsertDirectly(const std::string& db, const std::string& keyword, long long count) {
    CInventory inventory(db, CInventory::EMode::ReadWrite);
    CStatement first(inventory.Handle(), "SELECT coalesce(min(id), 0) - 1 FROM keyword");
    first.Step();
    const std::int64_t id = first.Int(0);
    CStatement insert(inventory.Handle(),
                      "INSERT INTO keyword(id, keyword, count) VALUES(?1, ?2, ?3)");
    insert.Bind(1, id).Bind(2, keyword).Bind(3, static_cast<std::int64_t>(count));
    insert.Step();
    CStatement index(inventory.Handle(), "INSERT INTO keyword_fts(rowid, words) VALUES(?1, ?2)");
    index.Bind(1, id).Bind(2, inventory.Variants().IndexText(keyword));
    index.Step();
}

// Every keyword of an inventory with its count, in rank order.
inline std::vector<std::pair<std::string, std::int64_t>> StoredRows(const std::string& db) {
    CInventory inventory(db, CInventory::EMode::ReadOnly);
    CStatement rows(inventory.Handle(), "SELECT keyword, count FROM keyword ORDER BY id");
    std::vector<std::pair<std::string, std::int64_t>> stored;
    while (rows.Step())
        stored.emplace_back(rows.Text(0), rows.Int(1));
    return stored;
}

// What the inventory's sources break of their rule (Sources.h), "" when nothing: every keyword
// has a source row and the count of the highest among the files of the newest import holding
// it, and every source row's keyword is in the inventory.
inline std::string SourcesBroken(const std::string& db) {
    CInventory inventory(db, CInventory::EMode::ReadOnly);
    CStatement check(
        inventory.Handle(),
        "SELECT k.keyword, k.count, (SELECT s.count FROM keyword_source AS s"
        " JOIN import_file AS f ON f.id = s.file_id WHERE s.keyword = k.keyword"
        " ORDER BY f.import_id DESC, s.count DESC LIMIT 1) AS sourced FROM keyword AS k"
        " WHERE sourced IS NULL OR sourced <> k.count LIMIT 1");
    if (check.Step())
        return "\"" + check.Text(0) + "\" has count " + std::to_string(check.Int(1)) +
               (check.IsNull(2) ? ", no source" : ", its sources " + std::to_string(check.Int(2)));
    CStatement stray(inventory.Handle(),
                     "SELECT s.keyword FROM keyword_source AS s WHERE NOT EXISTS"
                     " (SELECT 1 FROM keyword AS k WHERE k.keyword = s.keyword) LIMIT 1");
    if (stray.Step())
        return "the source row of \"" + stray.Text(0) + "\" has no keyword";
    return "";
}

// UTF-16LE with a byte order mark, from ASCII-or-UTF-8 text (BMP only).
inline std::string Utf16le(const std::string& utf8) {
    std::string out = "\xFF\xFE";
    for (std::size_t i = 0; i < utf8.size();) {
        unsigned char b = utf8[i];
        unsigned cp;
        if (b < 0x80) {
            cp = b;
            i += 1;
        } else if (b < 0xE0) {
            cp = ((b & 0x1F) << 6) | (utf8[i + 1] & 0x3F);
            i += 2;
        } else {
            cp = ((b & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F);
            i += 3;
        }
        out += static_cast<char>(cp & 0xFF);
        out += static_cast<char>(cp >> 8);
    }
    return out;
}

// An inventory of these rows as one made before imports kept their sources: without the
// sources' tables (Sources.h).
inline std::string MakeInventoryWithoutSources(const CScratch& scratch, const Rows& rows,
                                               const std::string& name = "inventory.db") {
    const std::string db = MakeInventory(scratch, rows, name);
    CInventory inventory(db, CInventory::EMode::ReadWrite);
    inventory.Exec("DROP TABLE keyword_source; DROP TABLE import_file; DROP TABLE import");
    return db;
}

// Gives an inventory the sources' tables (Sources.h) and fills them with these statements, as
// an import that keeps sources would.
inline void SeedSources(const std::string& db, const std::string& sql) {
    CInventory inventory(db, CInventory::EMode::ReadWrite);
    inventory.Exec(kSourcesSchema);
    inventory.Exec(sql.c_str());
}

} // namespace tarvelo::test
