// Opening an inventory and what it holds; lookups are in Lookup.cpp.

#include "service/src/inventory/Inventory.h"

#include "service/src/inventory/InventoryChoice.h"
#include "service/src/inventory/PrivateName.h"
#include "service/src/inventory/Spelling.h"
#include "service/src/inventory/WriteAheadLog.h"
#include "service/src/platform/Platform.h"
#include "service/src/text/Hex.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sqlite3.h>

namespace tarvelo {
namespace {

const char kSchema[] = R"sql(
CREATE TABLE keyword(
    id INTEGER PRIMARY KEY,
    keyword TEXT NOT NULL UNIQUE,
    count INTEGER NOT NULL);
CREATE INDEX keyword_rank ON keyword(count DESC, keyword);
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

} // namespace

const char kWordIndexSchema[] = R"sql(
CREATE VIRTUAL TABLE keyword_fts USING fts5(
    words, content='', columnsize=0, detail=none, prefix='2 3 4 5',
    tokenize="ascii tokenchars '+#&_'");
CREATE TABLE IF NOT EXISTS inventory_words(languages TEXT NOT NULL, signature TEXT NOT NULL);
)sql";

namespace {

// How long opening waits for another process that holds the inventory locked, and how long a
// statement waits later.
constexpr int kOpenBusyMilliseconds = 2000;
constexpr int kBusyMilliseconds = 10000;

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
        if (ch == '%' || ch == '?' || ch == '#')
            uri += PercentEscape(static_cast<unsigned char>(ch));
        else
            uri += ch;
    }
    return uri + "?immutable=1";
}

// Keeps the log at path (PATH-wal) under a new name beside it, where nothing reads it.
void SetLogAside(const std::string& path) {
    std::string kept = path + "-wal.kept";
    for (int n = 2; FileExists(kept); ++n)
        kept = path + "-wal.kept-" + std::to_string(n);
    std::error_code error;
    std::filesystem::rename(std::filesystem::u8path(path + "-wal"), std::filesystem::u8path(kept),
                            error);
    if (error)
        return; // another process set it aside just now
    std::filesystem::remove(std::filesystem::u8path(path + "-shm"), error);
    std::clog << "tarvelo-suggest: " << path << "-wal, a write-ahead log left at " << path
              << ", holds changes that nothing shows to be this inventory's, so it was not read; "
                 "it is kept as "
              << kept << ". If the last import into " << path
              << " is missing, import its files again.\n";
}

// A log left at the path itself (by an earlier version, or where the folder holds no private
// names) is read with the file only when it names the file's identity: through the private
// name, once moved to it, or in place. One that names another file's identity is refused with
// what to do; one that names none is set aside.
void DealWithLogAtPath(const std::string& path, const std::string& name) {
    switch (LogAtPath(path)) {
    case ELogAtPath::None:
        return;
    case ELogAtPath::Other:
        throw CInventoryError(
            path + " has a write-ahead log (" + path +
            "-wal) left by another inventory that stood at this path before; it is not read "
            "with this file. Move " +
            path + "-wal and " + path +
            "-shm away (beside the inventory they came from, with its name and the same "
            "endings, they still hold its last changes), then start again");
    case ELogAtPath::Same:
        if (name == path)
            return;
        if (!FileExists(name + "-wal") && !FileExists(name + "-shm")) {
            std::error_code error;
            std::filesystem::rename(std::filesystem::u8path(path + "-wal"),
                                    std::filesystem::u8path(name + "-wal"), error);
            std::filesystem::remove(std::filesystem::u8path(path + "-shm"), error);
            return;
        }
        break; // the file has a log of its own already: the two are never mixed
    case ELogAtPath::Unknown:
        break;
    }
    SetLogAside(path);
}

// The name to open the file at path by (its private name where the folder holds one), with
// the file that name holds.
std::string NameToOpen(const std::string& path, SFileIdentity& file) {
    SPrivateName own;
    if (PrivateNameOf(path, own)) {
        file = own.file;
        return own.name;
    }
    FileIdentityOf(path, file);
    return path;
}

} // namespace

