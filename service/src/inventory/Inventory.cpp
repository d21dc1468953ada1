#include "service/src/inventory/Inventory.h"

#include "service/src/text/SearchSyntax.h"
#include "service/src/text/Text.h"

#include "service/src/platform/Platform.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <sqlite3.h>

namespace tarvelo {
namespace {

const char kSchema[] = R"sql(
CREATE TABLE keyword(
    id INTEGER PRIMARY KEY,
    keyword TEXT NOT NULL UNIQUE,
    count INTEGER NOT NULL);
CREATE INDEX keyword_rank ON keyword(count DESC, keyword);
CREATE VIRTUAL TABLE keyword_fts USING fts5(
    words, content='', columnsize=0, detail=none, tokenize="ascii tokenchars '+#&'");
CREATE TABLE import_log(
    id INTEGER PRIMARY KEY,
    file TEXT NOT NULL,
    format TEXT NOT NULL,
    imported_at TEXT NOT NULL,
    rows INTEGER NOT NULL,
    refused INTEGER NOT NULL,
    skipped INTEGER NOT NULL,
    note TEXT NOT NULL);
)sql";

bool FileExists(const std::string& path, std::int64_t* size = nullptr) {
    std::error_code error;
    const std::filesystem::path file = std::filesystem::u8path(path);
    if (!std::filesystem::exists(file, error))
        return false;
    if (size) {
        const std::uintmax_t bytes = std::filesystem::file_size(file, error);
        *size = error ? 0 : static_cast<std::int64_t>(bytes);
    }
    return true;
}

// How long opening waits for another process that holds the inventory locked.
constexpr int kOpenBusyMilliseconds = 2000;
constexpr int kBusyMilliseconds = 10000;

void MakeDirectories(const std::string& path) {
    const std::filesystem::path dir = std::filesystem::u8path(path).parent_path();
    std::error_code error;
    if (!dir.empty() && !std::filesystem::create_directories(dir, error) && error)
        throw CInventoryError("cannot create the directory " + dir.u8string());
}

} // namespace

bool FileIdentityOf(const std::string& path, SFileIdentity& identity) {
    return platform::FileIdentity(path, identity.device, identity.file);
}

CStatement::CStatement(sqlite3* db, const char* sql) : m_db(db) {
    const int rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        throw CInventoryError(std::string("inventory query failed: ") + sqlite3_errmsg(db), rc);
}

CStatement::~CStatement() {
    sqlite3_finalize(m_stmt);
}

CStatement& CStatement::Bind(int index, const std::string& text) {
    sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
}

CStatement& CStatement::Bind(int index, std::int64_t value) {
    sqlite3_bind_int64(m_stmt, index, value);
    return *this;
}

CStatement& CStatement::BindNull(int index) {
    sqlite3_bind_null(m_stmt, index);
    return *this;
}

bool CStatement::Step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    const std::string message = sqlite3_errmsg(m_db);
    sqlite3_reset(m_stmt);
    throw CInventoryError("inventory query failed: " + message, rc);
}

void CStatement::Reset() {
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

std::string CStatement::Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return text ? std::string(text, sqlite3_column_bytes(m_stmt, column)) : std::string();
}

std::int64_t CStatement::Int(int column) const {
    return sqlite3_column_int64(m_stmt, column);
}

