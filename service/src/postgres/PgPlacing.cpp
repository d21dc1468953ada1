// The staged rows into the keyword table, by rank, in a few statements whatever their number.

#include "service/src/postgres/PgPlacing.h"

#include "service/src/inventory/RankedIds.h"
#include "service/src/postgres/PgConnection.h"

#include <string>

namespace tarvelo {
namespace {

// Each new row's gap: the id of the last row ranking before it, and the next id after that one;
// the rows sharing a gap are numbered by rank within it. FLOOR and CEIL: the bounds of the ids.
// Two ways to the same rows, by how many come:
//
// A few: each finds its predecessor through keyword_rank, as the SQLite file's CRankedTable
// finds it, at a cost that grows with the rows imported only.
const char kPlacingFew[] = R"sql(
CREATE TEMP TABLE gapped ON COMMIT DROP AS
WITH g AS MATERIALIZED (
    SELECT s.keyword, s.count, s.words, s.beginnings, coalesce(
               (SELECT k.id FROM keyword AS k WHERE k.count = s.count AND k.keyword < s.keyword
                ORDER BY k.keyword DESC LIMIT 1),
               (SELECT k.id FROM keyword AS k WHERE k.count > s.count
                ORDER BY k.count, k.keyword DESC LIMIT 1),
               FLOOR) AS low
    FROM staged AS s
    WHERE NOT EXISTS (SELECT 1 FROM keyword AS k WHERE k.keyword = s.keyword))
SELECT g.keyword, g.count, g.words, g.beginnings, g.low,
       coalesce((SELECT min(k.id) FROM keyword AS k WHERE k.id > g.low), CEIL) AS high,
       row_number() OVER (PARTITION BY g.low ORDER BY g.count DESC, g.keyword) AS nth,
       count(*) OVER (PARTITION BY g.low) AS sharing
FROM g
)sql";

// Many (a quarter of the inventory or more): the new rows and the inventory's in one sorted
// pass each way, where the lookups above would each step over the rows that left their place.
// Ids grow with the rank, so the highest id before a new row is its predecessor's.
const char kPlacingMany[] = R"sql(
CREATE TEMP TABLE gapped ON COMMIT DROP AS
WITH ranked AS (
    SELECT k.id, k.keyword, k.count, NULL::text[] AS words, NULL::text[] AS beginnings
    FROM keyword AS k
    UNION ALL
    SELECT NULL, s.keyword, s.count, s.words, s.beginnings FROM staged AS s
    WHERE NOT EXISTS (SELECT 1 FROM keyword AS k WHERE k.keyword = s.keyword)),
bounded AS (
    SELECT *, coalesce(max(id) OVER (ORDER BY count DESC, keyword ROWS UNBOUNDED PRECEDING),
                       FLOOR) AS low,
              coalesce(min(id) OVER (ORDER BY count, keyword DESC ROWS UNBOUNDED PRECEDING),
                       CEIL) AS high
    FROM ranked)
SELECT keyword, count, words, beginnings, low, high,
       row_number() OVER (PARTITION BY low ORDER BY count DESC, keyword) AS nth,
       count(*) OVER (PARTITION BY low) AS sharing
FROM bounded WHERE id IS NULL
)sql";

// The rows that leave their place: known keywords whose count changes.
const char kLeaving[] = "DELETE FROM keyword AS k USING staged AS s"
                        " WHERE k.keyword = s.keyword AND k.count <> s.count";

std::string Number(std::int64_t n) {
    return std::to_string(n);
}

std::string PlacingSql(bool many) {
    std::string sql = many ? kPlacingMany : kPlacingFew;
    sql.replace(sql.find("FLOOR"), 5, Number(kIdFloor));
    sql.replace(sql.find("CEIL"), 4, Number(kIdCeil));
    return sql;
}

} // namespace

SPlaced PlaceStaged(CPgConnection& connection, std::int64_t keywordsBefore) {
    SPlaced placed;
    placed.updated = connection
                         .Exec("WITH marked AS (UPDATE staged AS s SET known = true FROM keyword"
                               " AS k WHERE k.keyword = s.keyword RETURNING 1)"
                               " SELECT count(*) FROM marked")
                         .Int(0, 0);
    placed.added = connection.Exec("SELECT count(*) FROM staged WHERE NOT known").Int(0, 0);
    connection.Exec(kLeaving);
    const bool many = (placed.added + placed.updated) * 4 >= keywordsBefore;
    connection.ExecScript(PlacingSql(many).c_str());
    connection.ExecScript("ANALYZE gapped");
    // The narrowest gap a row gets; below 1, its gap has no room for the rows that share it.
    const CPgResult narrowest =
        connection.Exec("SELECT min((high - low) / (sharing + 1)) FROM gapped");
    placed.respread = !narrowest.IsNull(0, 0) && narrowest.Int(0, 0) < 1;
    if (placed.respread) {
        // Above every id, apart, until the whole table is spread out again.
        connection.Exec("INSERT INTO keyword(id, keyword, count, words, beginnings)"
                        " SELECT $1 + row_number() OVER (), keyword, count, words, beginnings"
                        " FROM gapped",
                        {Number(kIdCeil)});
        RespreadIds(connection);
    } else {
        connection.Exec("INSERT INTO keyword(id, keyword, count, words, beginnings)"
                        " SELECT low + least((high - low) / (sharing + 1), $1) * nth,"
                        " keyword, count, words, beginnings FROM gapped",
                        {Number(kSpreadGap)});
    }
    connection.ExecScript("DROP TABLE gapped");
    // A keyword whose count changed keeps its words: only new keywords add to the table.
    connection.ExecScript(
        "INSERT INTO spelling_word(word, script, keywords, phonetic)"
        " SELECT w.word, w.script, count(*), min(w.phonetic) FROM staged AS s,"
        " unnest(s.spelling, s.scripts, s.phonetics) AS w(word, script, phonetic)"
        " WHERE NOT s.known GROUP BY w.word, w.script"
        " ON CONFLICT(word) DO UPDATE SET keywords = spelling_word.keywords + excluded.keywords");
    return placed;
}

void RespreadIds(CPgConnection& connection) {
    // Through negative ids, which no row has, so that no two rows ever share one on the way.
    connection.ExecScript("UPDATE keyword AS k SET id = -r.nth FROM (SELECT id, row_number()"
                          " OVER (ORDER BY count DESC, keyword) AS nth FROM keyword) AS r"
                          " WHERE k.id = r.id");
    connection.Exec("UPDATE keyword SET id = -id * $1", {Number(kSpreadGap)});
}

} // namespace tarvelo
