/*
 * Imports keyword exports into an inventory and words the report on it. ImportFiles reads and
 * checks every file into one list of rows, then StoreRows writes them in a single transaction:
 * through a staging table into the keywords, the sources and the import log. The SImportResult
 * filled along the way carries each file's report and the totals to FormatReport. A first import
 * builds its database under another name and moves it into place after the commit, and the last
 * step checks that the file written is the one at the path. PostgreSQL addresses branch off before
 * any of this.
 */
#include "service/src/inventory/Import.h"

#include "service/src/export/Decoding.h"
#include "service/src/export/Progress.h"
#include "service/src/inventory/FileMoves.h"
#include "service/src/inventory/Inventory.h"
#include "service/src/inventory/KeywordGate.h"
#include "service/src/inventory/Merge.h"
#include "service/src/inventory/PrivateName.h"
#include "service/src/inventory/Related.h"
#include "service/src/inventory/Reproducible.h"
#include "service/src/inventory/Sources.h"
#include "service/src/inventory/Unshown.h"
#include "service/src/platform/Platform.h"
#ifdef TARVELO_POSTGRES
#include "service/src/postgres/PgConnection.h"
#include "service/src/postgres/PgImport.h"
#endif
#include "service/src/text/CodePage.h"
#include "service/src/text/KeywordCheck.h"
#include "service/src/text/LanguageGuess.h"
#include "service/src/text/Text.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sqlite3.h>
#include <sstream>
#include <unordered_map>