bool CStatement::IsNull(int column) const {
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

std::string CInventory::DefaultPath() {
    return platform::InDirectory(platform::DataDirectory(), "inventory.db");
}

CInventory::CInventory(const std::string& path, EMode mode) : m_strPath(path) {
    std::int64_t size = 0;
    const bool exists = FileExists(path, &size);
    if (!exists && mode == EMode::ReadOnly)
        throw CInventoryError("no inventory at " + path +
                              ": load one with `tarvelo-suggest import FILE...` (or give "
                              "another with --db; " +
                              platform::SampleInventoryHint() + ")");
    // An empty file holds nothing to lose: an import makes it an inventory.
    if (exists && size == 0 && mode == EMode::ReadOnly)
        throw CInventoryError(path +
                              " is an empty file, not an inventory yet: import into it "
                              "with `tarvelo-suggest --db " +
                              path + " import FILE...`, or give another with --db");
    if (!exists)
        MakeDirectories(path);
    SFileIdentity before;
    FileIdentityOf(path, before);
    int flags =
        mode == EMode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    flags |= SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const CInventoryError error(m_db ? sqlite3_errmsg(m_db) : "out of memory", rc);
        sqlite3_close(m_db);
        m_db = nullptr;
        ThrowUnusable(error);
    }
    sqlite3_busy_timeout(m_db, kOpenBusyMilliseconds);
    sqlite3_extended_result_codes(m_db, 1);
    try {
        if (size == 0) {
            Exec("PRAGMA journal_mode=WAL");
            Exec("BEGIN");
            Exec(kSchema);
            Exec(("PRAGMA application_id=" + std::to_string(kApplicationId)).c_str());
            Exec(("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str());
            Exec("COMMIT");
        }
        CheckSchema();
        // The file that was read is the one that was there before opening.
        if (!FileIdentityOf(path, m_identity) || (exists && m_identity != before))
            throw CInventoryError(path + " was replaced while it was opened", SQLITE_BUSY);
    } catch (...) {
        sqlite3_close(m_db);
        m_db = nullptr;
        throw;
    }
    sqlite3_busy_timeout(m_db, kBusyMilliseconds);
}

CInventory::~CInventory() {
    m_seedQuery.reset();
    m_matchQuery.reset();
    m_rankQuery.reset();
    m_idRange.reset();
    m_sampleQuery.reset();
    sqlite3_close(m_db);
}

void CInventory::Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : sqlite3_errmsg(m_db);
        sqlite3_free(error);
        throw CInventoryError("inventory " + m_strPath + ": " + message, sqlite3_errcode(m_db));
    }
}

// Tells apart what keeps a good inventory from being read (another process's lock, a
// directory this user cannot write) from a file that is damaged or no inventory at all, so
// that removal is advised only where nothing is lost by it.
void CInventory::ThrowUnusable(const CInventoryError& error) const {
    const std::string detail = error.what();
    switch (error.SqliteCode() & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        throw CInventoryError(m_strPath + " is locked by another process (" + detail +
                                  "); the inventory is not damaged: try again when that "
                                  "process is done",
                              error.SqliteCode());
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        throw CInventoryError(m_strPath + " cannot be opened by this user (" + detail +
                                  "): reading it needs the file readable and its directory "
                                  "writable (for its -wal and -shm files); the inventory is "
                                  "not damaged",
                              error.SqliteCode());
    case SQLITE_NOTADB:
        throw CInventoryError(m_strPath + " is not a usable inventory (" + detail +
                                  "): it is not a database at all; remove it and import again, "
                                  "or give another with --db",
                              error.SqliteCode());
    case SQLITE_CORRUPT:
        throw CInventoryError(m_strPath + " is damaged (" + detail +
                                  "): move it away and import your files again, or give another "
                                  "with --db",
                              error.SqliteCode());
    default:
        throw CInventoryError(m_strPath + " cannot be read (" + detail + ")", error.SqliteCode());
    }
}

void CInventory::CheckSchema() {
    int applicationId = 0;
    try {
        CStatement app(m_db, "PRAGMA application_id");
        if (app.Step())
            applicationId = static_cast<int>(app.Int(0));
        CStatement user(m_db, "PRAGMA user_version");
        if (user.Step())
            m_nVersion = static_cast<int>(user.Int(0));
    } catch (const CInventoryError& error) {
        ThrowUnusable(CInventoryError(sqlite3_errmsg(m_db), error.SqliteCode()));
    }
    if (applicationId != kApplicationId)
        throw CInventoryError(m_strPath +
                              " is an SQLite database but not a Tarvelo inventory; give "
                              "another with --db");
    if (m_nVersion != 1 && m_nVersion != kSchemaVersion)
        throw CInventoryError(m_strPath + " has inventory format " + std::to_string(m_nVersion) +
                              ", this program reads formats 1 and " +
                              std::to_string(kSchemaVersion));
    try {
        // Reads the first pages of both tables: a damaged file shows here, not at the first
        // request.
        CStatement probe(m_db, "SELECT (SELECT max(id) FROM keyword),"
                               " (SELECT count(*) FROM import_log)");
        probe.Step();
        CStatement fts(m_db, "SELECT rowid FROM keyword_fts('\"a\"') LIMIT 1");
        fts.Step();
    } catch (const CInventoryError& error) {
        ThrowUnusable(CInventoryError(sqlite3_errmsg(m_db), error.SqliteCode()));
    }
}

