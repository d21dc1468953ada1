#pragma once

// A lookup's candidates: keywords of the word index that match a query, in rank order (by id),
// each read once. Each kind of inventory gives them its own way (an SQLite statement over the
// full-text index, a PostgreSQL query over the keywords' word arrays); the lookup itself reads
// them one at a time and stops as soon as it has what it needs.

#include <cstdint>
#include <string>

namespace tarvelo {

struct SCandidate {
    std::int64_t id = 0;
    std::string keyword;
    std::int64_t count = 0;
};

class CCandidates {
public:
    virtual ~CCandidates() = default;
    // The next candidate; false after the last.
    virtual bool Next(SCandidate& candidate) = 0;
};

} // namespace tarvelo
