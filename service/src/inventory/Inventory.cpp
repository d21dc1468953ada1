#include "service/src/inventory/Inventory.h"

#include "service/src/text/Text.h"

#include "service/src/platform/Platform.h"

#include <filesystem>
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

SLookup CInventory::Lookup(const std::string& termUtf8, std::size_t maxRows,
                           const std::function<bool(const SMatch&)>& accept) {
    SLookup result;
    if (!m_seedQuery)
        m_seedQuery = std::make_unique<CStatement>(
            m_db, "SELECT id, keyword, count FROM keyword WHERE keyword = ?1");
    if (!m_matchQuery)
        m_matchQuery = std::make_unique<CStatement>(
            m_db, "SELECT k.id, k.keyword, k.count FROM keyword_fts(?1) AS f"
                  " CROSS JOIN keyword AS k ON k.id = f.rowid ORDER BY f.rowid");
    // One read transaction, so the seed and the matches come from the same inventory even
    // while an import commits.
    Exec("BEGIN");
    try {
        std::int64_t seedId = 0;
        result.seed.keyword = KeywordKey(termUtf8);
        m_seedQuery->Bind(1, result.seed.keyword);
        if (m_seedQuery->Step()) {
            result.seedFound = true;
            seedId = m_seedQuery->Int(0);
            result.seed.keyword = m_seedQuery->Text(1);
            result.seed.count = m_seedQuery->Int(2);
        }
        m_seedQuery->Reset();
        const std::string query = FtsQuery(termUtf8);
        if (!query.empty() && maxRows > 0) {
            m_matchQuery->Bind(1, query);
            std::size_t refused = 0;
            while (m_matchQuery->Step()) {
                ++result.scanned;
                if (m_matchQuery->Int(0) == seedId)
                    continue;
                SMatch match{m_matchQuery->Text(1), m_matchQuery->Int(2)};
                if (accept && !accept(match)) {
                    if (++refused >= kMaxRefused) {
                        result.cutShort = true;
                        break;
                    }
                    continue;
                }
                result.rows.push_back(std::move(match));
                if (result.rows.size() >= maxRows)
                    break;
            }
            m_matchQuery->Reset();
        }
        Exec("COMMIT");
    } catch (...) {
        m_seedQuery->Reset();
        m_matchQuery->Reset();
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    return result;
}

std::vector<SMatch> CInventory::LookupBySorting(const std::string& termUtf8, std::size_t maxRows) {
    std::vector<SMatch> rows;
    const std::string query = FtsQuery(termUtf8);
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
