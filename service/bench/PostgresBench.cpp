// PostgreSQL against SQLite, lookups as the server answers them.

#include "service/bench/PostgresBench.h"

#include "service/src/http/Service.h"
#include "service/src/inventory/OpenInventory.h"
#include "service/src/postgres/PgCopy.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

namespace tarvelo {
namespace {

double Micros(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
        .count();
}

struct SPercentiles {
    double p50 = 0, p99 = 0;
};

// Takes its samples by value because it sorts them. They must not be empty, or size() - 1 wraps
// around.
SPercentiles Percentiles(std::vector<double> micros) {
    std::sort(micros.begin(), micros.end());
    const auto at = [&](double q) {
        // For 1000 samples, p50 reads index 500 and p99 index 990; the min keeps a q of 1 from
        // reading past the end.
        return micros[std::min(micros.size() - 1, static_cast<std::size_t>(q * micros.size()))];
    };
    return {at(0.50), at(0.99)};
}

} // namespace

// The copy comes first, since the PostgreSQL lookups read what it wrote. kindNames needs a name
// for each entry of termKinds, and no kind may be empty, because its size is used as a divisor
// below.
void PostgresAgainstSqlite(const std::string& db, const std::string& url, double importSeconds,
                           const std::vector<std::vector<std::string>>& termKinds,
                           const std::vector<std::string>& kindNames) {
    auto start = std::chrono::steady_clock::now();
    const SPgCopyReport copied = CopyIntoPostgres(db, url);
    const double copySeconds = Micros(start) / 1e6;
    // The first table of the report is printed as the keyword count, so CopyIntoPostgres has to
    // list that table first.
    std::printf("postgres: copy of %lld keywords (and the rest) in %.1f s = %.2f x the SQLite "
                "import's %.1f s\n",
                static_cast<long long>(copied.tables.front().second), copySeconds,
                copySeconds / importSeconds, importSeconds);
    const CCodePage codePage("1252");
    // One service answers for both databases: Suggest is handed the inventory to search, so code
    // page and page rendering are the same on either side.
    const CSuggestService service(db, codePage);
    const std::unique_ptr<CInventory> sqlite = OpenInventory(db, CInventory::EMode::ReadOnly);
    const std::unique_ptr<CInventory> pg = OpenInventory(url, CInventory::EMode::ReadOnly);
    std::printf("%-20s %10s %10s | %10s %10s | %8s %8s\n", "postgres lookup (us)", "sqlite p50",
                "p99", "pg p50", "p99", "p50 x", "p99 x");
    for (std::size_t k = 0; k < termKinds.size(); ++k) {
        std::vector<double> onSqlite, onPg;
        constexpr int kRounds = 1000;
        // The rounds cycle through the terms of a kind: with 200 terms each one is looked up 5
        // times per database, with 20 terms 50 times.
        for (int i = 0; i < kRounds; ++i) {
            const std::string& term =
                termKinds[k][static_cast<std::size_t>(i) % termKinds[k].size()];
            // Side by side, so that both meet the same machine.
            for (const auto& [inventory, micros] :
                 {std::pair<CInventory*, std::vector<double>*>{sqlite.get(), &onSqlite},
                  {pg.get(), &onPg}}) {
                start = std::chrono::steady_clock::now();
                SSuggestion suggestion = service.Suggest(*inventory, term, term);
                // The page is thrown away, but building it is part of the time measured.
                service.RenderPage(suggestion);
                micros->push_back(Micros(start));
            }
        }
        const SPercentiles s = Percentiles(onSqlite), p = Percentiles(onPg);
        // A ratio above 1 means PostgreSQL took longer.
        std::printf("%-20s %10.0f %10.0f | %10.0f %10.0f | %8.2f %8.2f\n", kindNames[k].c_str(),
                    s.p50, s.p99, p.p50, p.p99, p.p50 / s.p50, p.p99 / s.p99);
    }
    std::printf("ratio = PostgreSQL / SQLite, the same terms in the same run (a Unix socket)\n");
}

} // namespace tarvelo
