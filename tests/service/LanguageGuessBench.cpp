// GuessLanguages on generated inventories of 100,000 and 1,000,000 keywords, against cutting
// the same 100,000 keywords into match words once (MatchWords, which every import does for
// each keyword): the ratio is the figure to watch, absolute times depend on the machine. Above
// kLanguageSample keywords the guess reads a sample, so 1,000,000 costs about what 100,000 do.
#include "service/src/text/LanguageGuess.h"
#include "service/src/text/Text.h"
#include "tests/service/LanguagePhrases.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <iomanip>
#include <iostream>
#include <map>

namespace {

// Keywords of new word combinations: two or three words of phrases of one language, 70% of
// them English, the rest spread over the other languages, with a number now and then.
std::vector<std::string> Generated(std::size_t count) {
    const auto& sets = language_phrases::All();
    std::uint32_t state = 2024;
    const auto next = [&] { return (state = state * 1664525u + 1013904223u) >> 8; };
    std::vector<std::string> keywords;
    keywords.reserve(count);
    for (std::size_t at = 0; at < count; ++at) {
        const std::size_t set = next() % 10 < 7 ? 0 : 1 + next() % (sets.size() - 1);
        const auto& phrases = sets[set].phrases;
        std::string keyword;
        const int words = 2 + static_cast<int>(next() % 2);
        for (int word = 0; word < words; ++word) {
            const std::string& phrase = phrases[next() % phrases.size()];
            std::vector<std::string> parts;
            for (std::size_t begin = 0, end = 0; end != std::string::npos; begin = end + 1) {
                end = phrase.find(' ', begin);
                parts.push_back(phrase.substr(begin, end - begin));
            }
            keyword += (word ? " " : "") + parts[next() % parts.size()];
        }
        if (next() % 10 == 0)
            keyword += " " + std::to_string(next() % 2000);
        keywords.push_back(keyword);
    }
    return keywords;
}

const std::vector<std::string>& Keywords(std::size_t count) {
    static std::map<std::size_t, std::vector<std::string>> made;
    auto found = made.find(count);
    if (found == made.end())
        found = made.emplace(count, Generated(count)).first;
    return found->second;
}

void BM_GuessLanguages(benchmark::State& state) {
    const auto& keywords = Keywords(static_cast<std::size_t>(state.range(0)));
    std::vector<std::string> codes;
    for (auto _ : state) {
        codes = tarvelo::GuessLanguages(keywords);
        benchmark::DoNotOptimize(codes.data());
    }
    if (codes.empty() || codes[0] != "en")
        state.SkipWithError("the generated keywords are not mostly English");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_BaselineMatchWords(benchmark::State& state) {
    const auto& keywords = Keywords(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        for (const std::string& keyword : keywords)
            benchmark::DoNotOptimize(tarvelo::MatchWords(keyword));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

BENCHMARK(BM_GuessLanguages)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineMatchWords)->Arg(100000)->Unit(benchmark::kMillisecond);

// Prints the console report as usual and keeps each benchmark's time for the ratio.
class CRatioReporter : public benchmark::ConsoleReporter {
public:
    CRatioReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    double Time(const std::string& name) const {
        const auto found = m_times.find(name);
        return found != m_times.end() ? found->second : 0;
    }

private:
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double baseline = reporter.Time("BM_BaselineMatchWords/100000");
    for (const char* name : {"BM_GuessLanguages/100000", "BM_GuessLanguages/1000000"}) {
        const double time = reporter.Time(name);
        if (baseline > 0 && time > 0)
            std::cout << name << ": " << std::fixed << std::setprecision(2) << time / baseline
                      << " times MatchWords on 100,000 keywords (" << std::setprecision(1) << time
                      << " ms)" << std::endl;
    }
    benchmark::Shutdown();
    return 0;
}
