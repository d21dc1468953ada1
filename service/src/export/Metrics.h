#pragma once

// What an export says of a keyword besides its count: the further columns of Keyword Planner,
// Semrush, Ahrefs and Search Console exports. Each is unset (or empty) when the file has no
// such column or the row no value in it.

#include <cstdint>
#include <optional>
#include <string>

namespace tarvelo {

struct SKeywordMetrics {
    std::optional<double> cpc;              // cost per click (the top of page bid, for Keyword
                                            // Planner's low and high bids: their mean)
    std::string currency;                   // "USD", "EUR", "RUB", ... or "" when not said
    std::string competition;                // as the file gives it: "Low", "High", "0.42"
    std::optional<double> competitionIndex; // 0 to 100 (Keyword Planner's index; 0-1 scaled)
    std::optional<double> difficulty;       // keyword difficulty, 0 to 100
    std::string intent;                     // "Informational", "Commercial, Transactional"
    // The monthly searches with their months: "2026-01=1200 2026-02=1300", months in order.
    std::string monthly;
    std::optional<std::int64_t> clicks, impressions; // Search Console
    std::optional<double> ctr;                       // percent, 0 to 100
    std::optional<double> position;                  // average position, 1 is the top

    bool Empty() const {
        return !cpc && currency.empty() && competition.empty() && !competitionIndex &&
               !difficulty && intent.empty() && monthly.empty() && !clicks && !impressions &&
               !ctr && !position;
    }
};

} // namespace tarvelo
