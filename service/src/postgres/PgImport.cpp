// An import into PostgreSQL: read and staged outside the lock, merged in one transaction under it.

#include "service/src/postgres/PgImport.h"

#include "service/src/export/Progress.h"
#include "service/src/inventory/Inventory.h"
#include "service/src/postgres/PgConnection.h"
#include "service/src/postgres/PgPlacing.h"
#include "service/src/postgres/PgRelated.h"
#include "service/src/postgres/PgSchema.h"
#include "service/src/postgres/PgStaging.h"
#include "service/src/postgres/PgUnshown.h"
#include "service/src/text/KeywordCheck.h"
#include "service/src/text/Variants.h"

#include <chrono>
#include <string_view>
#include <unordered_map>

namespace tarvelo {
namespace {

// Held by the merge of every import into the database, until its transaction ends.
constexpr const char* kMergeLock = "SELECT pg_advisory_xact_lock(5472767302)";

// The rows an import stores: one per keyword, the highest count among its files, and those the
// gate (KeywordProblem, as CKeywordGate asks it) refused.
struct SGated {
    std::vector<const std::string*> keywords; // into the import's rows
    std::vector<std::int64_t> counts;
    std::vector<SRefusedKeyword> refused;
};

SGated Gate(const std::vector<SImportRow>& rows, const std::string& when, SImportResult& result) {
    SGated gated;
    std::unordered_map<std::string_view, std::size_t> seen;
    seen.reserve(rows.size());
    for (const SImportRow& row : rows) {
        if (const char* problem = KeywordProblem(row.keyword, row.keyword)) {
            gated.refused.push_back({row.keyword, row.count, problem, when});
            if (result.refusedStored.size() < SImportResult::kRefusedShown)
                result.refusedStored.push_back(gated.refused.back());
            ++result.refusedStoredCount;
            continue;
        }
        const auto [it, inserted] = seen.emplace(row.keyword, gated.keywords.size());
        if (inserted) {
            gated.keywords.push_back(&row.keyword);
            gated.counts.push_back(row.count);
        } else if (row.count > gated.counts[it->second]) {
            gated.counts[it->second] = row.count;
        }
    }
    return gated;
}

struct SStoredWords {
    std::string languages, signature;
};

SStoredWords StoredWords(CPgConnection& connection) {
    const CPgResult row = connection.Exec("SELECT languages, signature FROM tarvelo_inventory");
    return {row.Text(0, 0), row.Text(0, 1)};
}

std::string JoinedLanguages(CVariants& variants) {
    std::string joined;
    for (const std::string& language : variants.LatinLanguages())
        joined += (joined.empty() ? "" : " ") + language;
    return joined;
}

// Rows the gate refused are kept, as the SQLite file keeps them, in refused_keyword.
void KeepRefused(CPgConnection& connection, const std::vector<SRefusedKeyword>& refused) {
    if (refused.empty())
        return;
    connection.ExecScript(
        "CREATE TABLE IF NOT EXISTS refused_keyword(keyword text NOT NULL,"
        " count bigint NOT NULL, reason text NOT NULL, refused_at text NOT NULL)");
    std::size_t next = 0;
    connection.CopyIn("COPY refused_keyword(keyword, count, reason, refused_at) FROM STDIN",
                      [&](std::string& line) {
                          if (next == refused.size())
                              return;
                          const SRefusedKeyword& row = refused[next++];
                          AppendCopyField(line, row.keyword);
                          line += '\t' + std::to_string(row.count) + '\t';
                          AppendCopyField(line, row.reason);
                          line += '\t';
                          AppendCopyField(line, row.refusedAt);
                      });
}

void LogFiles(CPgConnection& connection, const SImportResult& result, const std::string& when,
              const std::string& note) {
    for (const SFileReport& report : result.files) {
        std::string format =
            report.format + ", " + report.encoding + ", " + report.delimiter + "-separated";
        if (!report.countColumn.empty())
            format += ", counts from \"" + report.countColumn + "\"";
        connection.Exec("INSERT INTO import_log(file, format, imported_at, rows, refused, skipped,"
                        " note) VALUES($1, $2, $3, $4, $5, $6, $7)",
                        {report.path, format, when, std::to_string(report.accepted),
                         std::to_string(report.refused.size()),
                         std::to_string(report.noData.size()), note});
    }
}

} // namespace

SImportResult ImportIntoPostgres(const std::string& url, const std::vector<std::string>& files,
                                 const SImportOptions& options, CProgress& progress) {
    const auto started = std::chrono::steady_clock::now();
    SImportResult result;
    std::vector<SImportRow> rows = ReadImportFiles(files, options, progress, result);
    try {
        CPgConnection connection(url);
        EnsurePgSchema(connection);
        const std::string when = LogTime();
        const SGated gated = Gate(rows, when, result);
        // Staged by the languages the inventory has now; should another import change them
        // before this one merges, staged again by the new ones under the lock.
        const std::string storedBefore = StoredWords(connection).languages;
        result.languages = ChooseLanguages(storedBefore, rows, options, result);
        CVariants variants(LanguageList(result.languages));
        CreateStaged(connection);
        FillStaged(connection, gated.keywords, gated.counts, variants, progress);
        connection.Transaction([&] {
            connection.Exec(kMergeLock);
            const SStoredWords stored = StoredWords(connection);
            if (stored.languages != storedBefore) {
                const std::string languages =
                    ChooseLanguages(stored.languages, rows, options, result);
                if (languages != result.languages) {
                    result.languages = languages;
                    variants = CVariants(LanguageList(languages));
                    FillStaged(connection, gated.keywords, gated.counts, variants, progress);
                }
            }
            result.keywordsBefore = connection.Exec("SELECT count(*) FROM keyword").Int(0, 0);
            result.languagesChanged = variants.Signature() != stored.signature;
            if (result.languagesChanged) {
                ReindexWords(connection, variants, progress);
                connection.Exec("UPDATE tarvelo_inventory SET languages = $1, signature = $2",
                                {JoinedLanguages(variants), variants.Signature()});
            }
            KeepRefused(connection, gated.refused);
            progress.Show("storing", 0, 1);
            const SPlaced placed = PlaceStaged(connection, result.keywordsBefore);
            result.added = placed.added;
            result.updated = placed.updated;
            result.keywordsAfter = result.keywordsBefore + placed.added;
            // As the SQLite file rebuilds its word index for: new languages, or many rows.
            const std::int64_t staged = placed.added + placed.updated;
            const bool rebuilt = result.languagesChanged || staged * 4 >= result.keywordsBefore;
            const auto relating = std::chrono::steady_clock::now();
            result.relatedComputed =
                UpdatePgRelated(connection, variants, rebuilt, staged, progress);
            result.relatedSeconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - relating).count();
            CountPgUnshown(connection, options.servedCodePage, result);
            LogFiles(connection, result, when, options.note);
            progress.Show("committing", 0, 1);
        });
    } catch (...) {
        progress.Done();
        throw;
    }
    progress.Done();
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return result;
}

} // namespace tarvelo
