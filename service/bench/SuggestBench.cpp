// Benchmarks of tarvelo-suggest on a generated inventory of 1,000,000 keywords:
//   - import speed (rows per second) of a 1,000,000-row TSV file, and an import of 100 rows
//     (50 new keywords, 50 changed counts) into that inventory, against it;
//   - the worst lookup of a word that 500,000 keywords the code page cannot write share,
//     against a normal lookup in the same inventory (both as the server does them: lookup,
//     code page, page);
//   - lookup time, p50 and p99, for single common words, rare words and three-word terms,
//     ranked (ids in descending count order, the index stops at 200) against the baseline
//     (all matches, then ORDER BY count DESC LIMIT 200), with the ratio;
//   - the search syntax (-word, "phrase", word*, a OR b) against the plain word, p50 and p99,
//     and the time to write the 100,000-row CSV file;
//   - the inventory of format 4 against the same inventory as format 3 wrote it, in the same
//     run: word index sizes, lookups (plain, beginnings of 2, 3 and 5 characters), and the
//     conversion of the format-3 copy by an import of 100 rows.
//   - misspelt terms (1 and 2 edits) against the same words spelt right, p50 and p99, and the
//     spelling table's size against the word index's.
//   - related keywords against a plain lookup of the same terms, p50 and p99; the import's time
//     for the relatedness data against the rest of it; the inventory's size with and without
//     the relatedness tables.
//   - groups and questions of common words over every match against the plain walk
//     (GroupsBench.h).
//   - the inventory's size with the sources of its imports against it without them, and taking
//     back an import of 1,000 rows against that import (SourcesBench.h).
//   - the search page of a common word with further columns' ranges and sorts against the
//     same page with neither (ColumnsBench.h).
//   - the 1,000,000-row file uploaded through the server's Import page against the same file
//     imported by ImportFiles (UploadBench.h).
//   - the import of the 1,000,000 rows and of the 100 into PostgreSQL against SQLite, as ratios
//     (PgImportBench.h).
// The HTTP load runs (wrk) are in service/service.mk, on the inventory this leaves behind.
//
//   tarvelo-suggest-bench DIR          (writes DIR/keywords-1m.tsv and DIR/bench.db)
//   tarvelo-suggest-bench DIR upload   (only the imports and the upload against ImportFiles)
//   tarvelo-suggest-bench DIR postgres (only the imports, into SQLite and into PostgreSQL)
//   tarvelo-suggest-bench DIR related  (only the imports and related keywords)
//   tarvelo-suggest-bench DIR groups   (only groups and questions; DIR/bench.db when there)
//   tarvelo-suggest-bench DIR columns  (only the search page's columns; DIR/bench.db when there)
//   tarvelo-suggest-bench DIR postgres URL
//                                      (only the imports, then the inventory copied into the
//                                      empty PostgreSQL database at URL against SQLite;
//                                      PostgresBench.h, on Linux)

#include "service/bench/ColumnsBench.h"
#include "service/bench/GroupsBench.h"
#ifdef TARVELO_POSTGRES
#include "service/bench/PostgresBench.h"
#endif
#include "service/bench/PgImportBench.h"
#include "service/bench/SourcesBench.h"
#include "service/bench/UploadBench.h"
#include "service/src/http/SearchPage.h"
#include "service/src/http/Service.h"
#include "service/src/inventory/Import.h"
#include "service/src/inventory/Inventory.h"
#include "service/src/inventory/RankedIds.h"
#include "service/src/inventory/Spelling.h"
#include "service/src/text/Text.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

using namespace tarvelo;

