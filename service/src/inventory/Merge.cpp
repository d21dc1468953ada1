/*
 * Moves rows staged in temporary tables into the inventory, or takes named keywords out of it,
 * keeping the keyword rows, their rank-ordered ids and the word index in step. StoreStaged chooses
 * the way: it either rebuilds the whole keyword table or merges through a CRankedTable, then
 * remakes the spelling table where needed and updates the related words last. The tables staged
 * and leaving live on the connection of the inventory passed in and must exist there before these
 * calls. RekeyOwnRows prepares the table rekeyed, which a rebuild can take as the inventory's own
 * rows.
 */
#include "service/src/inventory/Merge.h"

#include "service/src/export/Progress.h"
#include "service/src/inventory/Import.h"
#include "service/src/inventory/Inventory.h"
#include "service/src/inventory/KeywordGate.h"
#include "service/src/inventory/RankedIds.h"
#include "service/src/inventory/Related.h"
#include "service/src/inventory/Spelling.h"
#include "service/src/inventory/Sources.h"
#include "service/src/text/Text.h"

#include <chrono>
#include <iterator>
#include <optional>
#include <vector>

namespace tarvelo {

void MergeStaged(CInventory& inventory, SImportResult& result, CProgress& progress) {
    sqlite3* db = inventory.Handle();
    CRankedTable table(db, inventory.Variants());
    std::vector<SRanked> incoming;
    {
        // Only keywords whose count differs leave; one staged with the count it already has keeps
        // its row and id.
        CStatement moved(db, "SELECT k.id, k.keyword, k.count FROM temp.staged AS s"
                             " JOIN main.keyword AS k ON k.keyword = s.keyword"
                             " WHERE k.count <> s.count");
        std::vector<SRanked> leaving;
        while (moved.Step())
            leaving.push_back({moved.Int(0), moved.Text(1), moved.Int(2)});
        // Collected first and removed after, so the query is not still reading the table while
        // rows are deleted from it.
        for (const SRanked& row : leaving)
            table.Remove(row);
        // Runs after the removals, so a changed keyword is missing from the table by now and comes
        // back here with its new count, beside the new ones. The order is that of RanksBefore,
        // which the grouping below relies on.
        CStatement in(db, "SELECT s.keyword, s.count FROM temp.staged AS s"
                          " WHERE NOT EXISTS (SELECT 1 FROM main.keyword AS k"
                          " WHERE k.keyword = s.keyword) ORDER BY s.count DESC, s.keyword");
        while (in.Step())
            incoming.push_back({0, in.Text(0), in.Int(1)});
        // Changed keywords count on both sides: with 100 before, 5 new and 3 changed, 100 + 8 - 3
        // gives 105.
        result.keywordsAfter = result.keywordsBefore + static_cast<std::int64_t>(incoming.size()) -
                               static_cast<std::int64_t>(leaving.size());
    }
    // Rows that share a gap (no inventory row between them) are placed together.
    for (std::size_t i = 0; i < incoming.size();) {
        // Looked up afresh for each group, since Place may have given the neighbours other ids.
        // Between ids 8192 (count 50) and 16384 (count 10), incoming counts 40 and 30 form one
        // group at 10922 and 13652, and a count of 5 starts the next.
        const std::optional<SRanked> before = table.Predecessor(incoming[i]);
        const std::int64_t low = before ? before->id : kIdFloor;
        const std::vector<SRanked> next = table.After(low, 1);
        std::size_t end = i + 1;
        while (end < incoming.size() && (next.empty() || RanksBefore(incoming[end], next[0])))
            ++end;
        Place(table,
              std::vector<SRanked>(std::make_move_iterator(incoming.begin() + i),
                                   std::make_move_iterator(incoming.begin() + end)),
              low, next.empty() ? kIdCeil : next[0].id);
        progress.Show("storing", static_cast<std::int64_t>(end),
                      static_cast<std::int64_t>(incoming.size()));
        i = end;
    }
}

std::int64_t RekeyOwnRows(CInventory& inventory, CKeywordGate& gate, CProgress& progress) {
    sqlite3* db = inventory.Handle();
    inventory.Exec("CREATE TEMP TABLE rekeyed(keyword TEXT PRIMARY KEY, count INTEGER NOT NULL)"
                   " WITHOUT ROWID");
    CStatement total(db, "SELECT count(*) FROM main.keyword");
    total.Step();
    const std::int64_t all = total.Int(0);
    CStatement read(db, "SELECT keyword, count FROM main.keyword");
    // Rows that fall on one key keep the larger count: 30 and then 50 leave a single row of 50.
    CStatement insert(db, "INSERT INTO temp.rekeyed(keyword, count) VALUES(?1, ?2)"
                          " ON CONFLICT(keyword) DO UPDATE SET count = max(count, excluded.count)");
    std::int64_t rows = 0, admitted = 0;
    while (read.Step()) {
        const std::string old = read.Text(0), key = KeywordKey(old);
        if (gate.Admit(old, key, read.Int(1))) {
            insert.Bind(1, key).Bind(2, read.Int(1));
            insert.Step();
            insert.Reset();
            ++admitted;
        }
        // Once every 16384 rows, refused ones included.
        if ((++rows & 0x3FFF) == 0)
            progress.Show("converting", rows, all);
    }
    CStatement kept(db, "SELECT count(*) FROM temp.rekeyed");
    kept.Step();
    // Each admitted row either made a row or merged into one, so 10 admitted and 8 kept means 2
    // merged.
    return admitted - kept.Int(0);
}

void RebuildFromStaged(CInventory& inventory, const std::string& own, CKeywordGate& gate,
                       SImportResult& result, CProgress& progress) {
    sqlite3* db = inventory.Handle();
    {
        // The imported rows win over the inventory's own (already staged, they are kept).
        CStatement read(db, ("SELECT keyword, count FROM " + own).c_str());
        // The block ends the read of own before the keyword table, which own may name, is emptied.
        CStatement stage(db, "INSERT OR IGNORE INTO temp.staged(keyword, count) VALUES(?1, ?2)");
        while (read.Step()) {
            const std::string keyword = read.Text(0);
            if (!gate.Admit(keyword, keyword, read.Int(1)))
                continue;
            stage.Bind(1, keyword).Bind(2, read.Int(1));
            stage.Step();
            stage.Reset();
        }
    }
    // The word index is made anew, by the rules of this format and the inventory's languages.
    inventory.Exec("DROP INDEX IF EXISTS main.keyword_rank;"
                   "DELETE FROM main.keyword;"
                   "DROP TABLE main.keyword_fts;");
    inventory.Exec(kWordIndexSchema);
    {
        CVariants& variants = inventory.Variants();
        std::string languages;
        for (const std::string& language : variants.LatinLanguages())
            languages += (languages.empty() ? "" : " ") + language;
        inventory.Exec("DELETE FROM inventory_words");
        CStatement words(db, "INSERT INTO inventory_words(languages, signature) VALUES(?1, ?2)");
        words.Bind(1, languages).Bind(2, variants.Signature());
        words.Step();
    }
    {
        // Needed before the fill, whose gap is derived from the number of rows.
        CStatement total(db, "SELECT count(*) FROM temp.staged");
        total.Step();
        result.keywordsAfter = total.Int(0);
    }
    CStatement fill(db, "INSERT INTO main.keyword(id, keyword, count)"
                        " SELECT ?1 * row_number() OVER (ORDER BY count DESC, keyword),"
                        " keyword, count FROM temp.staged ORDER BY count DESC, keyword");
    // Three rows get the ids 8192, 16384 and 24576: the gap stays at kSpreadGap until the rows no
    // longer fit that far apart.
    fill.Bind(1, PlacingGap(kIdFloor, kIdCeil, static_cast<std::size_t>(result.keywordsAfter)));
    fill.Step();
    CStatement read(db, "SELECT id, keyword FROM main.keyword ORDER BY id");
    CStatement index(db, "INSERT INTO keyword_fts(rowid, words) VALUES(?1, ?2)");
    std::int64_t n = 0;
    while (read.Step()) {
        index.Bind(1, read.Int(0)).Bind(2, inventory.Variants().IndexText(read.Text(1)));
        index.Step();
        index.Reset();
        if ((++n & 0x3FFF) == 0)
            progress.Show("indexing", n, result.keywordsAfter);
    }
    progress.Show("optimizing the index", 0, 1);
    // The rank index was dropped before the fill and is built once here, rather than kept up row
    // by row.
    inventory.Exec("INSERT INTO keyword_fts(keyword_fts) VALUES('optimize');"
                   "CREATE INDEX main.keyword_rank ON keyword(count DESC, keyword);");
    inventory.Exec(("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str());
}

void RemoveLeaving(CInventory& inventory, CProgress& progress) {
    sqlite3* db = inventory.Handle();
    CRankedTable table(db, inventory.Variants());
    std::vector<SRanked> leaving;
    {
        CStatement read(db, "SELECT k.id, k.keyword, k.count FROM temp.leaving AS l"
                            " JOIN main.keyword AS k ON k.keyword = l.keyword");
        // The join passes over names the inventory does not hold, and the list is complete before
        // the first removal changes the table.
        while (read.Step())
            leaving.push_back({read.Int(0), read.Text(1), read.Int(2)});
    }
    for (std::size_t i = 0; i < leaving.size(); ++i) {
        table.Remove(leaving[i]);
        if ((i & 0x3FF) == 0)
            progress.Show("removing", static_cast<std::int64_t>(i),
                          static_cast<std::int64_t>(leaving.size()));
    }
}

void StoreStaged(CInventory& inventory, const std::string& own, CKeywordGate& gate,
                 EStoring storing, std::int64_t changed, SImportResult& result,
                 CProgress& progress) {
    sqlite3* db = inventory.Handle();
    const bool rebuild = storing == EStoring::Rebuild;
    if (rebuild) {
        // Own rows a rebuild cannot store again (a file written by other means) leave the
        // inventory, and their sources with them: they are no longer among those it had, nor
        // new ones.
        const std::int64_t refused = result.refusedStoredCount;
        RebuildFromStaged(inventory, own, gate, result, progress);
        // Only refusals added by this rebuild count, as re-keying passes rows through a gate too
        // and may have added some before: going from 2 to 5 lowers keywordsBefore by 3.
        result.keywordsBefore -= result.refusedStoredCount - refused;
        if (result.refusedStoredCount > refused && KeepsSources(db))
            DropSourcesOfMissingKeywords(inventory);
    } else {
        MergeStaged(inventory, result, progress);
    }
    // A merge changed the spelling table keyword by keyword; after a rebuild, and in an
    // inventory made before the table existed, it is made anew from every keyword.
    if (rebuild || !HasSpellingTable(db)) {
        progress.Show("spelling", 0, 1);
        inventory.Exec("DROP TABLE IF EXISTS main.spelling");
        CreateSpellingTable(db);
        FillSpellingTable(db);
    }
    const auto relating = std::chrono::steady_clock::now();
    result.relatedComputed = UpdateRelatedWords(inventory, rebuild, changed, progress);
    result.relatedSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - relating).count();
}

} // namespace tarvelo
