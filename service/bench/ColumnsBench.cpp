/*
 * Times the building of a search page for one word on two inventories: the one given, and a copy
 * in which each keyword gets a cost, a currency and a difficulty. The copy is filled and closed
 * first, then both are opened read-only. One median helper takes every measurement, and the
 * unfiltered page of the copy is the yardstick for the runs with ranges and sorts.
 */
#include "service/bench/ColumnsBench.h"

#include "service/src/http/SearchPage.h"
#include "service/src/http/SearchQuery.h"
#include "service/src/inventory/Inventory.h"
#include "service/src/inventory/Sources.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace tarvelo {
namespace {

// The p50 of a page's time in milliseconds, over rounds runs.
double PageMillis(CInventory& inventory, const std::string& query, const std::string& word,
                  int rounds) {
    SSearchRequest request;
    std::string why;
    ReadSearchQuery(query, request, why);
    // Set after ReadSearchQuery, because the query strings passed in hold only ranges and sorts.
    // Both fields can take the same string as long as the word is ASCII.
    request.termBytes = request.termUtf8 = word;
    std::vector<double> millis;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const std::string page = SearchPage(inventory, request, CCodePage("1252"));
        millis.push_back(std::chrono::duration<double, std::milli>(
                             std::chrono::steady_clock::now() - start)
                             .count());
    }
    std::sort(millis.begin(), millis.end());
    // With 10 rounds this is index 5 of the sorted times, the sixth smallest; rounds must be at
    // least 1.
    return millis[millis.size() / 2];
}

} // namespace

void SearchColumnsBench(const std::string& dir, const std::string& db, const std::string& word) {
    const std::string copy = dir + "/columns.db";
    std::filesystem::copy_file(db, copy, std::filesystem::copy_options::overwrite_existing);
    // A log left by an earlier run belongs to the previous copy, and SQLite could apply it to the
    // new file.
    std::filesystem::remove(copy + "-wal");
    std::filesystem::remove(copy + "-shm");
    {
        CInventory inventory(copy, CInventory::EMode::ReadWrite);
        inventory.Exec(kSourcesSchema);
        // Every keyword from one Semrush file: CPC and KD spread by its id, so that a range
        // keeps a part of the matches.
        inventory.Exec("BEGIN;"
                       "INSERT INTO import(id, imported_at) VALUES (1, '2026-01-01 00:00:00');"
                       "INSERT INTO import_file(id, import_id, name) VALUES (1, 1, 'semrush.csv');"
                       "INSERT INTO keyword_source(keyword, file_id, count, cpc, currency,"
                       " difficulty) SELECT keyword, 1, count, (abs(id) % 500) / 100.0, 'USD',"
                       " abs(id) % 101 FROM keyword;"
                       "COMMIT;");
    }
    CInventory plain(db, CInventory::EMode::ReadOnly);
    CInventory columns(copy, CInventory::EMode::ReadOnly);
    const int rounds = 10;
    // The empty callback makes this a pure count, which stops at kMaxCsvRows and then sets more.
    const SMatchWalk walk = plain.WalkMatches(word, {}, kMaxCsvRows, [](const SMatch&) {});
    std::printf("search page \"%s\": %zu matches%s, each with a source\n", word.c_str(),
                walk.rows, walk.more ? " (the walk's bound)" : "");
    const double before = PageMillis(plain, "", word, rounds);
    const double today = PageMillis(columns, "", word, rounds);
    std::printf("search page \"%s\": without sources p50 %.0f ms; with every column, no "
                "filter: p50 %.0f ms = %.2f x\n",
                word.c_str(), before, today, today / before);
    // The ranges fit the values filled in above: id 1234 gets a cost of 234 / 100.0 = 2.34 and a
    // difficulty of 1234 % 101 = 22, while id 1050 gets 0.50, below cpc_min=1.
    for (const char* query : {"cpc_min=1&cpc_max=3", "cpc_min=1&kd_max=40", "sort=cpc&dir=desc",
                              "cpc_min=1&kd_max=40&sort=kd"}) {
        const double filtered = PageMillis(columns, query, word, rounds);
        std::printf("search page \"%s\" with %s: p50 %.0f ms = %.2f x the page with no filter\n",
                    word.c_str(), query, filtered, filtered / today);
    }
}

} // namespace tarvelo