void EmptyLog(const std::string& path) {
    std::int64_t size = 0;
    if (!FileSize(path, size) || size == 0 || IsProgramSample(path))
        return;
    try {
        SFileIdentity file;
        const std::string name = NameToOpen(path, file);
        // By path only a log that is the file's own, or none, is emptied into it.
        const ELogAtPath log = name == path ? LogAtPath(path) : ELogAtPath::None;
        if (log == ELogAtPath::None || log == ELogAtPath::Same)
            EmptyLogThrough(name);
    } catch (const CInventoryError&) {
        // Gone meanwhile: nothing to empty.
    }
    TidyPrivateNames(path);
}

std::string CInventory::DefaultPath() {
    return platform::InDirectory(platform::DataDirectory(), "inventory.db");
}

CInventory::CInventory(const std::string& path, EMode mode) : m_strPath(path) {
    RefuseDirectory(path);
    RegisterSpelling();
    std::int64_t size = 0;
    const bool exists = FileSize(path, size);
    if (exists && IsProgramSample(path)) {
        if (mode == EMode::ReadWrite)
            throw CInventoryError(path + " is the sample inventory that comes with the program "
                                         "and is only read: import into your own inventory "
                                         "(leave out --db), or give another with --db");
        mode = EMode::Fixed;
    }
    m_strOpenName = path;
    if (mode == EMode::Fixed)
        OpenFixed(exists, size);
    else
        Open(mode, exists, size);
    sqlite3_busy_timeout(m_db, kBusyMilliseconds);
}

CInventory::CInventory(std::string path) : m_strPath(std::move(path)), m_nVersion(kSchemaVersion) {}

