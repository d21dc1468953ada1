// Extraction of a full reply page against two one-pass looks at the same bytes: a memchr for a
// byte the page lacks (the cheapest possible read) and a memmem for a marker it lacks (one
// substring search over the page). The ratios, measured in the same run, are the figures to
// watch (goal: within 3 times the baseline); absolute times depend on the machine.
#include "lookup/Suggestions.h"
#include "tests/support/SuggestionPage.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <string>

namespace {

const size_t kPageSize = 100000; // the worker's reply buffer
const int kRows = CLookupRecord::kMaxResults;

const CString& FullPage() {
    static const CString page = [] {
        const std::string text =
            suggestion_page::Page("5000", "shoes", suggestion_page::NumberedRows(kRows), kPageSize);
        return CString(text.data(), static_cast<int>(text.size()));
    }();
    return page;
}

void BM_ExtractSuggestions(benchmark::State& state) {
    const CString& page = FullPage();
    auto record = std::make_unique<CLookupRecord>();
    for (auto _ : state) {
        ExtractSuggestions(page, *record);
        benchmark::DoNotOptimize(record->m_nResults);
    }
    if (record->m_nResults != kRows || page.GetLength() != static_cast<int>(kPageSize))
        state.SkipWithError("the page is not 100000 bytes of 200 rows");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * page.GetLength());
}

// The page holds no NUL, so this memchr reads every byte once and finds nothing.
void BM_BaselineOnePass(benchmark::State& state) {
    const CString& page = FullPage();
    for (auto _ : state)
        benchmark::DoNotOptimize(std::memchr(page.GetString(), '\0', page.GetLength()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * page.GetLength());
}

// One substring search that finds nothing: a cell marker with a byte changed.
void BM_BaselineMemmem(benchmark::State& state) {
    const CString& page = FullPage();
    static const char kAbsentMarker[] = "<td><font face=\"verdana,sans-serif\" size=3>&nbsp;";
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            memmem(page.GetString(), page.GetLength(), kAbsentMarker, sizeof(kAbsentMarker) - 1));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * page.GetLength());
}

BENCHMARK(BM_ExtractSuggestions);
BENCHMARK(BM_BaselineOnePass);
BENCHMARK(BM_BaselineMemmem);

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
    const double extract = reporter.Time("BM_ExtractSuggestions");
    for (const char* baseline : {"BM_BaselineOnePass", "BM_BaselineMemmem"}) {
        const double time = reporter.Time(baseline);
        if (extract > 0 && time > 0)
            std::cout << "ExtractSuggestions on a " << kPageSize << "-byte page of " << kRows
                      << " rows: " << std::fixed << std::setprecision(2) << extract / time
                      << " times " << baseline << " (goal: within 3)" << std::endl;
    }
    benchmark::Shutdown();
    return 0;
}
