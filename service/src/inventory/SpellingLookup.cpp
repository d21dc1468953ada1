// A lookup for a term that found nothing: once more for the term as the inventory's words
// spell it (Spelling.h).

#include "service/src/inventory/Inventory.h"
#include "service/src/inventory/Spelling.h"

#include <sqlite3.h>

namespace tarvelo {

std::string CInventory::CorrectedTerm(const std::string& termUtf8) {
    if (!m_spelling)
        m_spelling = std::make_unique<CSpelling>(m_db);
    Exec("BEGIN");
    try {
        std::string corrected = m_spelling->Correct(termUtf8);
        Exec("COMMIT");
        return corrected;
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

SLookup CInventory::LookupCorrected(SLookup typed, const std::string& termUtf8, std::size_t maxRows,
                                    const std::function<bool(const SMatch&)>& accept) {
    const std::string corrected = CorrectedTerm(termUtf8);
    if (corrected.empty())
        return typed;
    // The lookups for the corrected term correct nothing themselves, whatever they find.
    struct SCorrecting {
        bool& flag;
        ~SCorrecting() { flag = false; }
    } correcting{m_bCorrecting = true};
    // The corrected term's own keyword is the first of the rows, in the place of the seed,
    // which stays the term as typed; it passes accept() as every row does.
    const SLookup own = Lookup(corrected, 0);
    SLookup result = std::move(typed);
    std::size_t room = maxRows;
    if (own.seedFound && room > 0) {
        if (!accept || accept(own.seed)) {
            result.rows.push_back(own.seed);
            --room;
        } else {
            ++result.refused;
        }
    }
    const SLookup others = Lookup(corrected, room, accept);
    if (!own.seedFound && others.scanned == 0)
        return result;
    result.rows.insert(result.rows.end(), others.rows.begin(), others.rows.end());
    result.scanned += others.scanned;
    result.refused += others.refused;
    result.turnedDown += others.turnedDown;
    result.cutShort = others.cutShort;
    result.corrected = corrected;
    return result;
}

} // namespace tarvelo