namespace tarvelo {
namespace {

// Names at most ten lines: twelve give the first ten and " and 2 more".
std::string LineList(const std::vector<std::int64_t>& lines) {
    std::string out;
    const std::size_t shown = std::min<std::size_t>(lines.size(), 10);
    for (std::size_t i = 0; i < shown; ++i)
        out += (i ? ", " : "") + std::to_string(lines[i]);
    if (lines.size() > shown)
        out += " and " + std::to_string(lines.size() - shown) + " more";
    return out;
}

// "en de", each once, in their order.
std::string JoinedLanguages(const std::vector<std::string>& languages) {
    std::vector<std::string> seen;
    std::string joined;
    for (const std::string& language : languages) {
        if (std::find(seen.begin(), seen.end(), language) != seen.end())
            continue;
        seen.push_back(language);
        joined += (joined.empty() ? "" : " ") + language;
    }
    return joined;
}

} // namespace

// Languages given in the options replace everything else. Otherwise the stored ones come first,
// then those of the files, then those guessed from the keywords, so an import adds languages but
// drops none: stored "en" with a German file gives "en de". English stands in when nothing was
// found.
std::string ChooseLanguages(const std::string& stored, const std::vector<SImportRow>& rows,
                            const SImportOptions& options, SImportResult& result) {
    if (!options.languages.empty())
        return JoinedLanguages(options.languages);
    std::vector<std::string> languages = LanguageList(stored);
    for (const SFileReport& file : result.files)
        if (IsLatinStemmerLanguage(file.language))
            languages.push_back(file.language);
    std::vector<std::string> keywords;
    keywords.reserve(rows.size());
    for (const SImportRow& row : rows)
        keywords.push_back(row.keyword);
    for (const std::string& language : GuessLanguages(keywords))
        languages.push_back(language);
    // Set even when only stored languages were used, as the user did not name them in this import.
    result.languagesGuessed = true;
    if (languages.empty())
        languages.push_back("en");
    return JoinedLanguages(languages);
}

// Runs in one Write, so a throw at any step leaves the inventory as it was. It empties rows on the
// way to save memory; the caller must not use them afterwards.
void StoreRows(CInventory& inventory, std::vector<SImportRow>& rows, const SImportOptions& options,
               SImportResult& result, CProgress& progress) {
    sqlite3* db = inventory.Handle();
    // Set before the write begins: SQLite refuses to change temp_store inside a transaction, and
    // changing it drops the temporary tables there are.
    inventory.Exec("PRAGMA temp_store=MEMORY");
    // A negative size is in KiB, so this allows a page cache of 256 MiB.
    inventory.Exec("PRAGMA cache_size=-262144");
    inventory.Write([&] {
        // Taken once, so that the log rows and the sources of one import bear the same time.
        const std::string when = LogTime();
        CKeywordGate gate(inventory, result, when);
        // An inventory of the tables' rules is converted: its rows are rekeyed first, so that
        // the import's keys meet theirs.
        const bool convert = inventory.Rules() == ETextRules::Legacy;
        if (convert)
            result.merged = RekeyOwnRows(inventory, gate, progress);
        // The table the import is compared with: the rekeyed copy during a conversion, since the
        // old keys would not match those of the new rows.
        const std::string own = convert ? "temp.rekeyed" : "main.keyword";
        {
            // Counted after the rekeying, so merged keywords do not lower the number of new ones:
            // if 1,000 rows become 990 and the import brings 50 more, 1,040 - 990 gives 50, not
            // 40.
            CStatement before(db, ("SELECT count(*) FROM " + own).c_str());
            before.Step();
            result.keywordsBefore = before.Int(0);
        }
        StartSources(inventory, own);
        CSourceWriter sources(inventory, result.files, options, when);
        inventory.Exec("CREATE TEMP TABLE staged(keyword TEXT PRIMARY KEY, count INTEGER NOT NULL)"
                       " WITHOUT ROWID");
        {
            // A keyword of several files gets the highest of their counts.
            CStatement insert(db, "INSERT INTO temp.staged(keyword, count) VALUES(?1, ?2)"
                                  " ON CONFLICT(keyword) DO UPDATE SET"
                                  " count = max(count, excluded.count)");
            for (std::size_t i = 0; i < rows.size(); ++i) {
                // A row the gate refuses is neither staged nor recorded as a source, so the two
                // agree on which keywords came in.
                if (gate.Admit(rows[i].keyword, rows[i].keyword, rows[i].count)) {
                    insert.Bind(1, rows[i].keyword).Bind(2, rows[i].count);
                    insert.Step();
                    insert.Reset();
                    // Given every admitted row, also when the keyword is already staged, since
                    // each file is a source of its own while the staging table has one row for
                    // each keyword.
                    sources.Add(rows[i]);
                }
                // Shown once in 16,384 rows, at 0, 16384, 32768 and so on, to keep the display
                // from slowing the loop.
                if ((i & 0x3FFF) == 0)
                    progress.Show("staging", static_cast<std::int64_t>(i),
                                  static_cast<std::int64_t>(rows.size()));
            }
        }
        // Must come before the rows are cleared, as the guess reads their keywords.
        result.languages = ChooseLanguages(inventory.StoredLanguages(), rows, options, result);
        rows.clear();
        // clear alone keeps the vector's memory; this asks for its release before the storing,
        // which needs memory of its own.
        rows.shrink_to_fit();
        std::int64_t staged = 0;
        {
            // Both numbers are taken before StoreStaged runs, because the join finds only keywords
            // that were there already. One whose count stays the same is included in the updated
            // ones.
            CStatement counted(db, ("SELECT (SELECT count(*) FROM temp.staged), (SELECT count(*)"
                                    " FROM temp.staged AS s JOIN " +
                                    own + " AS k ON k.keyword = s.keyword)")
                                       .c_str());
            counted.Step();
            staged = counted.Int(0);
            result.updated = counted.Int(1);
        }
        // Noted before the storing, while the schema version is still the old one.
        result.converted = inventory.SchemaVersion() < kSchemaVersion;
        result.convertedFrom = inventory.SchemaVersion();
        // The index's tokens depend on the languages and the stemmers at hand: when either
        // changed, it is made anew.
        inventory.UseLanguages(result.languages);
        // Compared after UseLanguages, so that the signature is that of the new languages; before
        // it, a change of language would go unseen.
        result.languagesChanged =
            inventory.Variants().Signature() != inventory.StoredWordSignature();
        // A rebuild is also chosen when the import is at least a quarter of the inventory's size:
        // with 1,000 keywords, 250 staged rebuild it (250 * 4 = 1,000) and 249 are merged. An
        // empty inventory meets the test with any number.
        const bool rebuild =
            result.converted || result.languagesChanged || staged * 4 >= result.keywordsBefore;
        StoreStaged(inventory, own, gate, rebuild ? EStoring::Rebuild : EStoring::Merge, staged,
                    result, progress);
        inventory.Exec(convert ? "DROP TABLE temp.staged; DROP TABLE temp.rekeyed"
                               : "DROP TABLE temp.staged");
        CountUnshown(inventory, options.servedCodePage, result);
        CStatement log(db, "INSERT INTO import_log(file, format, imported_at, rows, refused,"
                           " skipped, note) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        // One log row for each file, with the name the user knows. The statement is reset after
        // each step, as SQLite takes new values only for a statement that is not running.
        for (const SFileReport& report : result.files) {
            std::string format =
                report.format + ", " + report.encoding + ", " + report.delimiter + "-separated";
            if (!report.countColumn.empty())
                format += ", counts from \"" + report.countColumn + "\"";
            log.Bind(1, report.path).Bind(2, format).Bind(3, when).Bind(4, report.accepted);
            log.Bind(5, static_cast<std::int64_t>(report.refused.size()));
            log.Bind(6, static_cast<std::int64_t>(report.noData.size())).Bind(7, options.note);
            log.Step();
            log.Reset();
        }
        // New keywords are the difference of the two totals, so they are known only after the
        // storing; the sources are finished with these numbers and hence come last.
        result.added = result.keywordsAfter - result.keywordsBefore;
        sources.Finish(result.added, result.updated);
        result.importId = sources.ImportId();
        // The commit follows when this function returns, so this is the last moment to announce
        // it.
        progress.Show("committing", 0, 1);
    });
}

// Packs the rows from first on in place: i reads, kept writes, and seen holds where a keyword's
// latest kept row lies. With a 5, b 1, a 9 in file 0, the third row raises the first to 9 and two
// rows stay. An a 3 in file 1 is kept at index 2, and seen then points there, so a further a in
// file 1 is compared with that row and not with file 0's.
void KeepOnePerFile(std::vector<SImportRow>& rows, std::size_t first, std::uint32_t file,
                    std::unordered_map<std::string, std::size_t>& seen, SFileReport& report) {
    // A keyword an earlier file had is counted as a duplicate too (the inventory gets the
    // highest of the files' counts), but kept: each file's own row is the keyword's source.
    std::size_t kept = first;
    for (std::size_t i = first; i < rows.size(); ++i) {
        rows[i].file = file;
        // The index stored is kept, not i, because that is where the row will stand after the
        // packing.
        auto [it, inserted] = seen.emplace(rows[i].keyword, kept);
        if (!inserted) {
            ++report.duplicates;
            SImportRow& earlier = rows[it->second];
            if (earlier.file == file) {
                // The metrics move with the count, so that both come from the same line of the
                // file; with equal counts the earlier line stays.
                if (rows[i].count > earlier.count) {
                    earlier.count = rows[i].count;
                    earlier.metrics = std::move(rows[i].metrics);
                }
                continue;
            }
            it->second = kept;
        }
        // Without a gap the row is in its place already, and moving it onto itself could empty it.
        if (kept != i)
            rows[kept] = std::move(rows[i]);
        ++kept;
    }
    rows.resize(kept);
}

SImportResult ImportFiles(const std::string& dbPath, const std::vector<std::string>& files,
                          const SImportOptions& options, std::ostream* progressOut) {
    CProgress progress(progressOut);
    return ImportFiles(dbPath, files, options, progress);
}

// Appends the rows of all files to one list, with one report for each file in result.files. Any
// file that fails throws out of here, before a database is opened.
std::vector<SImportRow> ReadImportFiles(const std::vector<std::string>& files,
                                        const SImportOptions& options, CProgress& progress,
                                        SImportResult& result) {
    std::vector<SImportRow> rows;
    std::unordered_map<std::string, std::size_t> seen;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // names may be shorter than files; a file without a name goes by its path.
        const std::string& path = files[i];
        // The file is read at its path and named as the user knows it (an upload's file name).
        const std::string& name = i < options.names.size() ? options.names[i] : path;
        SFileReport report;
        report.path = name;
        // Marks where this file's rows begin, so that KeepOnePerFile leaves those of earlier files
        // in their places.
        const std::size_t first = rows.size();
        try {
            const std::string text = DecodeText(ReadExportFile(path), report);
            report.language = LanguageFromExport(
                std::filesystem::u8path(name).filename().u8string(), FirstLines(text, 5));
            ParseExportText(text, options, rows, report, &progress);
        } catch (const CImportError& error) {
            progress.Done();
            // Excel keeps the file it shows open without letting another program read it.
            if (platform::HeldByAnotherProgram(path))
                throw CImportError(name +
                                   " is in use by another program: close it there and try again");
            // The reader names the path; the user knows the file by its name.
            std::string what = error.what();
            // The search goes on behind the name just put in: a name that contains the path, such
            // as "new a.csv" for "a.csv", would otherwise be replaced again without end.
            for (std::size_t at = 0;
                 name != path && (at = what.find(path, at)) != std::string::npos; at += name.size())
                what.replace(at, path.size(), name);
            // The name goes in front only when the message does not begin with it: "sales.csv is
            // empty" stays, "no header" becomes "sales.csv: no header".
            throw CImportError(what.rfind(name + " ", 0) == 0 ? what : name + ": " + what);
        }
        // The number passed is the index the report gets in result.files by the push_back that
        // follows, so a row's file leads to its report. The two steps must stay in this order.
        KeepOnePerFile(rows, first, static_cast<std::uint32_t>(result.files.size()), seen, report);
        result.files.push_back(std::move(report));
    }
    seen.clear();
    return rows;
}

SImportResult ImportFiles(const std::string& dbPath, const std::vector<std::string>& files,
                          const SImportOptions& options, CProgress& progress) {
#ifdef TARVELO_POSTGRES
    if (IsPostgresUrl(dbPath))
        return ImportIntoPostgres(dbPath, files, options, progress);
#endif
    const auto started = std::chrono::steady_clock::now();
    RefuseDirectory(dbPath);
    SImportResult result;

    // 1. Read and check every file; nothing changes if one cannot be imported.
    std::vector<SImportRow> rows = ReadImportFiles(files, options, progress, result);

    // 2. One transaction. A first import builds the inventory beside its path and moves it
    // there once committed, so a failed or killed one leaves nothing at the path.
    std::int64_t size = 0;
    // An empty file counts as no inventory, which is how MoveIntoPlace treats it too.
    const bool first = !FileSize(dbPath, size) || size == 0;
    const std::string target = first ? BuildingPath(dbPath) : dbPath;
    // The name holds only the process id, which systems use again, so a killed import may have
    // left files under it.
    if (first)
        RemoveDatabaseFiles(target);
    SFileIdentity written;
    try {
        {
            // The inner block ends the inventory before the move: Windows may refuse to rename an
            // open database, and its side files would stay behind under the old name.
            CInventory inventory(target, CInventory::EMode::ReadWrite);
            StoreRows(inventory, rows, options, result, progress);
            // Read after the commit and while the database is open, so it names the file the rows
            // went into; a rename keeps that identity, so it also serves after the move.
            written = inventory.Identity();
        }
        if (first)
            MoveIntoPlace(target, dbPath);
    } catch (...) {
        progress.Done();
        // Only for a first import, where target is the file being built. Otherwise target is the
        // user's own inventory, and removing it would destroy what the transaction has just
        // preserved.
        if (first)
            RemoveDatabaseFiles(target);
        throw;
    }
    progress.Done();
    // The commit succeeds even if another program put a new file at the path meanwhile, so without
    // this check the import would report success for keywords nobody finds there.
    CheckStillInPlace(dbPath, written,
                      " was replaced or removed while this import ran: its keywords went into the "
                      "file that stood there before, not into the one there now; import again to "
                      "bring them into it");
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return result;
}

// The path alone proves nothing, as another file may stand there now, so the identities are
// compared; a path with no file fails as well. The message is appended to the path as it is and so
// must begin with its own space.
void CheckStillInPlace(const std::string& dbPath, const SFileIdentity& written,
                       const std::string& replaced) {
    TidyPrivateNames(dbPath);
    SFileIdentity now;
    if (!FileIdentityOf(dbPath, now) || now != written)
        throw CImportError(dbPath + replaced);
}

// A fixed time, when one is set, takes the clock's place, so that equal imports can write equal
// bytes. Time 0 gives "1970-01-01 00:00:00 UTC", 23 characters, well within the buffer.
std::string LogTime() {
    std::uint64_t fixed = 0;
    const std::time_t now =
        ReproducibleTime(fixed) ? static_cast<std::time_t>(fixed) : std::time(nullptr);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", std::gmtime(&now));
    return text;
}

std::string FormatReport(const SImportResult& result) {
    std::ostringstream out;
    for (const SFileReport& file : result.files) {
        out << file.path << ": " << file.format << ", " << file.encoding << ", " << file.delimiter
            << "-separated";
        if (file.headerLine > 0)
            out << ", header on line " << file.headerLine << " (keyword: \"" << file.keywordColumn
                << "\", count: \"" << file.countColumn << "\")";
        // Accepted rows include the duplicates, so 100 accepted with 3 duplicates are reported as
        // 97 imported. Keywords an earlier file brought count as duplicates here too.
        out << "\n  read " << GroupDigits(file.rowsRead) << " rows: imported "
            << GroupDigits(file.accepted - file.duplicates) << ", skipped "
            << GroupDigits(static_cast<std::int64_t>(file.noData.size())) << ", refused "
            << GroupDigits(static_cast<std::int64_t>(file.refused.size()));
        if (file.duplicates > 0)
            out << ", " << GroupDigits(file.duplicates)
                << " duplicates merged (highest count kept)";
        out << "\n";
        if (!file.columns.empty()) {
            out << "  also kept:";
            for (std::size_t i = 0; i < file.columns.size(); ++i)
                out << (i ? ", \"" : " \"") << file.columns[i] << "\"";
            out << " (the search page's columns)\n";
        }
        for (const auto& [what, n] : file.assumed)
            out << "  assumed: " << what << (n > 1 ? " [" + GroupDigits(n) + " times]" : "")
                << "\n";
        if (!file.noData.empty())
            out << "  skipped (no data; give --missing-as N to keep them): lines "
                << LineList(file.noData) << "\n";
        // Ten refused lines are written out and the rest only counted, which keeps the report
        // short for a file that is wrong throughout.
        const std::size_t shown = std::min<std::size_t>(file.refused.size(), 10);
        for (std::size_t i = 0; i < shown; ++i)
            out << "  refused: line " << file.refused[i].line << ": " << file.refused[i].reason
                << "\n";
        if (file.refused.size() > shown)
            out << "  refused: " << file.refused.size() - shown << " more\n";
    }
    // The two conversion messages exclude each other: below kUnicodeVersion the keys themselves
    // changed and keywords could merge, from it on only the index of words did.
    if (result.converted && result.convertedFrom < kUnicodeVersion)
        out << "converted the inventory to format " << kSchemaVersion
            << " (capitals, accents and forms that differ only in their look fold alike in every "
               "script; words are found by their close variants and beginnings by an index); "
            << GroupDigits(result.merged)
            << " keywords that now have one key with another were merged (highest count "
               "kept)\n";
    if (result.converted && result.convertedFrom >= kUnicodeVersion)
        out << "converted the inventory to format " << kSchemaVersion
            << ": words are cut at punctuation and symbols, found by their close variants and "
               "by an index of their beginnings; every keyword was kept as it was\n";
    if (result.languagesChanged || result.converted)
        out << "languages of the Latin-script keywords: " << result.languages
            << (result.languagesGuessed ? " (guessed; give --language to set them)" : "") << "\n";
    if (result.refusedStoredCount > 0) {
        out << GroupDigits(result.refusedStoredCount)
            << " keywords of the inventory cannot be stored by these rules and were taken out "
               "of it; each is kept as it was, with its count, in its table refused_keyword\n";
        for (const SRefusedKeyword& row : result.refusedStored)
            out << "  refused: \"" << Printable(row.keyword) << "\" (count " << row.count
                << "): " << row.reason << "\n";
        // refusedStored may hold fewer rows than were refused: with 25 refused and 10 listed, the
        // line says 15 more.
        if (result.refusedStoredCount > static_cast<std::int64_t>(result.refusedStored.size()))
            out << "  refused: "
                << result.refusedStoredCount -
                       static_cast<std::int64_t>(result.refusedStored.size())
                << " more\n";
    }
    if (result.unshown.count > 0) {
        out << "the code page served, " << result.unshown.codePage << ", cannot show "
            << (result.unshown.estimated ? "about " : "") << GroupDigits(result.unshown.count)
            << " of the inventory's keywords (such as ";
        for (std::size_t i = 0; i < result.unshown.examples.size(); ++i)
            out << (i ? ", \"" : "\"") << result.unshown.examples[i] << "\"";
        out << "), so the program never finds them (the search page in a browser does)";
        // Zero means that no other code page is worth proposing, and the sentence ends there.
        if (result.unshown.better != 0) {
            const std::string number = std::to_string(result.unshown.better);
            // On Windows the installed service serves the program; elsewhere serve does.
#ifdef _WIN32
            out << "; code page " << number << " shows more of them: install the service for it "
                << "with `tarvelo-suggest install --codepage " << number << "`";
#else
            out << "; code page " << number << " shows more of them: serve it with "
                << "`tarvelo-suggest serve --codepage " << number << "`";
#endif
            out << " for a program running in code page " << number;
        }
        out << "\n";
    }
    // Written for each import, whatever was reported above, so the report ends with the
    // inventory's new size.
    out << "inventory: " << GroupDigits(result.keywordsAfter) << " keywords ("
        << GroupDigits(result.added) << " new, " << GroupDigits(result.updated) << " updated)\n";
    return out.str();
}

} // namespace tarvelo
