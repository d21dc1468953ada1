#pragma once

// What the service's fuzz targets share: a broken invariant ends the run like a crash, so
// libFuzzer keeps the input that broke it.

#include <cstdio>
#include <cstdlib>

namespace tarvelo::fuzz {

inline void Require(bool condition, const char* invariant) {
    if (!condition) {
        std::fprintf(stderr, "broken invariant: %s\n", invariant);
        std::abort();
    }
}

} // namespace tarvelo::fuzz