CStatement& CInventory::MatchQuery() {
    if (!m_matchQuery)
        m_matchQuery = std::make_unique<CStatement>(
            m_db, "SELECT k.id, k.keyword, k.count FROM keyword_fts(?1) AS f"
                  " CROSS JOIN keyword AS k ON k.id = f.rowid WHERE f.rowid > ?2"
                  " ORDER BY f.rowid");
    return *m_matchQuery;
}

// What a lookup's passes over candidates share.
struct SCandidates {
    const SSearchQuery& search;
    std::int64_t seedId;
    std::size_t maxRows;
    const std::function<bool(const SMatch&)>& accept;
    std::size_t refused = 0;
    std::int64_t lastId = std::numeric_limits<std::int64_t>::min();
};

namespace {

// Reads candidates (id, keyword, count, in rank order) into the lookup's rows. True when the
// lookup is complete: its rows are, the candidates end, or kMaxRefused refusals cut it short.
// With a scanLimit, candidates the term turns down are not refusals, and after scanLimit of
// them it returns false, leaving the rest to a pass over the term's own matches.
bool ReadCandidates(CStatement& candidates, bool check, std::size_t scanLimit, SCandidates& state,
                    SLookup& result) {
    std::size_t passedOver = 0;
    while (candidates.Step()) {
        ++result.scanned;
        state.lastId = candidates.Int(0);
        if (state.lastId == state.seedId)
            continue;
        SMatch match{candidates.Text(1), candidates.Int(2)};
        const bool turnedDown = check && !Matches(state.search, MatchWords(match.keyword));
        if (turnedDown && scanLimit > 0) {
            if (++passedOver >= scanLimit)
                return false;
            continue;
        }
        result.turnedDown += turnedDown;
        if (turnedDown || (state.accept && !state.accept(match))) {
            if (++state.refused >= kMaxRefused) {
                result.cutShort = true;
                return true;
            }
            continue;
        }
        result.rows.push_back(std::move(match));
        if (result.rows.size() >= state.maxRows)
            return true;
    }
    return true;
}

} // namespace

bool CInventory::CommonBeginning(const SSearchQuery& search) {
    if (!m_idRange) {
        m_idRange = std::make_unique<CStatement>(
            m_db, "SELECT (SELECT min(id) FROM keyword), (SELECT max(id) FROM keyword)");
        m_sampleQuery = std::make_unique<CStatement>(
            m_db, "SELECT keyword FROM keyword WHERE id >= ?1 ORDER BY id LIMIT 1");
    }
    m_idRange->Step();
    const double first = static_cast<double>(m_idRange->Int(0));
    const double last = static_cast<double>(m_idRange->Int(1));
    m_idRange->Reset();
    std::size_t hits = 0;
    for (std::size_t k = 0; k < kPrefixSamples; ++k) {
        const double at = first + (last - first) * static_cast<double>(k) / kPrefixSamples;
        m_sampleQuery->Bind(1, static_cast<std::int64_t>(std::min(at, last)));
        if (m_sampleQuery->Step() &&
            MatchesClausesWithPrefixes(search, MatchWords(m_sampleQuery->Text(0))))
            ++hits;
        m_sampleQuery->Reset();
    }
    return hits >= kCommonPrefixHits;
}

bool CInventory::ReadPrefixCandidates(SCandidates& state, SLookup& result) {
    const std::string rest = FtsMatchWithoutPrefixes(state.search);
    if (rest.empty() && !m_rankQuery)
        m_rankQuery = std::make_unique<CStatement>(
            m_db, "SELECT id, keyword, count FROM keyword ORDER BY id");
    CStatement& candidates = rest.empty() ? *m_rankQuery : MatchQuery();
    if (!rest.empty())
        candidates.Bind(1, rest).Bind(2, state.lastId);
    const bool complete = ReadCandidates(candidates, true, kMaxPrefixScan, state, result);
    candidates.Reset();
    return complete;
}

