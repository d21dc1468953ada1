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
bool ReadCandidates(CCandidates& candidates, bool check, std::size_t scanLimit, SCandidates& state,
                    SLookup& result) {
    std::size_t passedOver = 0;
    SCandidate candidate;
    while (candidates.Next(candidate)) {
        ++result.scanned;
        state.lastId = candidate.id;
        if (state.lastId == state.seedId)
            continue;
        SMatch match{std::move(candidate.keyword), candidate.count};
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
    const auto [firstId, lastId] = IdRange();
    const double first = static_cast<double>(firstId);
    const double last = static_cast<double>(lastId);
    std::size_t hits = 0;
    std::string sample;
    for (std::size_t k = 0; k < kPrefixSamples; ++k) {
        const double at = first + (last - first) * static_cast<double>(k) / kPrefixSamples;
        if (KeywordFrom(static_cast<std::int64_t>(std::min(at, last)), sample) &&
            MatchesClausesWithPrefixes(search, KeywordWords(sample, Rules(), &Variants())))
            ++hits;
    }
    return hits >= kCommonPrefixHits;
}

bool CInventory::ReadPrefixCandidates(SCandidates& state, SLookup& result) {
    // Without the rest of the term, every keyword in rank order.
    const std::string rest = FtsMatchWithoutPrefixes(state.search);
    const std::unique_ptr<CCandidates> candidates =
        Candidates(rest, rest.empty() ? std::numeric_limits<std::int64_t>::min() : state.lastId);
    return ReadCandidates(*candidates, true, kMaxPrefixScan, state, result);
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
    // One read transaction, so the seed and the matches come from the same inventory even
    // while an import commits.
    BeginRead();
    try {
        ReadFormat();
        std::int64_t seedId = 0;
        const SSearchQuery search = ParsedTerm(termUtf8);
        result.hasOperators = search.hasOperators;
        result.seed.keyword = search.ownKeyword;
        SCandidate seed;
        if (FindKeyword(result.seed.keyword, seed)) {
            result.seedFound = true;
            seedId = seed.id;
            result.seed.keyword = seed.keyword;
            result.seed.count = seed.count;
        }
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
            if (!byScan || !CommonBeginning(search) || !ReadPrefixCandidates(state, result))
                ReadCandidates(*Candidates(query, state.lastId), NeedsCheck(search), 0, state,
                               result);
        }
        CommitRead();
    } catch (...) {
        RollbackRead();
        throw;
    }
    // A term that finds nothing at all may be misspelt (Spelling.h).
    if (!result.seedFound && result.scanned == 0 && !m_bCorrecting)
        return LookupCorrected(std::move(result), termUtf8, maxRows, accept);
    return result;
}

SMatchWalk CInventory::WalkMatches(const std::string& termUtf8, const SWalkFilter& filter,
                                   std::size_t maxRows,
                                   const std::function<void(const SMatch&)>& visit) {
    SMatchWalk walk;
    BeginRead();
    try {
        ReadFormat();
        const SSearchQuery search = ParsedTerm(termUtf8);
        std::string query = FtsMatch(search);
        const bool check = NeedsCheck(search);
        if (query.empty()) {
            CommitRead();
            return walk;
        }
        if (filter.questionsOnly && Rules() == ETextRules::Variants)
            query = "(" + query + ") AND " + QuestionWordsQuery();
        {
            const std::unique_ptr<CCandidates> matches =
                Candidates(query, IdBeforeCount(filter.maxCount));
            std::size_t turnedDown = 0;
            SCandidate candidate;
            // Counts fall along the rank, so the first count below minCount ends the walk.
            while (matches->Next(candidate) && candidate.count >= filter.minCount) {
                const SMatch match{std::move(candidate.keyword), candidate.count};
                if ((check &&
                     !Matches(search, KeywordWords(match.keyword, Rules(), &Variants()))) ||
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
        } // the statement ends before the transaction
        CommitRead();
    } catch (...) {
        RollbackRead();
        throw;
    }
    return walk;
}

std::vector<SMatch> CInventory::LookupBySorting(const std::string& termUtf8, std::size_t maxRows) {
    std::vector<SMatch> rows;
    ReadFormat();
    const std::string query = FtsMatch(ParsedTerm(termUtf8));
    if (query.empty() || !m_db)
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