namespace {

constexpr int kKeywords = 1000000;
constexpr int kVocabulary = 40000;

std::string Word(int i) {
    static const char* const kSyllables[] = {"ka", "lo", "mi", "ne", "ru", "sa", "ti",
                                             "vo", "ze", "pa", "do", "ge", "hu", "ja",
                                             "be", "co", "fi", "la", "mo", "nu"};
    std::string word;
    int n = i + 20;
    while (n > 0) {
        word += kSyllables[n % 20];
        n /= 20;
    }
    return word;
}

struct SFigures {
    double p50, p99, mean;
};

SFigures Measure(std::vector<double> micros) {
    std::sort(micros.begin(), micros.end());
    double sum = 0;
    for (double m : micros)
        sum += m;
    const auto at = [&](double q) {
        return micros[std::min(micros.size() - 1, static_cast<std::size_t>(q * micros.size()))];
    };
    return {at(0.50), at(0.99), sum / micros.size()};
}

double Micros(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
        .count();
}

// 500,000 Cyrillic keywords "shop <word>" ranked first, then 50,000 Latin "shop <word> deal":
// under Windows-1252 the term "shop" meets only keywords the page cannot carry; "deal" is a
// normal lookup of 200 rows. Both timed as the server answers them.
void WorstCaseLookups(const std::string& dir) {
    const std::string tsv = dir + "/cyrillic-500k.tsv", db = dir + "/cyrillic.db";
    {
        std::ofstream out(tsv, std::ios::trunc);
        out << "Keyword\tCount\n";
        static const char* const kLetters[] = {"\xD0\xB0", "\xD0\xB1", "\xD0\xB2", "\xD0\xB3",
                                               "\xD0\xB4", "\xD0\xB5", "\xD0\xB6", "\xD0\xB7"};
        for (int i = 0; i < 500000; ++i) {
            out << "shop ";
            for (int n = i + 8; n > 0; n /= 8)
                out << kLetters[n % 8];
            out << '\t' << 1000000 - i << '\n';
        }
        for (int i = 0; i < 50000; ++i)
            out << "shop " << Word(i) << " deal\t" << 50000 - i << '\n';
    }
    for (const char* suffix : {"", "-wal", "-shm"})
        std::remove((db + suffix).c_str());
    SImportOptions options;
    options.progress = SImportOptions::EProgress::Never;
    ImportFiles(db, {tsv}, options, nullptr);
    CSuggestService service(db, CCodePage("1252"));
    CInventory inventory(db, CInventory::EMode::ReadOnly);
    std::printf("%-34s %6s %10s %10s %10s\n", "worst case (us, Windows-1252)", "rows", "p50", "p99",
                "mean");
    SFigures figures[2];
    const char* const terms[] = {"deal", "shop"};
    for (int t = 0; t < 2; ++t) {
        std::vector<double> micros;
        std::size_t rows = 0;
        for (int i = 0; i < 2000; ++i) {
            const auto start = std::chrono::steady_clock::now();
            SSuggestion suggestion = service.Suggest(inventory, terms[t], terms[t]);
            const std::string page = service.RenderPage(suggestion);
            micros.push_back(Micros(start));
            rows = suggestion.rows.size();
        }
        figures[t] = Measure(micros);
        std::printf("%-34s %6zu %10.0f %10.0f %10.0f\n",
                    t == 0 ? "normal: \"deal\" (200 rows)" : "worst: \"shop\" (refused matches)",
                    rows, figures[t].p50, figures[t].p99, figures[t].mean);
    }
    std::printf("worst / normal: p50 %.2f x, p99 %.2f x (goal: within 3 x)\n",
                figures[1].p50 / figures[0].p50, figures[1].p99 / figures[0].p99);
}

// The search syntax as the server answers it (lookup, code page, page), beside the plain word
// in the same run; then the 100,000-row CSV file and the search page that counts its rows.
void SyntaxLookups(const std::string& db) {
    CSuggestService service(db, CCodePage("1252"));
    CInventory inventory(db, CInventory::EMode::ReadOnly);
    // "kalo milo" without quotes shows what the phrase's two words cost before its check.
    const char* const terms[] = {"kalo",         "kalo -milo", "\"kalo milo\"",
                                 "kalo milo",    "ka*",        "kal*",
                                 "kalo*",        "kalom*",     "kalomi*",
                                 "kalo OR milo", "kalo -\"kalo milo\""};
    std::printf("%-34s %6s %10s %10s %10s %10s\n", "search syntax (us)", "rows", "p50", "p99",
                "mean", "p99 x kalo");
    double plainP99 = 0;
    for (const char* term : terms) {
        std::vector<double> micros;
        std::size_t rows = 0;
        bool cutShort = false;
        for (int i = 0; i < 2000; ++i) {
            const auto start = std::chrono::steady_clock::now();
            SSuggestion suggestion = service.Suggest(inventory, term, term);
            const std::string page = service.RenderPage(suggestion);
            micros.push_back(Micros(start));
            rows = suggestion.rows.size();
            cutShort = suggestion.cutShort;
        }
        const SFigures figures = Measure(micros);
        if (plainP99 == 0)
            plainP99 = figures.p99;
        std::printf("%-34s %6zu %10.0f %10.0f %10.0f %10.2f%s\n", term, rows, figures.p50,
                    figures.p99, figures.mean, figures.p99 / plainP99,
                    cutShort ? " (cut short)" : "");
    }
    std::printf("goal: p99 within 2 x plain \"kalo\"\n");

    SSearchRequest request;
    request.termBytes = request.termUtf8 = "ka*";
    std::vector<double> csvMillis, pageMillis;
    std::size_t bytes = 0;
    for (int i = 0; i < 10; ++i) {
        auto start = std::chrono::steady_clock::now();
        bytes = SearchCsv(inventory, request).size();
        csvMillis.push_back(Micros(start) / 1000);
        start = std::chrono::steady_clock::now();
        SearchPage(inventory, request, service.CodePage());
        pageMillis.push_back(Micros(start) / 1000);
    }
    const SFigures csv = Measure(csvMillis), page = Measure(pageMillis);
    std::printf("csv: \"ka*\", %zu rows, %.1f MB: p50 %.0f ms, max %.0f ms; its search page "
                "(counts them): p50 %.0f ms = %.2f x the CSV\n",
                kMaxCsvRows, bytes / 1e6, csv.p50,
                *std::max_element(csvMillis.begin(), csvMillis.end()), page.p50,
                page.p50 / csv.p50);
    // The page sorts all of those rows on the server before it shows one page of them.
    for (const auto& [sort, name] : {std::pair{ESearchSort::Count, "count"},
                                     std::pair{ESearchSort::Keyword, "keyword"}}) {
        SSearchRequest sorted = request;
        sorted.sort = sort;
        sorted.page = 3;
        std::vector<double> millis;
        for (int i = 0; i < 10; ++i) {
            const auto start = std::chrono::steady_clock::now();
            SearchPage(inventory, sorted, service.CodePage());
            millis.push_back(Micros(start) / 1000);
        }
        const SFigures figures = Measure(millis);
        std::printf("search page \"ka*\" sorted by %s, page 3: p50 %.0f ms = %.2f x the page in "
                    "rank order\n",
                    name, figures.p50, figures.p50 / page.p50);
    }
}

// The inventory as format 3 wrote it: ids spread over the whole range, the index of plural
// stems without beginnings, no table of languages.
void MakeFormatThree(const std::string& db) {
    CInventory inventory(db, CInventory::EMode::ReadWrite);
    std::int64_t keywords = 0;
    {
        CStatement total(inventory.Handle(), "SELECT count(*) FROM keyword");
        total.Step();
        keywords = total.Int(0);
    }
    const std::int64_t gap = Gap(kIdFloor, kIdCeil, static_cast<std::size_t>(keywords));
    inventory.Exec("BEGIN; DROP TABLE keyword_fts; DROP TABLE inventory_words;"
                   "DROP TABLE IF EXISTS spelling;"
                   "CREATE VIRTUAL TABLE keyword_fts USING fts5(words, content='', columnsize=0,"
                   " detail=none, tokenize=\"ascii tokenchars '+#&'\");"
                   "CREATE TEMP TABLE ranked AS SELECT keyword, count FROM keyword ORDER BY id;"
                   "DELETE FROM keyword;");
    CStatement fill(inventory.Handle(), "INSERT INTO keyword(id, keyword, count) SELECT"
                                        " ?1 * rowid, keyword, count FROM temp.ranked");
    fill.Bind(1, gap);
    fill.Step();
    fill.Reset();
    CStatement read(inventory.Handle(), "SELECT id, keyword FROM keyword ORDER BY id");
    CStatement index(inventory.Handle(), "INSERT INTO keyword_fts(rowid, words) VALUES(?1, ?2)");
    while (read.Step()) {
        std::string words;
        for (const std::string& word : MatchWords(read.Text(1), ETextRules::Unicode))
            words += (words.empty() ? "" : " ") + word;
        index.Bind(1, read.Int(0)).Bind(2, words);
        index.Step();
        index.Reset();
    }
    read.Reset();
    inventory.Exec("INSERT INTO keyword_fts(keyword_fts) VALUES('optimize');"
                   "DROP TABLE temp.ranked; PRAGMA user_version=3; COMMIT;");
    inventory.EmptyLog();
}

std::int64_t WordIndexBytes(const std::string& db) {
    sqlite3* handle = nullptr;
    sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* size = nullptr;
    sqlite3_prepare_v2(handle,
                       "SELECT coalesce(sum(pgsize), 0) FROM dbstat WHERE name LIKE 'keyword_fts%'",
                       -1, &size, nullptr);
    const std::int64_t bytes =
        size && sqlite3_step(size) == SQLITE_ROW ? sqlite3_column_int64(size, 0) : -1;
    sqlite3_finalize(size);
    sqlite3_close(handle);
    return bytes;
}

// Format 4 against format 3, the same keywords, the same run.
void FormatFourAgainstThree(const std::string& dir, const std::string& db) {
    const std::string db3 = dir + "/bench-format3.db";
    for (const char* suffix : {"", "-wal", "-shm"})
        std::remove((db3 + suffix).c_str());
    {
        std::ifstream from(db, std::ios::binary);
        std::ofstream to(db3, std::ios::binary);
        to << from.rdbuf();
    }
    MakeFormatThree(db3);
    const std::int64_t bytes4 = WordIndexBytes(db), bytes3 = WordIndexBytes(db3);
    std::printf("word index: format 3 %.1f MB, format 4 %.1f MB = %.2f x (goal: within 2.5 x)\n",
                bytes3 / 1e6, bytes4 / 1e6, static_cast<double>(bytes4) / bytes3);

    CInventory four(db, CInventory::EMode::ReadOnly), three(db3, CInventory::EMode::ReadOnly);
    const char* const terms[] = {"kalo", "milo", "ka*", "kal*", "kalo*", "kalom*", "kalomi*",
                                 "lo*", "kalo mi*"};
    std::printf("%-12s %6s %10s %10s | %6s %10s %10s | %8s %10s\n", "lookup (us)", "rows 3",
                "p50 3", "p99 3", "rows 4", "p50 4", "p99 4", "4 / 3", "p99 x kalo");
    double plainP99 = 0;
    for (const char* term : terms) {
        std::vector<double> micros3, micros4;
        std::size_t rows3 = 0, rows4 = 0;
        for (int i = 0; i < 1000; ++i) {
            auto start = std::chrono::steady_clock::now();
            rows3 = three.Lookup(term, 200).rows.size();
            micros3.push_back(Micros(start));
            start = std::chrono::steady_clock::now();
            rows4 = four.Lookup(term, 200).rows.size();
            micros4.push_back(Micros(start));
        }
        const SFigures f3 = Measure(micros3), f4 = Measure(micros4);
        if (plainP99 == 0)
            plainP99 = f4.p99;
        std::printf("%-12s %6zu %10.0f %10.0f | %6zu %10.0f %10.0f | %8.2f %10.2f\n", term, rows3,
                    f3.p50, f3.p99, rows4, f4.p50, f4.p99, f4.p99 / f3.p99, f4.p99 / plainP99);
    }
    std::printf("goals: plain lookups within 1.2 x format 3; beginnings' p99 within 2 x plain "
                "\"kalo\" of format 4\n");

    const std::string small = dir + "/keywords-convert.tsv";
    std::ofstream(small, std::ios::trunc) << "Keyword\tCount\nconverted keyword\t5\n";
    SImportOptions options;
    options.progress = SImportOptions::EProgress::Never;
    const SImportResult converted = ImportFiles(db3, {small}, options, nullptr);
    std::printf("conversion of the format-3 copy by an import of one row: %.1f s (%s)\n",
                converted.seconds, converted.converted ? "converted" : "NOT converted");
}

// Misspelt terms as the server answers them (lookup as typed, correction, lookup of the corrected
// term, code page, page), each beside the same words spelt right, in the same run; then what
// the spelling table costs: its size against the word index's, and its fill from every keyword
// against the full import.
void SpellingLookups(const std::string& db, const std::vector<std::string>& common,
                     const std::vector<std::string>& rare, double importSeconds) {
    CSuggestService service(db, CCodePage("1252"));
    CInventory inventory(db, CInventory::EMode::ReadOnly);
    // Mistakes after the words' first sounds, with letters no generated word has ('x'), so that
    // each finds nothing.
    const auto replaceLast = [](std::string w) { return w.back() = 'x', w; };
    const auto dropFifth = [](std::string w) { return w.erase(5, 1); };
    const auto twoEdits = [](std::string w) {
        std::swap(w[4], w[5]);
        w.back() = 'x';
        return w;
    };
    const struct {
        const char* name;
        const std::vector<std::string>& words;
        std::string (*misspell)(std::string);
    } kinds[] = {{"common word, 1 edit", common, +replaceLast},
                 {"rare word, 1 edit", rare, +dropFifth},
                 {"rare word, 2 edits", rare, +twoEdits}};
    std::printf("%-22s %6s %10s %10s | %10s %10s | %8s\n", "misspelt term (us)", "terms", "p50",
                "p99", "right p50", "right p99", "p99 x");
    for (const auto& kind : kinds) {
        std::vector<std::string> typed, right;
        for (const std::string& word : kind.words) {
            const std::string wrong = kind.misspell(word);
            if (inventory.Lookup(wrong, 200).corrected.empty())
                continue;
            typed.push_back(wrong);
            right.push_back(word);
        }
        if (typed.empty()) {
            std::printf("%-22s none corrected\n", kind.name);
            continue;
        }
        std::vector<double> misspelt, spelt;
        for (int i = 0; i < 600; ++i) {
            const std::size_t k = i % typed.size();
            const auto time = [&](const std::string& term, std::vector<double>& micros) {
                const auto start = std::chrono::steady_clock::now();
                SSuggestion suggestion = service.Suggest(inventory, term, term);
                service.RenderPage(suggestion);
                micros.push_back(Micros(start));
            };
            time(typed[k], misspelt);
            time(right[k], spelt);
        }
        const SFigures m = Measure(misspelt), r = Measure(spelt);
        std::printf("%-22s %6zu %10.0f %10.0f | %10.0f %10.0f | %8.2f\n", kind.name, typed.size(),
                    m.p50, m.p99, r.p50, r.p99, m.p99 / r.p99);
    }
    std::printf("ratio = misspelt p99 / the same words spelt right, p99\n");

    // Sizes from SQLite's dbstat table, in pages as stored.
    const auto bytesOf = [&](const char* pattern) {
        CStatement size(inventory.Handle(),
                        "SELECT coalesce(sum(pgsize), 0) FROM dbstat WHERE name LIKE ?1");
        size.Bind(1, std::string(pattern));
        size.Step();
        return static_cast<double>(size.Int(0));
    };
    const double spelling = bytesOf("spelling%"), words = bytesOf("keyword_fts%"),
                 keywords = bytesOf("keyword");
    std::printf("spelling table: %.1f MB = %.2f x the word index (%.1f MB), %.2f x the keyword "
                "table (%.1f MB)\n",
                spelling / 1e6, spelling / words, words / 1e6, spelling / keywords, keywords / 1e6);
    // The fill the next import of an inventory without the table makes, rolled back.
    CInventory writer(db, CInventory::EMode::ReadWrite);
    writer.Exec("BEGIN IMMEDIATE");
    const auto start = std::chrono::steady_clock::now();
    writer.Exec("DROP TABLE spelling");
    CreateSpellingTable(writer.Handle());
    FillSpellingTable(writer.Handle());
    const double fill = Micros(start) / 1e6;
    writer.Exec("ROLLBACK");
    std::printf("spelling table: made from every keyword in %.2f s = %.2f x the full import\n",
                fill, fill / importSeconds);
}

// Related keywords against a plain lookup of the same terms, p50 and p99, both of 200 rows; the
// import's time for the relatedness data against the rest of the full import; the inventory's
// size with the tables and without them.
void RelatedLookups(const std::string& db, const std::vector<std::string>& common,
                    const std::vector<std::string>& rare, const SImportResult& imported) {
    CInventory inventory(db, CInventory::EMode::ReadOnly);
    const struct {
        const char* name;
        const std::vector<std::string>& terms;
    } kinds[] = {{"single common word", common}, {"rare word", rare}};
    std::printf("%-20s %8s %10s %10s | %10s %10s | %8s %8s\n", "related (us)", "rows", "p50",
                "p99", "plain p50", "plain p99", "p50 x", "p99 x");
    for (const auto& kind : kinds) {
        std::vector<double> related, plain;
        std::size_t rows = 0;
        for (int i = 0; i < 1000; ++i) {
            const std::string& term = kind.terms[i % kind.terms.size()];
            auto start = std::chrono::steady_clock::now();
            rows = std::max(rows, inventory.RelatedKeywords(term, 200).size());
            related.push_back(Micros(start));
            start = std::chrono::steady_clock::now();
            inventory.Lookup(term, 200);
            plain.push_back(Micros(start));
        }
        const SFigures r = Measure(related), p = Measure(plain);
        std::printf("%-20s %8zu %10.0f %10.0f | %10.0f %10.0f | %8.2f %8.2f\n", kind.name, rows,
                    r.p50, r.p99, p.p50, p.p99, r.p50 / p.p50, r.p99 / p.p99);
    }
    std::printf("ratio = related / plain lookup (goal: within 2 x)\n");
    const double rest = imported.seconds - imported.relatedSeconds;
    std::printf("related words: computed in %.2f s of the full import's %.2f s: import = %.2f x "
                "the import without them (%.2f s; goal: within 1.5 x)\n",
                imported.relatedSeconds, imported.seconds, imported.seconds / rest, rest);
    CStatement size(inventory.Handle(),
                    "SELECT coalesce(sum(pgsize), 0), coalesce(sum(CASE WHEN name LIKE"
                    " 'related%' THEN pgsize END), 0) FROM dbstat");
    size.Step();
    const double all = static_cast<double>(size.Int(0)), tables = static_cast<double>(size.Int(1));
    std::printf("inventory: %.1f MB with the relatedness tables (%.1f MB), %.1f MB without: "
                "%.3f x\n",
                all / 1e6, tables / 1e6, (all - tables) / 1e6, all / (all - tables));
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each figure as soon as it is measured
    const std::string dir = argc > 1 ? argv[1] : "build/bench";
    std::system(("mkdir -p '" + dir + "'").c_str());
    const std::string tsv = dir + "/keywords-1m.tsv", db = dir + "/bench.db";
    const bool groupsOnly = argc > 2 && std::string(argv[2]) == "groups";
    std::vector<std::string> common, rare;
    for (int i = 0; i < 20; ++i)
        common.push_back(Word(i));
    if (groupsOnly && std::filesystem::exists(db)) {
        GroupsAndQuestions(dir, db, common);
        return 0;
    }
    const bool columnsOnly = argc > 2 && std::string(argv[2]) == "columns";
    if (columnsOnly && std::filesystem::exists(db)) {
        SearchColumnsBench(dir, db, common[0]);
        return 0;
    }

    // 1. A reproducible inventory: words drawn Zipf-like, counts falling with rank.
    std::mt19937_64 random(20240501);
    std::uniform_real_distribution<double> uniform(0, 1);
    const auto zipfWord = [&] {
        return static_cast<int>(std::pow(uniform(random), 2.2) * kVocabulary);
    };
    std::unordered_set<std::string> seen;
    std::vector<std::string> threeWord;
    {
        std::ofstream out(tsv, std::ios::trunc);
        out << "Keyword\tAvg. monthly searches\n";
        while (static_cast<int>(seen.size()) < kKeywords) {
            const int words = 1 + static_cast<int>(uniform(random) * 4);
            std::string keyword;
            for (int w = 0; w < words; ++w)
                keyword += (w ? " " : "") + Word(zipfWord());
            if (!seen.insert(keyword).second)
                continue;
            // Three-word terms: the first three words of some four-word keywords.
            if (words == 4 && threeWord.size() < 200 && uniform(random) < 0.001)
                threeWord.push_back(keyword.substr(0, keyword.rfind(' ')));
            const long long count =
                static_cast<long long>(5e6 / std::pow(1 + uniform(random) * 1e5, 1.1));
            out << keyword << '\t' << count << '\n';
        }
    }
    seen.clear();
    std::remove(db.c_str());
    std::remove((db + "-wal").c_str());
    std::remove((db + "-shm").c_str());

    // 2. Import speed.
    SImportOptions options;
    options.progress = SImportOptions::EProgress::Never;
    options.note = "generated benchmark keywords";
    const SImportResult imported = ImportFiles(db, {tsv}, options, nullptr);
    std::printf("import: %d rows in %.2f s = %.0f rows/s\n", kKeywords, imported.seconds,
                kKeywords / imported.seconds);

    // 2b. A small import into the full inventory: its cost should follow its 100 rows.
    const std::string small = dir + "/keywords-100.tsv";
    {
        std::ofstream out(small, std::ios::trunc);
        out << "Keyword\tAvg. monthly searches\n";
        for (int i = 0; i < 50; ++i)
            out << "brand new keyword " << i << '\t' << 1000 + i * 37 << '\n';
        for (int i = 0; i < 50; ++i)
            out << Word(i * 101) << '\t' << 777 + i << '\n';
        out.close();
        const SImportResult added = ImportFiles(db, {small}, options, nullptr);
        std::printf("import: 100 rows into %s keywords in %.3f s = %.4f x the full import "
                    "(%zu new, %lld updated; goal: under 1 s)\n",
                    std::to_string(imported.keywordsAfter).c_str(), added.seconds,
                    added.seconds / imported.seconds, static_cast<std::size_t>(added.added),
                    static_cast<long long>(added.updated));
    }

#ifdef TARVELO_POSTGRES
    if (argc > 3 && std::string(argv[2]) == "postgres") {
        std::vector<std::string> rareWords;
        for (int i = 0; i < 200; ++i)
            rareWords.push_back(Word(kVocabulary - 1 - i * 7));
        std::string misspelt = Word(3); // two letters swapped: one edit
        std::swap(misspelt[1], misspelt[2]);
        PostgresAgainstSqlite(
            db, argv[3], imported.seconds,
            {common,
             rareWords,
             threeWord,
             {"ka*", "kal*", "kalo*", "kalom*"},
             {common[0] + " -" + common[1], "\"" + common[0] + " " + common[1] + "\""},
             {misspelt}},
            {"single common word", "rare word", "three-word term", "beginning", "operators",
             "misspelt word"});
        return 0;
    }
#endif
    if (groupsOnly) {
        GroupsAndQuestions(dir, db, common);
        return 0;
    }
    // 2c. The same imports into PostgreSQL against SQLite.
    PgImportsAgainstSqlite(dir, tsv, small);
    if (argc > 2 && std::string(argv[2]) == "postgres")
        return 0;
    if (columnsOnly) {
        SearchColumnsBench(dir, db, common[0]);
        return 0;
    }
    UploadAgainstImport(dir, tsv);
    if (argc > 2 && std::string(argv[2]) == "upload")
        return 0;
    SourcesCosts(dir, db);
    for (int i = 0; i < 200; ++i)
        rare.push_back(Word(kVocabulary - 1 - i * 7));
    // `tarvelo-suggest-bench DIR related`: the imports, then related keywords alone.
    if (argc > 2 && std::string(argv[2]) == "related") {
        RelatedLookups(db, common, rare, imported);
        return 0;
    }

    // 3. Lookup times, ranked against the ORDER BY baseline, in the same run.
    CInventory inventory(db, CInventory::EMode::ReadOnly);

    const struct {
        const char* name;
        const std::vector<std::string>& terms;
    } kinds[] = {
        {"single common word", common}, {"rare word", rare}, {"three-word term", threeWord}};
    std::printf("%-20s %8s %10s %10s %10s | %10s %10s %10s | %8s\n", "lookup (us)", "matches",
                "p50", "p99", "mean", "base p50", "base p99", "base mean", "p99 x");
    for (const auto& kind : kinds) {
        std::vector<double> ranked, sorted;
        std::size_t matches = 0;
        const int rounds = 2000;
        for (int i = 0; i < rounds; ++i) {
            const std::string& term = kind.terms[i % kind.terms.size()];
            auto start = std::chrono::steady_clock::now();
            const SLookup lookup = inventory.Lookup(term, 200);
            ranked.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                    .count());
            if (i < 300) { // the baseline is slow on common words: fewer rounds
                start = std::chrono::steady_clock::now();
                const auto baseline = inventory.LookupBySorting(term, 201);
                sorted.push_back(std::chrono::duration<double, std::micro>(
                                     std::chrono::steady_clock::now() - start)
                                     .count());
                (void)baseline;
            }
            matches = std::max(matches, lookup.rows.size());
        }
        const SFigures r = Measure(ranked), b = Measure(sorted);
        std::printf("%-20s %8zu %10.0f %10.0f %10.0f | %10.0f %10.0f %10.0f | %8.1f\n", kind.name,
                    matches, r.p50, r.p99, r.mean, b.p50, b.p99, b.mean, b.p99 / r.p99);
    }
    std::printf("goal: p99 <= 2000 us; ratio = baseline p99 / ranked p99\n");
    SyntaxLookups(db);
    FormatFourAgainstThree(dir, db);
    SpellingLookups(db, common, rare, imported.seconds);
    WorstCaseLookups(dir);
    RelatedLookups(db, common, rare, imported);
    GroupsAndQuestions(dir, db, common);
    SearchColumnsBench(dir, db, common[0]);
    return 0;
}
