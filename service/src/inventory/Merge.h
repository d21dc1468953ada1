#pragma once

// The two ways an import's rows, staged in the temporary table `staged`, enter the inventory.

#include <cstdint>
#include <string>

namespace tarvelo {

class CInventory;
class CKeywordGate;
class CProgress;
struct SImportResult;

// The import's rows (in the temporary table staged, where only rows the gate admitted go) into
// an inventory of the current format, at a
// cost that grows with the rows imported: a keyword whose count changes leaves its place, then
// every new or changed keyword goes between its neighbours in rank order.
void MergeStaged(CInventory& inventory, SImportResult& result, CProgress& progress);

// The inventory's own rows keyed by the Unicode rules into the temporary table `rekeyed`, for
// an inventory whose keys the tables of formats 1 and 2 made: each passes the gate as an
// imported row does (a refused one is kept aside, not re-keyed), and keywords that now have one
// key merge, the highest count kept, as duplicates within an import do. Returns how many merged.
std::int64_t RekeyOwnRows(CInventory& inventory, CKeywordGate& gate, CProgress& progress);

// The whole inventory anew from the staged rows and the inventory's own (in the table own:
// main.keyword, or temp.rekeyed), each of its own passing the gate again: for a first or a
// large import (cheaper than placing row by row), and to convert formats 1 and 2.
void RebuildFromStaged(CInventory& inventory, const std::string& own, CKeywordGate& gate,
                       SImportResult& result, CProgress& progress);

// The keywords named in the temporary table `leaving` (keyword) out of the inventory, its word
// index and its spelling table, at a cost that grows with their number.
void RemoveLeaving(CInventory& inventory, CProgress& progress);

// How the staged rows go in: rebuilt, or merged row by row.
enum class EStoring { Merge, Rebuild };

// The staged rows into the inventory (rebuilt from them and own, or merged), then the spelling
// table and the related words brought up to date with them; changed: how many keywords came or
// changed, for the related words' rule (Related.h). result.keywordsBefore is what own holds;
// result.keywordsAfter and its refused rows are filled.
void StoreStaged(CInventory& inventory, const std::string& own, CKeywordGate& gate,
                 EStoring storing, std::int64_t changed, SImportResult& result,
                 CProgress& progress);

} // namespace tarvelo
