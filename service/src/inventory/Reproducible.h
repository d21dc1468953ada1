#pragma once

// A packaged inventory built from the same sources must be the same file: SOURCE_DATE_EPOCH,
// set only when packaging, then stands for the time of its imports and seeds its identity.

#include <cstdint>
#include <cstdlib>

namespace tarvelo {

// False when no such time is set.
inline bool ReproducibleTime(std::uint64_t& seconds) {
    const char* fixed = std::getenv("SOURCE_DATE_EPOCH");
    if (!fixed || !*fixed)
        return false;
    seconds = std::strtoull(fixed, nullptr, 10);
    return true;
}

} // namespace tarvelo
