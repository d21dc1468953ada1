// Lookups: a term's matches, best first, read from the full-text index in rank order.

#include "service/src/inventory/Inventory.h"

#include "service/src/inventory/Related.h"
#include "service/src/text/Questions.h"
#include "service/src/text/SearchSyntax.h"
#include "service/src/text/Text.h"

#include <algorithm>
#include <limits>
#include <sqlite3.h>

namespace tarvelo {

CStatement& CInventory::MatchQuery() {
    if (!m_matchQuery)
        m_matchQuery = std::make_unique<CStatement>(
            m_db, "SELECT k.id, k.keyword, k.count FROM keyword_fts(?1) AS f"
                  " CROSS JOIN keyword AS k ON k.id = f.rowid WHERE f.rowid > ?2"
                  " ORDER BY f.rowid");
    return *m_matchQuery;
}

// What a lookup's passes over candidates share.
struct SCandidates {
    const SSearchQuery& search;
    ETextRules rules;
    CVariants& variants;
    std::int64_t seedId;
    std::size_t maxRows;
    const std::function<bool(const SMatch&)>& accept;
    std::size_t refused = 0;
    std::int64_t lastId = std::numeric_limits<std::int64_t>::min();
};

namespace {

// The words as typed one of which every question holds (Questions.h), as an FTS5 query: the
// index then yields a term's questions among few other candidates, where most of a common
// term's matches ask nothing.
const std::string& QuestionWordsQuery() {
    static const std::string query = [] {
        std::string made;
        for (const std::string& word : QuestionIndexWords()) {
            made += made.empty() ? "(" : " OR ";
            AppendFtsString(made, word);
        }
        return made + ")";
    }();
    return query;
}

// Reads candidates (id, keyword, count, in rank order) into the lookup's rows. True when the
// lookup is complete: its rows are, the candidates end, or kMaxRefused refusals cut it short.
// With a scanLimit, candidates the term turns down are not refusals, and after scanLimit of
// them it returns false, leaving the rest to a pass over the term's own matches.
bool ReadCandidates(CStatement& candidates, bool check, std::size_t scanLimit, SCandidates& state,
                    SLookup& result) {
    std::size_t passedOver = 0;
    while (candidates.Step()) {
        ++result.scanned;
        state.lastId = candidates.Int(0);
        if (state.lastId == state.seedId)
            continue;
        SMatch match{candidates.Text(1), candidates.Int(2)};
        const bool turnedDown =
            check && !Matches(state.search, KeywordWords(match.keyword, state.rules, &state.variants));
        if (turnedDown && scanLimit > 0) {
            if (++passedOver >= scanLimit)
                return false;
            continue;
        }
        result.turnedDown += turnedDown;
        const bool refused = !turnedDown && state.accept && !state.accept(match);
        result.refused += refused;
        if (turnedDown || refused) {
            if (++state.refused >= kMaxRefused) {
                result.cutShort = true;
                return true;
            }
            continue;
        }
        result.rows.push_back(std::move(match));
        if (result.rows.size() >= state.maxRows)
            return true;
    }
    return true;
}

} // namespace

bool CInventory::CommonBeginning(const SSearchQuery& search) {
    if (!m_idRange) {
        m_idRange = std::make_unique<CStatement>(
            m_db, "SELECT (SELECT min(id) FROM keyword), (SELECT max(id) FROM keyword)");
        m_sampleQuery = std::make_unique<CStatement>(
            m_db, "SELECT keyword FROM keyword WHERE id >= ?1 ORDER BY id LIMIT 1");
    }
    m_idRange->Step();
    const double first = static_cast<double>(m_idRange->Int(0));
    const double last = static_cast<double>(m_idRange->Int(1));
    m_idRange->Reset();
    std::size_t hits = 0;
    for (std::size_t k = 0; k < kPrefixSamples; ++k) {
        const double at = first + (last - first) * static_cast<double>(k) / kPrefixSamples;
        m_sampleQuery->Bind(1, static_cast<std::int64_t>(std::min(at, last)));
        if (m_sampleQuery->Step() &&
            MatchesClausesWithPrefixes(search,
                                       KeywordWords(m_sampleQuery->Text(0), Rules(), &Variants())))
            ++hits;
        m_sampleQuery->Reset();
    }
    return hits >= kCommonPrefixHits;
}

bool CInventory::ReadPrefixCandidates(SCandidates& state, SLookup& result) {
    const std::string rest = FtsMatchWithoutPrefixes(state.search);
    if (rest.empty() && !m_rankQuery)
        m_rankQuery = std::make_unique<CStatement>(
            m_db, "SELECT id, keyword, count FROM keyword ORDER BY id");
    CStatement& candidates = rest.empty() ? *m_rankQuery : MatchQuery();
    if (!rest.empty())
        candidates.Bind(1, rest).Bind(2, state.lastId);
    const bool complete = ReadCandidates(candidates, true, kMaxPrefixScan, state, result);
    candidates.Reset();
    return complete;
}

SSearchQuery CInventory::ParsedTerm(const std::string& termUtf8) {
    SSearchQuery search = ParseSearch(termUtf8, Rules(), &Variants());
    ResolveRelated(search, [&](const std::string& words) {
        std::vector<std::string> tokens;
        for (const SRelatedWord& related : CloselyRelated(RelatedWords(words)))
            for (std::string& token : UnitTokens(related.token))
                tokens.push_back(std::move(token));
        return tokens;
    });
    return search;
}

SLookup CInventory::Lookup(const std::string& termUtf8, std::size_t maxRows,
                           const std::function<bool(const SMatch&)>& accept) {
    SLookup result;
    if (!m_seedQuery)
        m_seedQuery = std::make_unique<CStatement>(
            m_db, "SELECT id, keyword, count FROM keyword WHERE keyword = ?1");
    CStatement& matches = MatchQuery();
    // One read transaction, so the seed and the matches come from the same inventory even
    // while an import commits.
    Exec("BEGIN");
    try {
        ReadFormat();
        std::int64_t seedId = 0;
        const SSearchQuery search = ParsedTerm(termUtf8);
        result.hasOperators = search.hasOperators;
        result.seed.keyword = search.ownKeyword;
        m_seedQuery->Bind(1, result.seed.keyword);
        if (m_seedQuery->Step()) {
            result.seedFound = true;
            seedId = m_seedQuery->Int(0);
            result.seed.keyword = m_seedQuery->Text(1);
            result.seed.count = m_seedQuery->Int(2);
        }
        m_seedQuery->Reset();
        const std::string query = FtsMatch(search);
        if (!query.empty() && maxRows > 0) {
            SCandidates state{search, Rules(), Variants(), seedId, maxRows, accept};
            // Without an index of beginnings (before format 4), FTS5 merges the lists of
            // every word a beginning starts before it yields the first row, at a cost that
            // grows with the keywords that have it: for a common beginning ("ka*") finding
            // its rows among the rest of the term's candidates, in rank order, is cheaper.
            // Should those hold few of them after all, a bounded number passed over ends that
            // search.
            const bool byScan = HasPrefixes(search) && Rules() != ETextRules::Variants;
            if (!byScan || !CommonBeginning(search) ||
                !ReadPrefixCandidates(state, result)) {
                matches.Bind(1, query).Bind(2, state.lastId);
                ReadCandidates(matches, NeedsCheck(search), 0, state, result);
                matches.Reset();
            }
        }
        Exec("COMMIT");
    } catch (...) {
        m_seedQuery->Reset();
        matches.Reset();
        for (CStatement* statement : {m_rankQuery.get(), m_idRange.get(), m_sampleQuery.get()})
            if (statement)
                statement->Reset();
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    // A term that finds nothing at all may be misspelt (Spelling.h).
    if (!result.seedFound && result.scanned == 0 && !m_bCorrecting)
        return LookupCorrected(std::move(result), termUtf8, maxRows, accept);
    return result;
}

std::int64_t CInventory::IdBeforeCount(std::int64_t maxCount) {
    constexpr std::int64_t kFirst = std::numeric_limits<std::int64_t>::min();
    if (maxCount == std::numeric_limits<std::int64_t>::max())
        return kFirst;
    // Ids follow the rank, so the keywords with a count of at most maxCount are those from
    // the first of them on.
    if (!m_countStart)
        m_countStart = std::make_unique<CStatement>(
            m_db, "SELECT id FROM keyword WHERE count <= ?1 ORDER BY count DESC, keyword LIMIT 1");
    m_countStart->Bind(1, maxCount);
    const std::int64_t before = m_countStart->Step() ? m_countStart->Int(0) - 1
                                                     : std::numeric_limits<std::int64_t>::max();
    m_countStart->Reset();
    return before;
}

SMatchWalk CInventory::WalkMatches(const std::string& termUtf8, const SWalkFilter& filter,
                                   std::size_t maxRows,
                                   const std::function<void(const SMatch&)>& visit) {
    SMatchWalk walk;
    CStatement& matches = MatchQuery();
    Exec("BEGIN");
    try {
        ReadFormat();
        const SSearchQuery search = ParsedTerm(termUtf8);
        std::string query = FtsMatch(search);
        const bool check = NeedsCheck(search);
        if (query.empty()) {
            Exec("COMMIT");
            return walk;
        }
        if (filter.questionsOnly && Rules() == ETextRules::Variants)
            query = "(" + query + ") AND " + QuestionWordsQuery();
        matches.Bind(1, query).Bind(2, IdBeforeCount(filter.maxCount));
        std::size_t turnedDown = 0;
        // Counts fall along the rank, so the first count below minCount ends the walk.
        while (matches.Step() && matches.Int(2) >= filter.minCount) {
            const SMatch match{matches.Text(1), matches.Int(2)};
            if ((check && !Matches(search, KeywordWords(match.keyword, Rules(), &Variants()))) ||
                (filter.questionsOnly && !IsQuestion(match.keyword))) {
                if (++turnedDown >= kMaxWalkTurnedDown) {
                    walk.cutShort = true;
                    break;
                }
                continue;
            }
            if (walk.rows == maxRows) {
                walk.more = true;
                break;
            }
            visit(match);
            ++walk.rows;
        }
        matches.Reset();
        Exec("COMMIT");
    } catch (...) {
        matches.Reset();
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    return walk;
}

std::vector<SMatch> CInventory::LookupBySorting(const std::string& termUtf8, std::size_t maxRows) {
    std::vector<SMatch> rows;
    ReadFormat();
    const std::string query = FtsMatch(ParsedTerm(termUtf8));
    if (query.empty())
        return rows;
    CStatement statement(m_db, "SELECT k.keyword, k.count FROM keyword_fts(?1) AS f"
                               " CROSS JOIN keyword AS k ON k.id = f.rowid"
                               " ORDER BY k.count DESC, k.keyword LIMIT ?2");
    statement.Bind(1, query).Bind(2, static_cast<std::int64_t>(maxRows));
    while (statement.Step())
        rows.push_back({statement.Text(0), statement.Int(1)});
    return rows;
}

} // namespace tarvelo