SLookup CInventory::Lookup(const std::string& termUtf8, std::size_t maxRows,
                           const std::function<bool(const SMatch&)>& accept) {
    SLookup result;
    if (!m_seedQuery)
        m_seedQuery = std::make_unique<CStatement>(
            m_db, "SELECT id, keyword, count FROM keyword WHERE keyword = ?1");
    CStatement& matches = MatchQuery();
    // One read transaction, so the seed and the matches come from the same inventory even
    // while an import commits.
    Exec("BEGIN");
    try {
        std::int64_t seedId = 0;
        const SSearchQuery search = ParseSearch(termUtf8);
        result.seed.keyword = search.ownKeyword;
        m_seedQuery->Bind(1, result.seed.keyword);
        if (m_seedQuery->Step()) {
            result.seedFound = true;
            seedId = m_seedQuery->Int(0);
            result.seed.keyword = m_seedQuery->Text(1);
            result.seed.count = m_seedQuery->Int(2);
        }
        m_seedQuery->Reset();
        const std::string query = FtsMatch(search);
        if (!query.empty() && maxRows > 0) {
            SCandidates state{search, seedId, maxRows, accept};
            // FTS5 merges the lists of every word a beginning starts before it yields the
            // first row, at a cost that grows with the keywords that have it: for a common
            // beginning ("ka*") finding its rows among the rest of the term's candidates, in
            // rank order, is cheaper. Should those hold few of them after all, a bounded
            // number passed over ends that search.
            if (!HasPrefixes(search) || !CommonBeginning(search) ||
                !ReadPrefixCandidates(state, result)) {
                matches.Bind(1, query).Bind(2, state.lastId);
                ReadCandidates(matches, NeedsCheck(search), 0, state, result);
                matches.Reset();
            }
        }
        Exec("COMMIT");
    } catch (...) {
        m_seedQuery->Reset();
        matches.Reset();
        for (CStatement* statement : {m_rankQuery.get(), m_idRange.get(), m_sampleQuery.get()})
            if (statement)
                statement->Reset();
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    return result;
}

SMatchWalk CInventory::WalkMatches(const std::string& termUtf8, std::int64_t minCount,
                                   std::size_t maxRows,
                                   const std::function<void(const SMatch&)>& visit) {
    SMatchWalk walk;
    const SSearchQuery search = ParseSearch(termUtf8);
    const std::string query = FtsMatch(search);
    if (query.empty())
        return walk;
    const bool check = NeedsCheck(search);
    CStatement& matches = MatchQuery();
    Exec("BEGIN");
    try {
        matches.Bind(1, query).Bind(2, std::numeric_limits<std::int64_t>::min());
        std::size_t turnedDown = 0;
        // Counts fall along the rank, so the first count below minCount ends the walk.
        while (matches.Step() && matches.Int(2) >= minCount) {
            const SMatch match{matches.Text(1), matches.Int(2)};
            if (check && !Matches(search, MatchWords(match.keyword))) {
                if (++turnedDown >= kMaxWalkTurnedDown) {
                    walk.cutShort = true;
                    break;
                }
                continue;
            }
            if (walk.rows == maxRows) {
                walk.more = true;
                break;
            }
            visit(match);
            ++walk.rows;
        }
        matches.Reset();
        Exec("COMMIT");
    } catch (...) {
        matches.Reset();
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    return walk;
}

std::vector<SMatch> CInventory::LookupBySorting(const std::string& termUtf8, std::size_t maxRows) {
    std::vector<SMatch> rows;
    const std::string query = FtsMatch(ParseSearch(termUtf8));
    if (query.empty())
        return rows;
    CStatement statement(m_db, "SELECT k.keyword, k.count FROM keyword_fts(?1) AS f"
                               " CROSS JOIN keyword AS k ON k.id = f.rowid"
                               " ORDER BY k.count DESC, k.keyword LIMIT ?2");
    statement.Bind(1, query).Bind(2, static_cast<std::int64_t>(maxRows));
    while (statement.Step())
        rows.push_back({statement.Text(0), statement.Int(1)});
    return rows;
}

SStats CInventory::Stats() {
    SStats stats;
    stats.path = m_strPath;
    FileExists(m_strPath, &stats.fileBytes);
    CStatement totals(m_db, "SELECT count(*), coalesce(sum(count), 0),"
                            " coalesce(sum(count = 0), 0) FROM keyword");
    if (totals.Step()) {
        stats.keywords = totals.Int(0);
        stats.totalCount = totals.Int(1);
        stats.zeroCounts = totals.Int(2);
    }
    CStatement top(m_db, "SELECT keyword, count FROM keyword ORDER BY id LIMIT 1");
    if (top.Step()) {
        stats.highestKeyword = top.Text(0);
        stats.highestCount = top.Int(1);
    }
    CStatement log(m_db, "SELECT file, format, imported_at, rows, refused, skipped, note"
                         " FROM import_log ORDER BY id");
    while (log.Step())
        stats.imports.push_back({log.Text(0), log.Text(1), log.Text(2), log.Text(6), log.Int(3),
                                 log.Int(4), log.Int(5)});
    return stats;
}

} // namespace tarvelo
