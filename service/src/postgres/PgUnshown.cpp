// The sample of keywords for the served code page's judgement, in one statement.

#include "service/src/postgres/PgUnshown.h"

#include "service/src/inventory/Unshown.h"
#include "service/src/postgres/PgConnection.h"

#include <cstdint>
#include <vector>

namespace tarvelo {

void CountPgUnshown(CPgConnection& connection, const std::string& servedCodePage,
                    SImportResult& result) {
    if (servedCodePage.empty())
        return;
    // min and max are null in an empty table, but a total of 0 takes the first branch below, which
    // does not read them.
    const CPgResult range = connection.Exec("SELECT count(*), min(id), max(id) FROM keyword");
    const std::int64_t total = range.Int(0, 0);
    std::vector<std::string> keywords;
    if (total <= kUnshownSample) {
        const CPgResult all = connection.Exec("SELECT keyword FROM keyword ORDER BY id");
        for (int row = 0; row < all.Rows(); ++row)
            keywords.push_back(all.Text(row, 0));
    } else {
        std::string probes = "{";
        for (const std::int64_t at : UnshownProbes(range.Int(0, 1), range.Int(0, 2)))
            probes += (probes.size() > 1 ? "," : "") + std::to_string(at);
        // Ids have gaps, so each probe takes the first keyword at or after it. With ids 10 and 20,
        // probes 12 and 15 both land on 20, and DISTINCT keeps that row once.
        const CPgResult sample = connection.Exec(
            "SELECT DISTINCT p.id, p.keyword FROM unnest($1::bigint[]) AS x(at)"
            " CROSS JOIN LATERAL (SELECT id, keyword FROM keyword WHERE id >= x.at ORDER BY id"
            " LIMIT 1) AS p ORDER BY p.id",
            {probes + "}"});
        for (int row = 0; row < sample.Rows(); ++row)
            keywords.push_back(sample.Text(row, 1));
    }
    // The number of keywords really fetched, which can be lower than the number of probes; it is
    // passed along with the total so the sample can be related to the whole inventory.
    const auto judged = static_cast<std::int64_t>(keywords.size());
    JudgeUnshown(keywords, judged, total, servedCodePage, result);
}

} // namespace tarvelo
