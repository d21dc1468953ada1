#pragma once

// Timings for the Windows benchmarks: a stopwatch on the performance counter and the figures of
// a series of runs, printed beside a baseline measured in the same run. Figures are printed,
// never judged.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace timing {

class CStopwatch {
public:
    CStopwatch() { QueryPerformanceCounter(&m_start); }

    double Milliseconds() const {
        LARGE_INTEGER now, frequency;
        QueryPerformanceCounter(&now);
        QueryPerformanceFrequency(&frequency);
        return static_cast<double>(now.QuadPart - m_start.QuadPart) * 1000.0 /
               static_cast<double>(frequency.QuadPart);
    }

private:
    LARGE_INTEGER m_start;
};

struct Figures {
    double median = 0;
    double worst = 0;
    unsigned runs = 0;
};

inline Figures Summarize(std::vector<double> samples) {
    if (samples.empty())
        return {};
    std::sort(samples.begin(), samples.end());
    const size_t n = samples.size();
    const double median = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
    return {median, samples.back(), static_cast<unsigned>(n)};
}

inline void Print(const char* pszWhat, const Figures& figures) {
    printf("%-64s median %8.3f ms, worst %8.3f ms, %u runs\n", pszWhat, figures.median,
           figures.worst, figures.runs);
}

inline void PrintRatio(const Figures& measured, const Figures& baseline) {
    printf("%-64s %.2f\n", "ratio of medians (measured / baseline)",
           measured.median / baseline.median);
}

} // namespace timing
