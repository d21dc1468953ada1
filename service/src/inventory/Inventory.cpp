#include "service/src/inventory/Inventory.h"

#include "service/src/text/SearchSyntax.h"
#include "service/src/text/Text.h"

#include "service/src/platform/Platform.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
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

// ---- The file's identity and its write-ahead log ------------------------------------------
//
// SQLite's write-ahead log (PATH-wal) names no database: whatever file stands at PATH is read
// together with it. So each inventory carries an identity on its first page (a view whose text
// is a random id), and every import transaction rewrites that page: the log of any committed
// import then holds the identity of the file it was written for, and a log left by another
// file is told apart before it is read.

constexpr char kMarkerPrefix[] = "inventory-file:";
constexpr std::size_t kMarkerHexDigits = 32;

// A random identity. A reproducible build (SOURCE_DATE_EPOCH set) must make the same file from
// the same sources, so there it comes from that time: such files are copies of one another.
std::string NewFileMarker() {
    static const char kHex[] = "0123456789abcdef";
    const char* fixed = std::getenv("SOURCE_DATE_EPOCH");
    std::mt19937_64 random(fixed && *fixed ? std::strtoull(fixed, nullptr, 10)
                                           : (std::uint64_t(std::random_device()()) << 32) ^
                                                 std::random_device()());
    std::string marker = kMarkerPrefix;
    for (std::size_t i = 0; i < kMarkerHexDigits; ++i)
        marker += kHex[random() & 15];
    return marker;
}

// The identity a page image holds, or "" when it holds none (an inventory made before
// identities, or not the first page).
std::string MarkerIn(const std::string& page) {
    const std::size_t at = page.find(kMarkerPrefix);
    if (at == std::string::npos)
        return std::string();
    const std::size_t end = at + sizeof kMarkerPrefix - 1 + kMarkerHexDigits;
    return end <= page.size() ? page.substr(at, end - at) : std::string();
}

std::uint32_t BigEndian32(const unsigned char* bytes) {
    return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) |
           (std::uint32_t(bytes[2]) << 8) | bytes[3];
}

// SQLite's log checksum: over 32-bit words in the byte order the log's magic number names.
void LogChecksum(const unsigned char* data, std::size_t bytes, bool bigEndian,
                 std::array<std::uint32_t, 2>& sum) {
    const auto word = [&](std::size_t at) {
        const unsigned char* w = data + at;
        return bigEndian ? BigEndian32(w)
                         : (std::uint32_t(w[3]) << 24) | (std::uint32_t(w[2]) << 16) |
                               (std::uint32_t(w[1]) << 8) | w[0];
    };
    for (std::size_t at = 0; at + 8 <= bytes; at += 8) {
        sum[0] += word(at) + sum[1];
        sum[1] += word(at + 4) + sum[0];
    }
}

