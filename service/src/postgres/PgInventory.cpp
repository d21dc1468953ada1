// Reading an inventory kept in PostgreSQL.

#include "service/src/postgres/PgInventory.h"

#include "service/src/inventory/InventoryError.h"
#include "service/src/inventory/Spelling.h"
#include "service/src/postgres/PgMatch.h"
#include "service/src/postgres/PgSchema.h"

#include <algorithm>
#include <cstdio>
#include <libpq-fe.h>
#include <limits>

namespace tarvelo {
namespace {

// The first batch of candidates, and the most one asks for: a lookup mostly has its rows within
// the first, and a walk over many reads them in few round trips.
constexpr std::int64_t kFirstBatch = 256;
constexpr std::int64_t kLargestBatch = 8192;

std::string Number(std::int64_t value) {
    return std::to_string(value);
}

std::string Real(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// Candidates in rank order, read in growing batches after the last id read, each its own
// statement with a LIMIT: the server then takes the plan that suits the term, the keywords in
// id order, each tested, until the batch is full (a common word, a short beginning), or the
// term's matches through the word index, sorted (a rare word), and a lookup that has its rows
// stops early either way.
class CPgCandidates : public CCandidates {
public:
    CPgCandidates(CPgInventory& inventory, const std::string& ftsQuery, std::int64_t afterId)
        : m_inventory(inventory), m_afterId(afterId) {
        m_params.push_back(std::string()); // $1: the id after which a batch begins
        m_sql = "SELECT id, keyword, count FROM keyword WHERE id > $1::bigint";
        if (!ftsQuery.empty())
            m_sql += " AND " + PgMatchCondition(ftsQuery, m_params);
        m_sql += " ORDER BY id LIMIT ";
    }

    bool Next(SCandidate& candidate) override {
        if (m_next == m_batch.size()) {
            if (m_bEnded)
                return false;
            ReadBatch();
            if (m_batch.empty())
                return false;
        }
        candidate = std::move(m_batch[m_next++]);
        return true;
    }

private:
    void ReadBatch() {
        m_params[0] = Number(m_afterId);
        const CPgResult rows = m_inventory.Query(m_sql + Number(m_nBatch), m_params);
        m_batch.clear();
        m_next = 0;
        for (int row = 0; row < rows.Rows(); ++row)
            m_batch.push_back({rows.Int(row, 0), rows.Text(row, 1), rows.Int(row, 2)});
        m_bEnded = static_cast<std::int64_t>(m_batch.size()) < m_nBatch;
        if (!m_batch.empty())
            m_afterId = m_batch.back().id;
        m_nBatch = std::min(m_nBatch * 4, kLargestBatch);
    }

    CPgInventory& m_inventory;
    std::int64_t m_afterId;
    std::string m_sql;
    PgParams m_params;
    std::vector<SCandidate> m_batch;
    std::size_t m_next = 0;
    std::int64_t m_nBatch = kFirstBatch;
    bool m_bEnded = false;
};

} // namespace

std::string PgShownUrl(const std::string& url) {
    std::string shown = url;
    // postgresql://user:password@host
    const std::size_t scheme = shown.find("://");
    const std::size_t at = shown.find('@');
    const std::size_t colon =
        scheme == std::string::npos ? std::string::npos : shown.find(':', scheme + 3);
    if (at != std::string::npos && colon != std::string::npos && colon < at)
        shown.replace(colon + 1, at - colon - 1, "...");
    // ?password=...&
    for (const char* name : {"?password=", "&password="}) {
        const std::size_t start = shown.find(name);
        if (start == std::string::npos)
            continue;
        const std::size_t value = start + std::string(name).size();
        const std::size_t end = shown.find('&', value);
        shown.replace(value, (end == std::string::npos ? shown.size() : end) - value, "...");
    }
    return shown;
}

CPgInventory::CPgInventory(const std::string& url) : CInventory(url) {
    if (!HasPgSchema(Connection()))
        throw CInventoryError(
            PgShownUrl(url) +
            " holds no Tarvelo inventory: copy one into it with `tarvelo-suggest import --db " +
            PgShownUrl(url) + " --from sqlite:FILE`, or import files into it");
}

CPgConnection& CPgInventory::Connection() {
    if (!m_connection) {
        try {
            m_connection = std::make_unique<CPgConnection>(m_strPath);
        } catch (const CInventoryError& error) {
            throw CInventoryUnreachable(error.what());
        }
    }
    return *m_connection;
}

CPgResult CPgInventory::Query(const std::string& sql, const PgParams& params) {
    CPgConnection& connection = Connection();
    try {
        return connection.Exec(sql, params);
    } catch (const CInventoryError& error) {
        if (PQstatus(connection.Handle()) != CONNECTION_BAD)
            throw;
        // Lost with its transaction: the next read connects again.
        m_connection.reset();
        m_bReading = false;
        throw CInventoryUnreachable(error.what());
    }
}

bool CPgInventory::InRead() const {
    return m_bReading;
}

void CPgInventory::BeginRead() {
    constexpr const char* kBegin = "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY";
    try {
        Query(kBegin);
    } catch (const CInventoryUnreachable&) {
        // A connection the server dropped since the last read (it restarted) shows only now:
        // once more on a new one, which throws again while the server is still away.
        Query(kBegin);
    }
    m_bReading = true;
}

void CPgInventory::CommitRead() {
    m_bReading = false;
    Query("COMMIT");
}

void CPgInventory::RollbackRead() noexcept {
    m_bReading = false;
    if (m_connection)
        PQclear(PQexec(m_connection->Handle(), "ROLLBACK"));
}

void CPgInventory::ReadFormat() {
    m_nVersion = kSchemaVersion;
    const CPgResult row = Query("SELECT languages FROM tarvelo_inventory");
    const std::string languages = row.Rows() > 0 ? row.Text(0, 0) : "";
    if (languages != m_strLanguages)
        UseLanguages(languages);
}

std::unique_ptr<CCandidates> CPgInventory::Candidates(const std::string& ftsQuery,
                                                      std::int64_t afterId) {
    return std::make_unique<CPgCandidates>(*this, ftsQuery, afterId);
}

bool CPgInventory::FindKeyword(const std::string& key, SCandidate& found) {
    const CPgResult row = Query("SELECT id, keyword, count FROM keyword WHERE keyword = $1", {key});
    if (row.Rows() == 0)
        return false;
    found = {row.Int(0, 0), row.Text(0, 1), row.Int(0, 2)};
    return true;
}

std::pair<std::int64_t, std::int64_t> CPgInventory::IdRange() {
    const CPgResult row = Query("SELECT min(id), max(id) FROM keyword");
    return {row.Int(0, 0), row.Int(0, 1)};
}

bool CPgInventory::KeywordFrom(std::int64_t id, std::string& keyword) {
    const CPgResult row = Query(
        "SELECT keyword FROM keyword WHERE id >= $1::bigint ORDER BY id LIMIT 1", {Number(id)});
    if (row.Rows() == 0)
        return false;
    keyword = row.Text(0, 0);
    return true;
}

std::int64_t CPgInventory::IdBeforeCount(std::int64_t maxCount) {
    if (maxCount == std::numeric_limits<std::int64_t>::max())
        return std::numeric_limits<std::int64_t>::min();
    const CPgResult row = Query("SELECT id FROM keyword WHERE count <= $1::bigint"
                                " ORDER BY count DESC, keyword LIMIT 1",
                                {Number(maxCount)});
    return row.Rows() > 0 ? row.Int(0, 0) - 1 : std::numeric_limits<std::int64_t>::max();
}

CInventory::SRelatedTables CPgInventory::RelatedTables() {
    // The tables are always there; what an SQLite file lacks, these hold no rows of.
    const CPgResult row = Query("SELECT EXISTS(SELECT 1 FROM related_basis),"
                                " EXISTS(SELECT 1 FROM related_member)");
    SRelatedTables tables;
    tables.words = row.Text(0, 0) == "t";
    tables.relations = row.Text(0, 1) == "t";
    return tables;
}

std::vector<SRelatedWord> CPgInventory::RelatedOf(const std::string& unit) {
    const CPgResult rows = Query("SELECT r.related, r.score, f.word FROM related_word AS r"
                                 " JOIN related_form AS f ON f.unit = r.related WHERE r.unit = $1",
                                 {unit});
    std::vector<SRelatedWord> words;
    for (int row = 0; row < rows.Rows(); ++row)
        words.push_back({rows.Text(row, 0), rows.Text(row, 2), rows.Real(row, 1)});
    return words;
}

bool CPgInventory::RelatedForm(const std::string& unit, std::string& word) {
    const CPgResult row = Query("SELECT word FROM related_form WHERE unit = $1", {unit});
    if (row.Rows() == 0)
        return false;
    word = row.Text(0, 0);
    return true;
}

std::vector<SRelatedKeyword> CPgInventory::RelationsOf(const std::string& key,
                                                       std::int64_t minCount, double memberScore,
                                                       std::size_t limit) {
    const CPgResult rows =
        Query("WITH own(grp) AS (SELECT grp FROM related_member WHERE keyword = $1),"
              " near(grp, score) AS (SELECT grp, $3::float8 FROM own UNION ALL"
              "   SELECT l.linked, l.score FROM own JOIN related_link AS l ON l.grp = own.grp)"
              " SELECT m.keyword, max(near.score), k.count FROM near"
              " JOIN related_member AS m ON m.grp = near.grp"
              " JOIN keyword AS k ON k.keyword = m.keyword"
              " WHERE m.keyword <> $1 AND k.count >= $2::bigint"
              " GROUP BY m.keyword, k.count"
              " ORDER BY max(near.score) DESC, k.count DESC, m.keyword LIMIT $4::bigint",
              {key, Number(minCount), Real(memberScore), Number(static_cast<std::int64_t>(limit))});
    std::vector<SRelatedKeyword> found;
    for (int row = 0; row < rows.Rows(); ++row)
        found.push_back({rows.Text(row, 0), rows.Int(row, 2), rows.Real(row, 1)});
    return found;
}

bool CPgInventory::HasSpelling() {
    return true; // spelling_word is always there; empty, it corrects nothing
}

std::vector<SMatch> CPgInventory::SpellingCandidates(const std::string& word, int script,
                                                     std::size_t) {
    // As spellfix1 finds them: words of the script whose phonetic key begins as the word's.
    const SSpellingKeys keys = SpellingKeysOf(word);
    const CPgResult rows = Query("SELECT word, keywords FROM spelling_word WHERE script = $1::int"
                                 " AND phonetic >= $2 AND phonetic < $3",
                                 {Number(script), keys.first, keys.last});
    std::vector<SMatch> found;
    for (int row = 0; row < rows.Rows(); ++row)
        found.push_back({rows.Text(row, 0), rows.Int(row, 1)});
    return found;
}

bool CPgInventory::HoldsKeywords() {
    return Query("SELECT 1 FROM keyword LIMIT 1").Rows() > 0;
}

SStats CPgInventory::Stats() {
    SStats stats;
    stats.path = PgShownUrl(m_strPath);
    BeginRead();
    try {
        const CPgResult totals =
            Query("SELECT count(*), coalesce(sum(count), 0), count(*) FILTER (WHERE count = 0),"
                  " pg_database_size(current_database()) FROM keyword");
        stats.keywords = totals.Int(0, 0);
        stats.totalCount = totals.Int(0, 1);
        stats.zeroCounts = totals.Int(0, 2);
        stats.fileBytes = totals.Int(0, 3);
        const CPgResult top = Query("SELECT keyword, count FROM keyword ORDER BY id LIMIT 1");
        if (top.Rows() > 0) {
            stats.highestKeyword = top.Text(0, 0);
            stats.highestCount = top.Int(0, 1);
        }
        const CPgResult log = Query("SELECT file, format, imported_at, rows, refused, skipped, note"
                                    " FROM import_log ORDER BY id");
        for (int row = 0; row < log.Rows(); ++row)
            stats.imports.push_back({log.Text(row, 0), log.Text(row, 1), log.Text(row, 2),
                                     log.Text(row, 6), log.Int(row, 3), log.Int(row, 4),
                                     log.Int(row, 5)});
        const CPgResult words = Query("SELECT languages, signature FROM tarvelo_inventory");
        if (words.Rows() > 0) {
            stats.languages = words.Text(0, 0);
            stats.wordSignature = words.Text(0, 1);
        }
        CommitRead();
    } catch (...) {
        RollbackRead();
        throw;
    }
    return stats;
}

} // namespace tarvelo
