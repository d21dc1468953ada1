// Benchmarks of tarvelo-suggest on a generated inventory of 1,000,000 keywords:
//   - import speed (rows per second) of a 1,000,000-row TSV file;
//   - lookup time, p50 and p99, for single common words, rare words and three-word terms,
//     ranked (ids in descending count order, the index stops at 200) against the baseline
//     (all matches, then ORDER BY count DESC LIMIT 200), with the ratio.
// The HTTP load runs (wrk) are in service/service.mk, on the inventory this leaves behind.
//
//   tarvelo-suggest-bench DIR      (writes DIR/keywords-1m.tsv and DIR/bench.db)

#include "service/src/Import.h"
#include "service/src/Inventory.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <unordered_set>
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

} // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : "build/bench";
    std::system(("mkdir -p '" + dir + "'").c_str());
    const std::string tsv = dir + "/keywords-1m.tsv", db = dir + "/bench.db";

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

    // 3. Lookup times, ranked against the ORDER BY baseline, in the same run.
    CInventory inventory(db, CInventory::EMode::ReadOnly);
    std::vector<std::string> common, rare;
    for (int i = 0; i < 20; ++i)
        common.push_back(Word(i));
    for (int i = 0; i < 200; ++i)
        rare.push_back(Word(kVocabulary - 1 - i * 7));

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
    return 0;
}
