// WordStems for a Russian and an English word: Snowball's stem alone (the baseline: the
// dictionaries' folder is an empty one, so the languages have no dictionary) against Snowball
// and the Hunspell dictionary together. A language's dictionary is loaded once per process, so
// the baseline runs in a child process of its own, started before either language is used,
// and reports its times back through a pipe. The ratios, measured in the same run, are the
// figures to watch; absolute times depend on the machine.
#include "service/src/text/Stemmer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void StemWord(benchmark::State& state, const char* language, const char* word) {
    for (auto _ : state)
        benchmark::DoNotOptimize(tarvelo::WordStems(language, word));
    if (tarvelo::WordStems(language, word).snowball.empty())
        state.SkipWithError("no Snowball stem");
}

BENCHMARK_CAPTURE(StemWord, ru, "ru", "диванами");
BENCHMARK_CAPTURE(StemWord, en, "en", "running");

// Prints the console report as usual and keeps each benchmark's time, in nanoseconds.
class CTimesReporter : public benchmark::ConsoleReporter {
public:
    CTimesReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

// The baseline's times, from a child process whose dictionaries' folder is empty.
std::map<std::string, double> SnowballAloneTimes() {
    char folder[] = "/tmp/tarvelo-stemmer-bench-XXXXXX";
    int pipeEnds[2];
    if (!mkdtemp(folder) || pipe(pipeEnds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        setenv("TARVELO_DICTIONARIES", folder, 1);
        std::cout << "Snowball alone:" << std::endl;
        CTimesReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        std::ostringstream out;
        for (const auto& [name, time] : reporter.times)
            out << name << ' ' << time << '\n';
        const std::string text = out.str();
        const bool written =
            write(pipeEnds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        _exit(written ? 0 : 1);
    }
    close(pipeEnds[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    if (child > 0)
        waitpid(child, &status, 0);
    rmdir(folder);
    std::map<std::string, double> times;
    std::istringstream in(text);
    std::string name;
    for (double time; in >> name >> time;)
        times[name] = time;
    return times;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const std::map<std::string, double> alone = SnowballAloneTimes();
    std::cout << "Snowball and the dictionary:" << std::endl;
    CTimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto& [name, time] : reporter.times) {
        const auto baseline = alone.find(name);
        if (baseline == alone.end() || baseline->second <= 0)
            continue;
        std::cout << name << ": " << std::fixed << std::setprecision(0) << baseline->second
                  << " ns with Snowball alone, " << time
                  << " ns with the dictionary too: " << std::setprecision(2)
                  << time / baseline->second << " times the baseline" << std::endl;
    }
    benchmark::Shutdown();
    return 0;
}
