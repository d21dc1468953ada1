// What the lookups read from an SQLite inventory (Inventory.h): the full-text index's
// candidates, keywords, relatedness and spelling tables, each through a prepared statement of
// the connection's that is reset once read, whatever happens meanwhile.

#include "service/src/inventory/Inventory.h"

#include <limits>
#include <sqlite3.h>

namespace tarvelo {
namespace {

// Resets a statement when the reading of its rows ends, thrown out of or not.
class CResetting {
public:
    // It holds a reference, so it must be declared after the statement it guards is known and
    // before the first Step. Reset also clears the bindings, so the next user of the statement
    // starts with no value left from this one.
    explicit CResetting(CStatement& statement) : m_statement(statement) {}
    ~CResetting() { m_statement.Reset(); }
    CResetting(const CResetting&) = delete;
    CResetting& operator=(const CResetting&) = delete;

private:
    CStatement& m_statement;
};

// The slot is filled at the first call and the text is not looked at again later, so a slot must
// go with one query only. If preparing throws, the slot stays empty and the next call tries again.
CStatement& Prepared(std::unique_ptr<CStatement>& slot, sqlite3* db, const char* sql) {
    if (!slot)
        slot = std::make_unique<CStatement>(db, sql);
    return *slot;
}

// A statement's rows (id, keyword, count); it goes back to the free ones when read.
class CStatementCandidates : public CCandidates {
public:
    // The pool is held by reference and belongs to the inventory, so a cursor must be destroyed
    // before the inventory that made it.
    CStatementCandidates(std::unique_ptr<CStatement> statement,
                         std::vector<std::unique_ptr<CStatement>>& free)
        : m_statement(std::move(statement)), m_free(free) {}
    ~CStatementCandidates() override {
        // Reset comes before the return to the pool: whoever takes the statement next must find it
        // at its start, with nothing bound, even if this walk stopped halfway.
        m_statement->Reset();
        m_free.push_back(std::move(m_statement));
    }
    bool Next(SCandidate& candidate) override {
        if (!m_statement->Step())
            return false;
        // Both queries in Candidates select id, keyword and count in this order. At the end of the
        // rows the candidate keeps what it held before.
        candidate.id = m_statement->Int(0);
        candidate.keyword = m_statement->Text(1);
        candidate.count = m_statement->Int(2);
        return true;
    }

private:
    std::unique_ptr<CStatement> m_statement;
    std::vector<std::unique_ptr<CStatement>>& m_free;
};

} // namespace

// An empty ftsQuery walks the whole keyword table, any other the full-text matches. Both go by
// rising id and leave afterId itself out: with afterId 40 the walk begins at the first id from 41
// on, so a walk can be taken up again from the last id read.
std::unique_ptr<CCandidates> CInventory::Candidates(const std::string& ftsQuery,
                                                    std::int64_t afterId) {
    // A walk's visitor may look up more while it reads: each cursor has a statement of its own.
    std::vector<std::unique_ptr<CStatement>>& free =
        ftsQuery.empty() ? m_freeRankQueries : m_freeMatchQueries;
    std::unique_ptr<CStatement> statement;
    if (!free.empty()) {
        // Taken out of the pool, not borrowed: a second cursor opened during this walk finds
        // another free statement or prepares a new one.
        statement = std::move(free.back());
        free.pop_back();
    } else if (ftsQuery.empty()) {
        statement = std::make_unique<CStatement>(
            m_db, "SELECT id, keyword, count FROM keyword WHERE id > ?1 ORDER BY id");
    } else {
        // In SQLite, CROSS JOIN fixes the order of the loops: the index is read first, in rowid
        // order, and each match then fetches its keyword row by id.
        statement = std::make_unique<CStatement>(
            m_db, "SELECT k.id, k.keyword, k.count FROM keyword_fts(?2) AS f"
                  " CROSS JOIN keyword AS k ON k.id = f.rowid WHERE f.rowid > ?1"
                  " ORDER BY f.rowid");
    }
    // A pooled statement comes back with its bindings cleared, so both values must be bound every
    // time. The rank query has no ?2.
    statement->Bind(1, afterId);
    if (!ftsQuery.empty())
        statement->Bind(2, ftsQuery);
    return std::make_unique<CStatementCandidates>(std::move(statement), free);
}

// When no row has this keyword it returns false and leaves found as it was.
bool CInventory::FindKeyword(const std::string& key, SCandidate& found) {
    CStatement& seed =
        Prepared(m_seedQuery, m_db, "SELECT id, keyword, count FROM keyword WHERE keyword = ?1");
    const CResetting resetting(seed);
    if (!seed.Bind(1, key).Step())
        return false;
    // Text and Int return copies, so found stays valid after the statement is reset on the way
    // out.
    found = {seed.Int(0), seed.Text(1), seed.Int(2)};
    return true;
}

bool CInventory::InRead() const {
    // SQLite turns autocommit off from BEGIN until COMMIT or ROLLBACK, so 0 means a transaction is
    // open on this connection.
    return sqlite3_get_autocommit(m_db) == 0;
}

void CInventory::BeginRead() {
    // A plain BEGIN is deferred: the snapshot is taken at the first read after it, not here.
    // SQLite refuses a BEGIN inside an open transaction, which InRead can tell beforehand.
    Exec("BEGIN");
}

void CInventory::CommitRead() {
    Exec("COMMIT");
}

void CInventory::RollbackRead() noexcept {
    // The result is dropped, so a call with no transaction open, which SQLite answers with an
    // error, does nothing and throws nothing.
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

std::pair<std::int64_t, std::int64_t> CInventory::IdRange() {
    // Two subqueries let SQLite take each end straight from the id order; min and max in one
    // SELECT would scan the table. Without keywords both are NULL, which Int reads as 0, so the
    // range is {0, 0}.
    CStatement& range = Prepared(
        m_idRange, m_db, "SELECT (SELECT min(id) FROM keyword), (SELECT max(id) FROM keyword)");
    const CResetting resetting(range);
    range.Step();
    return {range.Int(0), range.Int(1)};
}

// Ids may have gaps: with rows 5 and 9, asking from 6 gives the keyword of 9. Past the highest id
// it returns false and leaves keyword unchanged.
bool CInventory::KeywordFrom(std::int64_t id, std::string& keyword) {
    CStatement& sample = Prepared(m_sampleQuery, m_db,
                                  "SELECT keyword FROM keyword WHERE id >= ?1 ORDER BY id LIMIT 1");
    const CResetting resetting(sample);
    if (!sample.Bind(1, id).Step())
        return false;
    keyword = sample.Text(0);
    return true;
}

// The result is an exclusive bound, as Candidates takes in afterId. With counts 900, 500, 500 and
// 20 at ids 1 to 4, a maxCount of 500 finds id 2 and returns 1, so the walk starts at 2. No limit
// gives the lowest integer, which lets every keyword row through.
std::int64_t CInventory::IdBeforeCount(std::int64_t maxCount) {
    if (maxCount == std::numeric_limits<std::int64_t>::max())
        return std::numeric_limits<std::int64_t>::min();
    // Ids follow the rank, so the keywords with a count of at most maxCount are those from
    // the first of them on.
    CStatement& start =
        Prepared(m_countStart, m_db,
                 "SELECT id FROM keyword WHERE count <= ?1 ORDER BY count DESC, keyword LIMIT 1");
    const CResetting resetting(start);
    // When every count is above maxCount there is no first row; the highest integer then makes the
    // walk empty.
    return start.Bind(1, maxCount).Step() ? start.Int(0) - 1
                                          : std::numeric_limits<std::int64_t>::max();
}

CInventory::SRelatedTables CInventory::RelatedTables() {
    CStatement& tables = Prepared(m_relatedTables, m_db,
                                  "SELECT name FROM main.sqlite_schema WHERE type = 'table'"
                                  " AND name IN ('related_basis', 'related_link')");
    const CResetting resetting(tables);
    SRelatedTables found;
    // The query lets just two names through, so a name other than related_basis is related_link. A
    // table that is absent gives no row.
    while (tables.Step())
        (tables.Text(0) == "related_basis" ? found.words : found.relations) = true;
    return found;
}

// The join drops a related unit that has no row in related_form. The query has no ORDER BY, so
// callers must not count on an order.
std::vector<SRelatedWord> CInventory::RelatedOf(const std::string& unit) {
    CStatement& query =
        Prepared(m_relatedWordQuery, m_db,
                 "SELECT r.related, r.score, f.word FROM main.related_word AS r"
                 " JOIN main.related_form AS f ON f.unit = r.related WHERE r.unit = ?1");
    const CResetting resetting(query);
    std::vector<SRelatedWord> words;
    query.Bind(1, unit);
    while (query.Step())
        words.push_back({query.Text(0), query.Text(2), query.Real(1)});
    return words;
}

bool CInventory::RelatedForm(const std::string& unit, std::string& word) {
    CStatement& form =
        Prepared(m_relatedFormQuery, m_db, "SELECT word FROM main.related_form WHERE unit = ?1");
    const CResetting resetting(form);
    if (!form.Bind(1, unit).Step())
        return false;
    word = form.Text(0);
    return true;
}

std::vector<SRelatedKeyword> CInventory::RelationsOf(const std::string& key, std::int64_t minCount,
                                                     double memberScore, std::size_t limit) {
    CStatement& relations = Prepared(
        m_relationQuery, m_db,
        "WITH own(grp) AS (SELECT grp FROM main.related_member WHERE keyword = ?1),"
        " near(grp, score) AS (SELECT grp, ?3 FROM own UNION ALL"
        "   SELECT l.linked, l.score FROM own JOIN main.related_link AS l"
        "   ON l.grp = own.grp)"
        " SELECT m.keyword, max(near.score), k.count FROM near"
        " JOIN main.related_member AS m ON m.grp = near.grp"
        " JOIN main.keyword AS k ON k.keyword = m.keyword"
        " WHERE m.keyword <> ?1 AND k.count >= ?2"
        " GROUP BY m.keyword ORDER BY max(near.score) DESC, k.count DESC, m.keyword LIMIT ?4");
    const CResetting resetting(relations);
    // ?1 stands in the query twice, and one bind serves both places.
    relations.Bind(1, key).Bind(2, minCount).BindReal(3, memberScore);
    relations.Bind(4, static_cast<std::int64_t>(limit));
    std::vector<SRelatedKeyword> rows;
    while (relations.Step())
        rows.push_back({relations.Text(0), relations.Int(2), relations.Real(1)});
    return rows;
}

bool CInventory::HasSpelling() {
    CStatement& table =
        Prepared(m_spellingTable, m_db,
                 "SELECT 1 FROM main.sqlite_schema WHERE type = 'table' AND name = 'spelling'");
    const CResetting resetting(table);
    // The row's presence is the answer; its value is not read.
    return table.Step();
}

// The last parameter is not used: the number asked for is kCandidates, whatever the caller passes.
std::vector<SMatch> CInventory::SpellingCandidates(const std::string& word, int script,
                                                   std::size_t) {
    // spellfix1's own choice: the nearest words by its own score, a net wide enough for the
    // most frequent word within reach once they are measured again (CSpelling).
    constexpr std::int64_t kCandidates = 100;
    CStatement& candidates =
        Prepared(m_spellingCandidates, m_db,
                 "SELECT word, rank FROM main.spelling WHERE word MATCH ?1 AND langid = ?2"
                 " AND top = ?3");
    const CResetting resetting(candidates);
    // The script is matched against the language id each word was stored with, so words of another
    // script are not offered.
    candidates.Bind(1, word).Bind(2, static_cast<std::int64_t>(script)).Bind(3, kCandidates);
    std::vector<SMatch> found;
    while (candidates.Step())
        found.push_back({candidates.Text(0), candidates.Int(1)});
    return found;
}

} // namespace tarvelo