// A file nothing changes: read as it stands (a log beside it, left by an older program that
// wrote one, is not read either), its identity that of the file opened.
void CInventory::OpenFixed(bool exists, std::int64_t size) {
    if (!exists || size == 0)
        throw CInventoryError("no inventory at " + m_strPath + " (" +
                              platform::SampleInventoryHint() + ")");
    const int rc =
        sqlite3_open_v2(ImmutableUri(m_strPath).c_str(), &m_db,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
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
    if (!exists) {
        // The file comes first, so that it has a private name before SQLite opens it.
        MakeDirectories(path);
        if (!std::ofstream(std::filesystem::u8path(path), std::ios::app))
            ThrowUnusable(CInventoryError("cannot create the file", SQLITE_CANTOPEN));
    }
    SFileIdentity before;
    m_strOpenName = NameToOpen(path, before);
    const std::string& name = m_strOpenName;
    if (exists && size > 0)
        DealWithLogAtPath(path, name);
    const int flags = (mode == EMode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) |
                      SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(name.c_str(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const CInventoryError error(m_db ? sqlite3_errmsg(m_db) : "out of memory", rc);
        sqlite3_close(m_db);
        m_db = nullptr;
        // A private name removed just then, with the file it held gone from the path.
        if (name != path && !FileExists(name))
            throw CInventoryError(path + " was replaced while it was opened", SQLITE_BUSY);
        ThrowUnusable(error);
    }
    sqlite3_busy_timeout(m_db, kOpenBusyMilliseconds);
    sqlite3_extended_result_codes(m_db, 1);
    try {
        if (size == 0) {
            Exec("PRAGMA journal_mode=WAL");
            Exec("BEGIN");
            Exec(kSchema);
            Exec(kWordIndexSchema);
            Exec(("CREATE VIEW inventory_file(id) AS SELECT '" + NewFileMarker() + "'").c_str());
            Exec(("PRAGMA application_id=" + std::to_string(kApplicationId)).c_str());
            Exec(("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str());
            Exec("COMMIT");
        }
        CheckSchema();
        // The file that was read is the one at the path, under both its names.
        SFileIdentity named;
        if (!FileIdentityOf(path, m_identity) || m_identity != before ||
            !FileIdentityOf(name, named) || named != before)
            throw CInventoryError(path + " was replaced while it was opened", SQLITE_BUSY);
    } catch (...) {
        sqlite3_close(m_db);
        m_db = nullptr;
        throw;
    }
    TidyPrivateNames(path);
}

CInventory::~CInventory() {
    // The prepared statements are members, finalized after this body: close_v2 closes the
    // connection once the last of them is, whichever statements the class comes to have.
    sqlite3_close_v2(m_db);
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

ETextRules CInventory::Rules() const {
    if (m_nVersion >= kVariantsVersion)
        return ETextRules::Variants;
    return m_nVersion >= kUnicodeVersion ? ETextRules::Unicode : ETextRules::Legacy;
}

void CInventory::ReadFormat() {
    if (!m_formatQuery)
        m_formatQuery = std::make_unique<CStatement>(m_db, "PRAGMA user_version");
    if (m_formatQuery->Step())
        m_nVersion = static_cast<int>(m_formatQuery->Int(0));
    m_formatQuery->Reset();
    if (m_nVersion < kVariantsVersion)
        return;
    if (!m_languageQuery)
        m_languageQuery = std::make_unique<CStatement>(
            m_db, "SELECT languages, signature FROM inventory_words");
    const std::string languages = m_languageQuery->Step() ? m_languageQuery->Text(0) : "";
    m_languageQuery->Reset();
    if (languages != m_strLanguages)
        UseLanguages(languages);
}

void CInventory::UseLanguages(const std::string& languages) {
    m_strLanguages = languages;
    // In place: whoever holds Variants() over several lookups (CGroups, over a walk) reads
    // by the inventory's languages still when the next lookup finds them changed.
    if (m_variants)
        *m_variants = CVariants(LanguageList(languages));
    else
        m_variants = std::make_unique<CVariants>(LanguageList(languages));
}

CVariants& CInventory::Variants() {
    // Asked for before any lookup, they are the languages the inventory has.
    if (!m_variants)
        ReadFormat();
    if (!m_variants)
        UseLanguages(m_strLanguages);
    return *m_variants;
}

namespace {

// A column of the row of inventory_words, "" before format 4.
std::string StoredWords(sqlite3* db, const std::string& column) {
    CStatement table(db, "SELECT 1 FROM sqlite_schema WHERE name = 'inventory_words'");
    if (!table.Step())
        return "";
    CStatement stored(db, ("SELECT " + column + " FROM inventory_words").c_str());
    return stored.Step() ? stored.Text(0) : "";
}

} // namespace

std::string CInventory::StoredWordSignature() {
    return StoredWords(m_db, "signature");
}

std::string CInventory::StoredLanguages() {
    return StoredWords(m_db, "languages");
}

std::vector<std::string> LanguageList(const std::string& languages) {
    std::vector<std::string> list;
    std::size_t start = 0;
    while (start < languages.size()) {
        std::size_t end = languages.find(' ', start);
        if (end == std::string::npos)
            end = languages.size();
        if (end > start)
            list.push_back(languages.substr(start, end - start));
        start = end + 1;
    }
    return list;
}

void CInventory::GiveIdentity() {
    {
        CStatement marked(m_db, "SELECT 1 FROM sqlite_schema WHERE name = 'inventory_file'");
        if (marked.Step())
            return;
    }
    Exec("BEGIN IMMEDIATE");
    try {
        Exec(("CREATE VIEW inventory_file(id) AS SELECT '" + NewFileMarker() + "'").c_str());
        Exec("COMMIT");
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    // A log at the path is told apart by the identity on the file's first page, so that page
    // must hold it before an import's log does. A log by a private name is the file's own.
    if (m_strOpenName == m_strPath)
        EmptyLog();
}

void CInventory::MarkFirstPage() {
    // Rewriting the header puts the first page into the transaction.
    Exec(("PRAGMA user_version=" + std::to_string(m_nVersion)).c_str());
}

void CInventory::Write(const std::function<void()>& write) {
    GiveIdentity();
    Exec("BEGIN IMMEDIATE");
    try {
        MarkFirstPage();
        write();
        Exec("COMMIT");
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    EmptyLog();
}

void CInventory::EmptyLog() {
    // What was committed stays committed whatever this says: a log it could not empty is
    // emptied by the next import or server stop.
    sqlite3_exec(m_db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
}

bool CInventory::HoldsKeywords() {
    CStatement any(m_db, "SELECT 1 FROM keyword LIMIT 1");
    return any.Step();
}

SStats CInventory::Stats() {
    SStats stats;
    stats.path = m_strPath;
    FileSize(m_strPath, stats.fileBytes);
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
    stats.languages = StoredLanguages();
    stats.wordSignature = StoredWordSignature();
    CStatement kept(m_db, "SELECT 1 FROM sqlite_schema WHERE name = 'refused_keyword'");
    if (kept.Step()) {
        CStatement refused(m_db, "SELECT keyword, count, reason, refused_at FROM refused_keyword"
                                 " ORDER BY rowid");
        while (refused.Step())
            stats.refused.push_back(
                {refused.Text(0), refused.Int(1), refused.Text(2), refused.Text(3)});
    }
    return stats;
}

} // namespace tarvelo