// The first page as the log's committed transactions leave it, or nothing when the log holds
// no committed image of it. Frames count while their salts and checksums chain from the
// header, as SQLite's own recovery counts them.
std::optional<std::string> CommittedFirstPage(const std::string& logPath) {
    std::ifstream in(std::filesystem::u8path(logPath), std::ios::binary);
    unsigned char header[32];
    if (!in.read(reinterpret_cast<char*>(header), sizeof header))
        return std::nullopt;
    const std::uint32_t magic = BigEndian32(header);
    const std::uint32_t pageSize = BigEndian32(header + 8);
    if ((magic & ~1u) != 0x377f0682u || pageSize < 512 || pageSize > 65536 ||
        (pageSize & (pageSize - 1)) != 0)
        return std::nullopt;
    const bool bigEndian = magic & 1;
    std::array<std::uint32_t, 2> sum{0, 0};
    LogChecksum(header, 24, bigEndian, sum);
    if (sum[0] != BigEndian32(header + 24) || sum[1] != BigEndian32(header + 28))
        return std::nullopt;
    std::optional<std::string> committed, pending;
    std::string frame(24 + pageSize, '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(frame.data());
    while (in.read(frame.data(), static_cast<std::streamsize>(frame.size()))) {
        if (std::memcmp(bytes + 8, header + 16, 8) != 0)
            break;
        LogChecksum(bytes, 8, bigEndian, sum);
        LogChecksum(bytes + 24, pageSize, bigEndian, sum);
        if (sum[0] != BigEndian32(bytes + 16) || sum[1] != BigEndian32(bytes + 20))
            break;
        if (BigEndian32(bytes) == 1)
            pending = frame.substr(24);
        if (BigEndian32(bytes + 4) != 0) // a commit frame
            committed = pending;
    }
    return committed;
}

// The database file's own first page, as far as it could be read.
std::string FileFirstPage(const std::string& path) {
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    std::string page(65536, '\0');
    in.read(page.data(), static_cast<std::streamsize>(page.size()));
    page.resize(static_cast<std::size_t>(in.gcount()));
    return page;
}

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

// The name SQLite opens a file that never changes by: a URI with immutable=1. Only "%", "?"
// and "#" are special in its path; a UNC path's "//" needs the empty authority before it.
std::string ImmutableUri(const std::string& path) {
    std::string uri = "file:";
    std::string slashed = path;
    for (char& ch : slashed)
        if (ch == '\\')
            ch = '/';
    if (slashed.rfind("//", 0) == 0)
        uri += "//";
    for (const char ch : slashed) {
        if (ch == '%' || ch == '?' || ch == '#') {
            static const char kHex[] = "0123456789ABCDEF";
            uri += '%';
            uri += kHex[static_cast<unsigned char>(ch) >> 4];
            uri += kHex[ch & 15];
        } else {
            uri += ch;
        }
    }
    return uri + "?immutable=1";
}

} // namespace

void RefuseDirectory(const std::string& path) {
    std::error_code error;
    if (std::filesystem::is_directory(std::filesystem::u8path(path), error))
        throw CInventoryError(path + " is a directory, not an inventory file: give the path of "
                                     "a file with --db");
}

bool IsProgramSample(const std::string& path) {
    const std::string sample = platform::SampleInventory();
    SFileIdentity file, program;
    return !sample.empty() && FileIdentityOf(path, file) && FileIdentityOf(sample, program) &&
           file == program;
}

bool HoldsKeywords(const std::string& path) {
    try {
        CInventory inventory(path, CInventory::EMode::ReadOnly);
        return inventory.HoldsKeywords();
    } catch (const CInventoryError&) {
        return false;
    }
}

SChosenInventory ChooseInventory(const std::string& dbPath, bool given) {
    const std::string sample = platform::SampleInventory();
    if (given || sample.empty() || !FileExists(sample) || HoldsKeywords(dbPath))
        return {dbPath, std::string()};
    return {sample, dbPath};
}

bool LogBelongsToFile(const std::string& path) {
    std::int64_t size = 0;
    if (!FileExists(path + "-wal", &size) || size == 0)
        return true;
    // Checked twice before refusing: a checkpoint may be writing the first page just then.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::optional<std::string> logged = CommittedFirstPage(path + "-wal");
        if (!logged || MarkerIn(*logged) == MarkerIn(FileFirstPage(path)))
            return true;
    }
    return false;
}

void EmptyLog(const std::string& path) {
    std::int64_t size = 0;
    if (!FileExists(path, &size) || size == 0 || IsProgramSample(path) || !LogBelongsToFile(path))
        return;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, kBusyMilliseconds);
        sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    }
    // Closing the last connection also removes the log and its index (-shm).
    sqlite3_close(db);
}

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
    RefuseDirectory(path);
    std::int64_t size = 0;
    const bool exists = FileExists(path, &size);
    if (exists && IsProgramSample(path)) {
        if (mode == EMode::ReadWrite)
            throw CInventoryError(path + " is the sample inventory that comes with the program "
                                         "and is only read: import into your own inventory "
                                         "(leave out --db), or give another with --db");
        mode = EMode::Fixed;
    }
    if (mode == EMode::Fixed)
        OpenFixed(exists, size);
    else
        Open(mode, exists, size);
    sqlite3_busy_timeout(m_db, kBusyMilliseconds);
}

