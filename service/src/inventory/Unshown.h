#pragma once

// The inventory's keywords that the code page served cannot write, which the program never
// shows: counted after an import, with the ANSI code page that would show more of them.

#include <cstdint>
#include <string>
#include <vector>

namespace tarvelo {

class CInventory;
struct SImportResult;

// Inventories of more keywords than this are judged by this many of them, spread evenly over
// the rank, so that a small import into a large inventory stays quick.
constexpr std::int64_t kUnshownSample = 4096;

// Fills result.unshown from every keyword of the inventory (or the sample), in the code page
// served; a code page is named only when it shows more of them than the served one.
void CountUnshown(CInventory& inventory, const std::string& servedCodePage, SImportResult& result);

// The ids a large inventory's sample is taken at: the first row from each on is judged.
std::vector<std::int64_t> UnshownProbes(std::int64_t lowestId, std::int64_t highestId);

// CountUnshown's judgement, whichever database holds the keywords: those of the rows judged (all
// total keywords, or a sample of judged rows taken at UnshownProbes).
void JudgeUnshown(const std::vector<std::string>& judgedKeywords, std::int64_t judged,
                  std::int64_t total, const std::string& servedCodePage, SImportResult& result);

} // namespace tarvelo
