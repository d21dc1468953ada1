/*
 * Places a run of ranked rows between two ids, making room first when the ids there are used up.
 * Each pass looks at a window of neighbours four times as wide as the last; once it has room,
 * those neighbours are taken out and join the rows to be stored.
 */
#include "service/src/inventory/RankedIds.h"

#include <iterator>

namespace tarvelo {

void Place(CRankedTable& table, std::vector<SRanked> rows, std::int64_t low, std::int64_t high) {
    for (std::int64_t window = 16; Gap(low, high, rows.size()) < 1; window *= 4) {
        // One row more than the window is asked for: it stays where it is and becomes the new
        // bound.
        std::vector<SRanked> before =
            low > kIdFloor ? table.Before(low + 1, window + 1) : std::vector<SRanked>();
        std::vector<SRanked> after =
            high < kIdCeil ? table.After(high - 1, window + 1) : std::vector<SRanked>();
        const std::int64_t newLow =
            static_cast<std::int64_t>(before.size()) > window ? before.back().id : kIdFloor;
        const std::int64_t newHigh =
            static_cast<std::int64_t>(after.size()) > window ? after.back().id : kIdCeil;
        if (newLow != kIdFloor)
            before.pop_back();
        if (newHigh != kIdCeil)
            after.pop_back();
        const std::size_t total = before.size() + rows.size() + after.size();
        const bool everything = newLow == kIdFloor && newHigh == kIdCeil;
        if (!everything && Gap(newLow, newHigh, total) < kRespacedGap)
            continue;
        std::vector<SRanked> merged(before.rbegin(), before.rend());
        merged.insert(merged.end(), std::make_move_iterator(rows.begin()),
                      std::make_move_iterator(rows.end()));
        merged.insert(merged.end(), after.begin(), after.end());
        // All leave before any is stored again, so no new id meets an old one still in use.
        for (const SRanked& row : before)
            table.Remove(row);
        for (const SRanked& row : after)
            table.Remove(row);
        rows = std::move(merged);
        low = newLow;
        high = newHigh;
    }
    const std::int64_t gap = PlacingGap(low, high, rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].id = low + gap * static_cast<std::int64_t>(i + 1);
        table.Insert(rows[i]);
    }
}

} // namespace tarvelo
