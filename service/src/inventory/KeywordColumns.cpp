#include "service/src/inventory/KeywordColumns.h"

#include "service/src/inventory/Statement.h"

#include <sqlite3.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace tarvelo {
namespace {

// The files are few and read once; a keyword's rows are then read by the key alone, which is
// what a walk over many matches needs.
const char kFilesSql[] =
    "SELECT f.id, f.name, i.imported_at, i.before, i.id FROM import_file f"
    " JOIN import i ON i.id = f.import_id";
const char kReadSql[] =
    "SELECT file_id, cpc, currency, competition, competition_index, difficulty, intent, monthly,"
    " clicks, impressions, ctr, position FROM keyword_source WHERE keyword = ?1";

// The newer source's value where the keyword has none yet.
template <typename T> void Take(std::optional<T>& value, const std::optional<T>& from) {
    if (!value)
        value = from;
}
void Take(std::string& value, const std::string& from) {
    if (value.empty())
        value = from;
}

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

// The file's name without its folders: a command's import records the path as it was typed,
// on Windows or elsewhere.
std::string FileNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

CKeywordColumns::CKeywordColumns(sqlite3* db) : m_db(db) {
    // An inventory that is no SQLite file (null) keeps no sources: as a file without the tables.
    m_bTables = db && TableExists(db, "keyword_source") && TableExists(db, "import_file") &&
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

void CKeywordColumns::ReadFiles() {
    struct SOrdered {
        std::int64_t before, import, file;
        SFile info;
    };
    std::vector<SOrdered> files;
    CStatement query(m_db, kFilesSql);
    while (query.Step())
        files.push_back({query.Int(3), query.Int(4), query.Int(0), {0, FileNameOf(query.Text(1)),
                                                                    query.Text(2)}});
    // Newest first: the highest import, the import of the keywords held before sources were
    // kept last whatever its id.
    std::sort(files.begin(), files.end(), [](const SOrdered& a, const SOrdered& b) {
        if (a.before != b.before)
            return a.before < b.before;
        return a.import != b.import ? a.import > b.import : a.file > b.file;
    });
    for (std::size_t n = 0; n < files.size(); ++n) {
        files[n].info.newness = n;
        m_files[files[n].file] = files[n].info;
    }
    m_bFilesRead = true;
}

SKeywordColumns CKeywordColumns::Read(const std::string& keyword) {
    SKeywordColumns columns;
    if (!m_bTables)
        return columns;
    if (!m_bFilesRead)
        ReadFiles();
    if (!m_read)
        m_read = std::make_unique<CStatement>(m_db, kReadSql);
    m_read->Reset();
    m_read->Bind(1, keyword);
    // The keyword's rows, by their files' newness; a row of a file that is gone is left out.
    std::vector<std::pair<const SFile*, SKeywordMetrics>> rows;
    while (m_read->Step()) {
        const auto file = m_files.find(m_read->Int(0));
        if (file == m_files.end())
            continue;
        SKeywordMetrics m;
        if (!m_read->IsNull(1)) {
            m.cpc = m_read->Real(1);
            m.currency = m_read->Text(2);
        }
        TakeText(m.competition, *m_read, 3);
        TakeReal(m.competitionIndex, *m_read, 4);
        TakeReal(m.difficulty, *m_read, 5);
        TakeText(m.intent, *m_read, 6);
        TakeText(m.monthly, *m_read, 7);
        TakeInt(m.clicks, *m_read, 8);
        TakeInt(m.impressions, *m_read, 9);
        TakeReal(m.ctr, *m_read, 10);
        TakeReal(m.position, *m_read, 11);
        rows.emplace_back(&file->second, std::move(m));
    }
    m_read->Reset();
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return a.first->newness < b.first->newness;
    });
    if (!rows.empty()) {
        columns.source = rows.front().first->name;
        columns.importedAt = rows.front().first->importedAt;
    }
    SKeywordMetrics& m = columns.metrics;
    for (const auto& [file, r] : rows) {
        // A CPC keeps its own currency, from the same source.
        if (!m.cpc && r.cpc) {
            m.cpc = r.cpc;
            m.currency = r.currency;
        }
        Take(m.competition, r.competition);
        Take(m.competitionIndex, r.competitionIndex);
        Take(m.difficulty, r.difficulty);
        Take(m.intent, r.intent);
        Take(m.monthly, r.monthly);
        Take(m.clicks, r.clicks);
        Take(m.impressions, r.impressions);
        Take(m.ctr, r.ctr);
        Take(m.position, r.position);
    }
    return columns;
}

} // namespace tarvelo
