#include "service/src/inventory/KeywordColumns.h"

#include "service/src/inventory/Statement.h"

#include <sqlite3.h>

#include <iterator>
#include <map>
#include <mutex>

namespace tarvelo {
namespace {

// The keyword's sources, newest first: the import of the keywords held before sources were
// kept last, whatever its id.
const char kReadSql[] =
    "SELECT s.cpc, s.currency, s.competition, s.competition_index, s.difficulty, s.intent,"
    " s.monthly, s.clicks, s.impressions, s.ctr, s.position, f.name, i.imported_at"
    " FROM keyword_source s JOIN import_file f ON f.id = s.file_id"
    " JOIN import i ON i.id = f.import_id"
    " WHERE s.keyword = ?1 ORDER BY i.before ASC, i.id DESC, f.id DESC";

bool TableExists(sqlite3* db, const char* name) {
    CStatement query(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
    query.Bind(1, std::string(name));
    return query.Step();
}

bool AnyValue(sqlite3* db, const char* sql) {
    CStatement query(db, sql);
    return query.Step() && query.Int(0) != 0;
}

void TakeReal(std::optional<double>& value, const CStatement& row, int column) {
    if (!value && !row.IsNull(column))
        value = row.Real(column);
}

void TakeInt(std::optional<std::int64_t>& value, const CStatement& row, int column) {
    if (!value && !row.IsNull(column))
        value = row.Int(column);
}

void TakeText(std::string& value, const CStatement& row, int column) {
    if (value.empty() && !row.IsNull(column))
        value = row.Text(column);
}

} // namespace

CKeywordColumns::CKeywordColumns(sqlite3* db) : m_db(db) {
    m_bTables = TableExists(db, "keyword_source") && TableExists(db, "import_file") &&
                TableExists(db, "import");
}

CKeywordColumns::~CKeywordColumns() = default;

// Which columns hold a value takes a scan of keyword_source for each column that holds none,
// too slow for every page of a large inventory: it is kept for each file until its sources
// change. Their files tell: an import adds files, taking one back removes them.
SColumnsPresent CKeywordColumns::Present() {
    if (!m_bTables)
        return SColumnsPresent();
    CStatement files(m_db, "SELECT count(*), coalesce(max(f.id), 0), coalesce(sum(f.rows), 0),"
                           " coalesce(max(i.imported_at), '') FROM import_file f"
                           " JOIN import i ON i.id = f.import_id");
    files.Step();
    const std::string sources = std::to_string(files.Int(0)) + " " +
                                std::to_string(files.Int(1)) + " " +
                                std::to_string(files.Int(2)) + " " + files.Text(3);
    const char* file = sqlite3_db_filename(m_db, "main");
    const std::string key = std::string(file ? file : "") + "\n" + sources;
    static std::mutex mutex;
    static std::map<std::string, SColumnsPresent> known; // by file: its sources, their columns
    {
        const std::lock_guard<std::mutex> lock(mutex);
        const auto it = known.find(key);
        if (it != known.end())
            return it->second;
    }
    const SColumnsPresent present = ScanPresent();
    const std::lock_guard<std::mutex> lock(mutex);
    // One entry a file: its sources as they are now.
    for (auto it = known.begin(); it != known.end();)
        it = it->first.compare(0, it->first.find('\n') + 1, key, 0, key.find('\n') + 1) == 0
                 ? known.erase(it)
                 : std::next(it);
    known[key] = present;
    return present;
}

SColumnsPresent CKeywordColumns::ScanPresent() {
    SColumnsPresent present;
    const auto any = [&](const char* column) {
        return AnyValue(m_db, ("SELECT EXISTS(SELECT 1 FROM keyword_source WHERE " +
                               std::string(column) + " IS NOT NULL AND " + column + " != '')")
                                  .c_str());
    };
    present.cpc = any("cpc");
    present.competition = any("competition") || any("competition_index");
    present.difficulty = any("difficulty");
    present.intent = any("intent");
    present.clicks = any("clicks");
    present.impressions = any("impressions");
    present.ctr = any("ctr");
    present.position = any("position");
    present.monthly = any("monthly");
    // A source is worth a column once some keyword has any further value.
    present.source = present.cpc || present.competition || present.difficulty ||
                     present.intent || present.clicks || present.impressions || present.ctr ||
                     present.position || present.monthly;
    return present;
}

SKeywordColumns CKeywordColumns::Read(const std::string& keyword) {
    SKeywordColumns columns;
    if (!m_bTables)
        return columns;
    if (!m_read)
        m_read = std::make_unique<CStatement>(m_db, kReadSql);
    m_read->Reset();
    m_read->Bind(1, keyword);
    SKeywordMetrics& m = columns.metrics;
    bool first = true;
    while (m_read->Step()) {
        if (first) {
            columns.source = m_read->Text(11);
            columns.importedAt = m_read->Text(12);
            first = false;
        }
        // A CPC keeps its own currency, from the same source.
        if (!m.cpc && !m_read->IsNull(0)) {
            m.cpc = m_read->Real(0);
            m.currency = m_read->Text(1);
        }
        TakeText(m.competition, *m_read, 2);
        TakeReal(m.competitionIndex, *m_read, 3);
        TakeReal(m.difficulty, *m_read, 4);
        TakeText(m.intent, *m_read, 5);
        TakeText(m.monthly, *m_read, 6);
        TakeInt(m.clicks, *m_read, 7);
        TakeInt(m.impressions, *m_read, 8);
        TakeReal(m.ctr, *m_read, 9);
        TakeReal(m.position, *m_read, 10);
    }
    m_read->Reset();
    return columns;
}

} // namespace tarvelo
