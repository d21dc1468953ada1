#pragma once

// The ranked ids of the inventory (Inventory.h): spread out in rank order with gaps, so a new
// or changed keyword goes between its neighbours and every other row keeps its id.

#include "service/src/inventory/Inventory.h"
#include "service/src/inventory/Spelling.h"
#include "service/src/text/Text.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvelo {

// Ids lie in (kIdFloor, kIdCeil), spread out in rank order (Inventory.h).
inline constexpr std::int64_t kIdFloor = 0;
inline constexpr std::int64_t kIdCeil = std::int64_t(1) << 62;
// The widest gap between neighbours: each gap costs the word index a few bytes per word of the
// row after it (FTS5 stores the differences of ids), two bytes up to this one; it leaves room
// for 13 halvings by new rows between the two before a stretch is spread out again.
inline constexpr std::int64_t kSpreadGap = std::int64_t(1) << 13;
// Re-spacing a crowded stretch of ids leaves at least this gap between its rows.
inline constexpr std::int64_t kRespacedGap = kSpreadGap;

struct SRanked {
    std::int64_t id = 0;
    std::string keyword;
    std::int64_t count = 0;
};

// The inventory's order: higher count first, ties by keyword in byte order (as SQLite's
// BINARY collation; char_traits<char> compares bytes as unsigned).
inline bool RanksBefore(const SRanked& a, const SRanked& b) {
    return a.count != b.count ? a.count > b.count : a.keyword < b.keyword;
}

inline std::int64_t Gap(std::int64_t low, std::int64_t high, std::size_t rows) {
    return (high - low) / static_cast<std::int64_t>(rows + 1);
}

// The gap rows placed between low and high get: as wide as there is room, up to kSpreadGap.
inline std::int64_t PlacingGap(std::int64_t low, std::int64_t high, std::size_t rows) {
    const std::int64_t gap = Gap(low, high, rows);
    return gap < kSpreadGap ? gap : kSpreadGap;
}

// The statements an import changes the inventory with, prepared once. Every keyword enters
// and leaves the word index here, and the spelling table with it.
class CRankedTable {
public:
    CRankedTable(sqlite3* db, CVariants& variants)
        : m_variants(variants), m_insert(db, "INSERT INTO main.keyword(id, keyword, count) VALUES(?1, ?2, ?3)"),
          m_index(db, "INSERT INTO keyword_fts(rowid, words) VALUES(?1, ?2)"),
          m_delete(db, "DELETE FROM main.keyword WHERE id = ?1"),
          m_unindex(db, "INSERT INTO keyword_fts(keyword_fts, rowid, words)"
                        " VALUES('delete', ?1, ?2)"),
          m_sameCount(db, "SELECT id, keyword, count FROM main.keyword"
                          " WHERE count = ?1 AND keyword < ?2 ORDER BY keyword DESC LIMIT 1"),
          m_higherCount(db, "SELECT id, keyword, count FROM main.keyword"
                            " WHERE count > ?1 ORDER BY count, keyword DESC LIMIT 1"),
          m_after(db, "SELECT id, keyword, count FROM main.keyword WHERE id > ?1"
                      " ORDER BY id LIMIT ?2"),
          m_before(db, "SELECT id, keyword, count FROM main.keyword WHERE id < ?1"
                       " ORDER BY id DESC LIMIT ?2"),
          m_spelling(db) {}

    void Insert(const SRanked& row) {
        m_insert.Bind(1, row.id).Bind(2, row.keyword).Bind(3, row.count);
        m_insert.Step();
        m_insert.Reset();
        m_index.Bind(1, row.id).Bind(2, m_variants.IndexText(row.keyword));
        m_index.Step();
        m_index.Reset();
        m_spelling.Add(row.keyword);
    }

    // A contentless index forgets a row when told the words it was given.
    void Remove(const SRanked& row) {
        m_delete.Bind(1, row.id);
        m_delete.Step();
        m_delete.Reset();
        m_unindex.Bind(1, row.id).Bind(2, m_variants.IndexText(row.keyword));
        m_unindex.Step();
        m_unindex.Reset();
        m_spelling.Remove(row.keyword);
    }

    // The last row that ranks before row, if any.
    std::optional<SRanked> Predecessor(const SRanked& row) {
        m_sameCount.Bind(1, row.count).Bind(2, row.keyword);
        std::optional<SRanked> found = First(m_sameCount);
        if (found)
            return found;
        m_higherCount.Bind(1, row.count);
        return First(m_higherCount);
    }

    // Up to limit rows after (or before) an id, nearest first.
    std::vector<SRanked> After(std::int64_t id, std::int64_t limit) {
        return All(m_after.Bind(1, id).Bind(2, limit));
    }
    std::vector<SRanked> Before(std::int64_t id, std::int64_t limit) {
        return All(m_before.Bind(1, id).Bind(2, limit));
    }

private:
    static std::optional<SRanked> First(CStatement& query) {
        std::optional<SRanked> row;
        if (query.Step())
            row = SRanked{query.Int(0), query.Text(1), query.Int(2)};
        query.Reset();
        return row;
    }
    static std::vector<SRanked> All(CStatement& query) {
        std::vector<SRanked> rows;
        while (query.Step())
            rows.push_back({query.Int(0), query.Text(1), query.Int(2)});
        query.Reset();
        return rows;
    }

    CVariants& m_variants;
    CStatement m_insert, m_index, m_delete, m_unindex, m_sameCount, m_higherCount, m_after,
        m_before;
    CSpellingWords m_spelling; // the words of the keywords, for corrections (Spelling.h)
};

// Gives rows (in rank order, all between the ids low and high) their ids and stores them.
// When the gap is too narrow, the stretch around it is spread out again: a window of
// neighbours on both sides, widened until it has room, is taken out and stored anew with
// the new rows. Only that window changes; far rows keep their ids.
void Place(CRankedTable& table, std::vector<SRanked> rows, std::int64_t low, std::int64_t high);

} // namespace tarvelo
