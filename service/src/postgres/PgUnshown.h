#pragma once

// The keywords of an inventory kept in PostgreSQL that the served code page cannot write, judged
// as in the SQLite file (Unshown.h): every keyword of a small inventory, a sample spread over
// the ids of a large one.

#include <string>

namespace tarvelo {

class CPgConnection;
struct SImportResult;

// Fills result.unshown (nothing when servedCodePage is empty).
void CountPgUnshown(CPgConnection& connection, const std::string& servedCodePage,
                    SImportResult& result);

} // namespace tarvelo
