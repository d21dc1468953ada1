// Program start to its main dialog shown: the shipped tarvelo.exe started as its own process
// until a visible "Tarvelo" dialog of that process exists, then closed. The baseline, in the
// same run and taking turns with it, is a program that shows one empty dialog and nothing else.
#include "tests/support/OtherProgram.h"
#include "tests/support/Timing.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

const int kRuns = 10;
const DWORD kPatience = 30000; // ms; a bound, not an expected duration

// The time from the start of the program to its dialog shown, or a negative time if it never
// showed; returns after the program has ended.
double TimeStartup(const char* pszExe, const char* pszCaption) {
    const timing::CStopwatch stopwatch;
    const COtherProgram program(pszExe);
    const HWND hDialog = program.WaitForDialog(pszCaption, kPatience);
    const double elapsed = stopwatch.Milliseconds();
    if (!hDialog)
        return -1;
    PostMessageA(hDialog, WM_CLOSE, 0, 0);
    DWORD exitCode = 0;
    program.WaitForExit(kPatience, exitCode);
    return elapsed;
}

} // namespace

int main() {
    // The first start of each loads what the later ones find in the file cache.
    TimeStartup(TARVELO_EXE, "Tarvelo");
    TimeStartup(MINIMAL_DIALOG_EXE, "Minimal dialog");
    std::vector<double> tarvelo, minimal;
    for (int run = 0; run < kRuns; ++run) {
        tarvelo.push_back(TimeStartup(TARVELO_EXE, "Tarvelo"));
        minimal.push_back(TimeStartup(MINIMAL_DIALOG_EXE, "Minimal dialog"));
        if (tarvelo.back() < 0 || minimal.back() < 0) {
            fprintf(stderr, "startup_bench: run %d: a program showed no dialog\n", run);
            return 1;
        }
    }
    const timing::Figures program = timing::Summarize(tarvelo);
    const timing::Figures baseline = timing::Summarize(minimal);
    timing::Print("tarvelo.exe: start to main dialog shown", program);
    timing::Print("baseline: minimal dialog program, start to dialog shown", baseline);
    timing::PrintRatio(program, baseline);
    return 0;
}
