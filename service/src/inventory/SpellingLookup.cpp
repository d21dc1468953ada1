// A lookup for a term that found nothing: once more for the term as the inventory's words
// spell it (Spelling.h).

#include "service/src/inventory/Inventory.h"
#include "service/src/inventory/Spelling.h"

namespace tarvelo {

std::string CInventory::CorrectedTerm(const std::string& termUtf8) {
    if (!m_spelling)
        m_spelling = std::make_unique<CSpelling>(*this);
    BeginRead();
    try {
        std::string corrected = m_spelling->Correct(termUtf8, Variants());
        CommitRead();
        return corrected;
    } catch (...) {
        RollbackRead();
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
    // The corrected term's own keyword joins its rows, in its place by rank (the seed stays
    // the term as typed): it passes accept() just before the first row that ranks below it,
    // so a caller that gathers rows in accept() has them in rank order too. It takes the last
    // row's room, and comes last should every row rank above it.
    const SLookup own = Lookup(corrected, 0);
    SLookup result = std::move(typed);
    bool pending = own.seedFound && maxRows > 0;
    std::size_t accepted = 0, seedAt = 0;
    bool seedAccepted = false;
    const auto offerSeed = [&] {
        pending = false;
        seedAccepted = !accept || accept(own.seed);
        seedAt = accepted;
        result.refused += !seedAccepted;
    };
    const SMatch& seed = own.seed;
    const SLookup others = Lookup(corrected, maxRows - (pending ? 1 : 0), [&](const SMatch& match) {
        if (pending &&
            (seed.count != match.count ? seed.count > match.count : seed.keyword < match.keyword))
            offerSeed();
        const bool taken = !accept || accept(match);
        accepted += taken;
        return taken;
    });
    if (pending)
        offerSeed();
    if (!own.seedFound && others.scanned == 0)
        return result;
    result.rows = others.rows;
    if (seedAccepted)
        result.rows.insert(result.rows.begin() + static_cast<std::ptrdiff_t>(seedAt), seed);
    result.scanned += others.scanned;
    result.refused += others.refused;
    result.turnedDown += others.turnedDown;
    result.cutShort = others.cutShort;
    result.corrected = corrected;
    return result;
}

} // namespace tarvelo
