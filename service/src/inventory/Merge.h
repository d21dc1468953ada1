#pragma once

// The two ways an import's rows, staged in the temporary table `staged`, enter the inventory.

namespace tarvelo {

class CInventory;
class CProgress;
struct SImportResult;

// The import's rows (in the temporary table staged) into an inventory of format 2, at a cost
// that grows with the rows imported: a keyword whose count changes leaves its place, then
// every new or changed keyword goes between its neighbours in rank order.
void MergeStaged(CInventory& inventory, SImportResult& result, CProgress& progress);

// The whole inventory anew from the staged rows and the inventory's own: for a first or a
// large import (cheaper than placing row by row), and to convert format 1.
void RebuildFromStaged(CInventory& inventory, SImportResult& result, CProgress& progress);

} // namespace tarvelo