// A file nothing changes: read as it stands (a log beside it, left by an older program that
// wrote one, is not read either), its identity that of the file opened.
void CInventory::OpenFixed(bool exists, std::int64_t size) {
    if (!exists || size == 0)
        throw CInventoryError("no inventory at " + m_strPath + " (" +
                              platform::SampleInventoryHint() + ")");
    const int rc = sqlite3_open_v2(ImmutableUri(m_strPath).c_str(), &m_db,
                                   SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        const CInventoryError error(m_db ? sqlite3_errmsg(m_db) : "out of memory", rc);
        sqlite3_close(m_db);
        m_db = nullptr;
        ThrowUnusable(error);
    }
    sqlite3_extended_result_codes(m_db, 1);
    try {
        CheckSchema();
        if (!FileIdentityOf(m_strPath, m_identity))
            throw CInventoryError(m_strPath + " was removed while it was opened", SQLITE_BUSY);
    } catch (...) {
        sqlite3_close(m_db);
        m_db = nullptr;
        throw;
    }
}

void CInventory::Open(EMode mode, bool exists, std::int64_t size) {
    const std::string& path = m_strPath;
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
    if (exists && !LogBelongsToFile(path))
        throw CInventoryError(
            path + " has a write-ahead log (" + path +
            "-wal) left by another inventory that stood at this path before; it is not read "
            "with this file. Move " +
            path + "-wal and " + path +
            "-shm away (beside the inventory they came from, with its name and the same "
            "endings, they still hold its last changes), then start again");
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
            Exec(("CREATE VIEW inventory_file(id) AS SELECT '" + NewFileMarker() + "'").c_str());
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
        const CInventoryError failure("inventory " + m_strPath + ": " + message,
                                      sqlite3_extended_errcode(m_db));
        // Another import or a reader holding the inventory too long: said as at opening.
        if ((failure.SqliteCode() & 0xFF) == SQLITE_BUSY)
            ThrowUnusable(CInventoryError(message, failure.SqliteCode()));
        throw failure;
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
                                  "): move it away together with its " + m_strPath + "-wal and " +
                                  m_strPath +
                                  "-shm files, then import your files again, or give "
                                  "another with --db",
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
    if (m_nVersion < 1 || m_nVersion > kSchemaVersion)
        throw CInventoryError(m_strPath + " has inventory format " + std::to_string(m_nVersion) +
                              ", this program reads formats 1 to " +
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
    ETextRules rules;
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
        const bool turnedDown =
            check && !Matches(state.search, KeywordWords(match.keyword, state.rules));
        if (turnedDown && scanLimit > 0) {
            if (++passedOver >= scanLimit)
                return false;
            continue;
        }
        result.turnedDown += turnedDown;
        const bool refused = !turnedDown && state.accept && !state.accept(match);
        result.refused += refused;
        if (turnedDown || refused) {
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
            MatchesClausesWithPrefixes(search, KeywordWords(m_sampleQuery->Text(0), Rules())))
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

ETextRules CInventory::Rules() const {
    return m_nVersion >= kUnicodeVersion ? ETextRules::Unicode : ETextRules::Legacy;
}

void CInventory::StampFile() {
    CStatement marked(m_db, "SELECT 1 FROM sqlite_schema WHERE name = 'inventory_file'");
    if (!marked.Step())
        Exec(("CREATE VIEW inventory_file(id) AS SELECT '" + NewFileMarker() + "'").c_str());
    // Rewriting the header puts the first page, with the identity, into this transaction.
    Exec(("PRAGMA user_version=" + std::to_string(m_nVersion)).c_str());
}

void CInventory::EmptyLog() {
    // What was committed stays committed whatever this says: a log it could not empty is
    // emptied by the next import or server stop.
    sqlite3_exec(m_db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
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
        const SSearchQuery search = ParseSearch(termUtf8, Rules());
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
            SCandidates state{search, Rules(), seedId, maxRows, accept};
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
    const SSearchQuery search = ParseSearch(termUtf8, Rules());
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
            if (check && !Matches(search, KeywordWords(match.keyword, Rules()))) {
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
    const std::string query = FtsMatch(ParseSearch(termUtf8, Rules()));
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

bool CInventory::HoldsKeywords() {
    CStatement any(m_db, "SELECT 1 FROM keyword LIMIT 1");
    return any.Step();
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
