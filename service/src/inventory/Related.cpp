// Related words and keywords of a term, read from the inventory's relatedness tables
// (Related.h).

#include "service/src/inventory/Inventory.h"
#include "service/src/inventory/Related.h"
#include "service/src/text/Unicode.h"

#include <algorithm>
#include <functional>
#include <map>
#include <queue>
#include <limits>
#include <set>
#include <unordered_map>

namespace tarvelo {
namespace {

// A read transaction of its own unless the caller has one open already.
class CReading {
public:
    // Inside a transaction of the caller's, this object begins, commits and rolls back nothing.
    CReading(CInventory& inventory) : m_inventory(inventory), m_own(!inventory.InRead()) {
        if (m_own)
            m_inventory.BeginRead();
    }
    ~CReading() {
        // Not done means the scope was left early, by an exception say, and the transaction begun
        // here would otherwise stay open.
        if (m_own && !m_done)
            m_inventory.RollbackRead();
    }
    void Done() {
        if (m_own)
            m_inventory.CommitRead();
        // Set after the commit, so when a commit throws the destructor still rolls back.
        m_done = true;
    }

private:
    CInventory& m_inventory;
    bool m_own;
    bool m_done = false;
};

// Every token that finds a close variant of one of the term's words.
std::vector<std::string> TermTokens(const std::vector<SWord>& words, CVariants& variants) {
    std::set<std::string> tokens;
    for (const SWord& word : words)
        for (const std::string& token : variants.QueryTokens(word))
            tokens.insert(token);
    return {tokens.begin(), tokens.end()};
}

// True when the two lists have a token in common. termTokens must be sorted, as TermTokens returns
// it; tokens may be in any order.
bool Shares(const std::vector<std::string>& tokens, const std::vector<std::string>& termTokens) {
    return std::any_of(tokens.begin(), tokens.end(), [&](const std::string& token) {
        return std::binary_search(termTokens.begin(), termTokens.end(), token);
    });
}

// Whether a word is a close variant of one of the term's words.
bool IsVariant(const std::string& word, const std::vector<std::string>& termTokens,
               CVariants& variants) {
    for (const SWord& part : UnicodeWords(word, EWordsOf::Term))
        if (Shares(variants.QueryTokens(part), termTokens))
            return true;
    return false;
}

// The typed word a marked unit ("_en_shoe") stands for as well ("shoe"); empty for others.
std::string UnmarkedUnit(const std::string& unit) {
    const std::vector<std::string> tokens = UnitTokens(unit);
    return tokens.size() > 1 ? tokens[1] : std::string();
}

bool Ranks(const SRelatedKeyword& a, const SRelatedKeyword& b) {
    // Relatedness times count decides, so a looser keyword with a high count can pass a closer
    // one: 0.5 x 1000 = 500 beats 0.9 x 500 = 450.
    const double x = a.relatedness * static_cast<double>(a.count),
                 y = b.relatedness * static_cast<double>(b.count);
    if (x != y)
        return x > y;
    // Equal products put the closer keyword first: 0.8 x 100 before 0.4 x 200.
    if (a.relatedness != b.relatedness)
        return a.relatedness > b.relatedness;
    if (a.count != b.count)
        return a.count > b.count;
    return a.keyword < b.keyword;
}

// The score of the best related word a keyword holds as typed (a word of plain letters is
// stored as it is typed), else of its best one by its words' units: finding the unit of every
// word of every candidate would stem words no lookup needs.
double Relatedness(const std::string& keyword, const std::map<std::string, double>& scores,
                   std::unordered_map<std::string, double>& parts, CVariants& variants) {
    double typed = 0;
    std::vector<std::string> others;
    // A keyword's words never cross a space.
    for (std::size_t start = 0; start < keyword.size();) {
        std::size_t end = keyword.find(' ', start);
        if (end == std::string::npos)
            end = keyword.size();
        std::string part = keyword.substr(start, end - start);
        const auto score = scores.find(part);
        if (score != scores.end())
            typed = std::max(typed, score->second);
        else
            others.push_back(std::move(part));
        start = end + 1;
    }
    if (typed > 0)
        return typed;
    double best = 0;
    for (const std::string& part : others) {
        // A new part starts at 0 and stays so if nothing matches, so an unrelated word too is
        // looked into once for all candidates. The cache holds for one set of scores only.
        const auto [known, added] = parts.emplace(part, 0.0);
        if (added)
            for (const SWord& word : UnicodeWords(part, EWordsOf::Term))
                for (const std::string& key : {WordUnit(word, variants), word.typed}) {
                    const auto score = scores.find(key);
                    if (score != scores.end())
                        known->second = std::max(known->second, score->second);
                }
        best = std::max(best, known->second);
    }
    return best;
}

// Drops the rows that score below kCloseShare of the best one. The limit is relative: it follows
// the best score of this list, and an empty list comes back empty.
template <class T> std::vector<T> Closest(std::vector<T> rows, double T::*score) {
    double best = 0;
    for (const T& row : rows)
        best = std::max(best, row.*score);
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](const T& row) { return row.*score < best * kCloseShare; }),
               rows.end());
    return rows;
}

} // namespace

std::vector<SRelatedWord> CloselyRelated(std::vector<SRelatedWord> words) {
    return Closest(std::move(words), &SRelatedWord::score);
}

std::vector<SRelatedKeyword> CloselyRelated(std::vector<SRelatedKeyword> keywords) {
    return Closest(std::move(keywords), &SRelatedKeyword::relatedness);
}

std::size_t CInventory::AddRelatedOf(const std::string& unit, double weight,
                                     std::map<std::string, SRelatedWord>& summed) {
    const std::vector<SRelatedWord> found = RelatedOf(unit);
    for (const SRelatedWord& word : found) {
        SRelatedWord& related = summed[word.token];
        related.token = word.token;
        related.word = word.word;
        // A word related to several of the term's words adds up: scores 0.8 and 0.6 at weight 0.5
        // each give 0.4 + 0.3 = 0.7.
        related.score += word.score * weight;
    }
    // Zero tells ReadRelatedWords to try the word as a compound.
    return found.size();
}

std::vector<SRelatedWord> CInventory::CompoundParts(const SWord& word) {
    // Fills out's token whether or not the inventory knows the part, so out counts only after a
    // true result.
    const auto known = [&](const std::string& part, SRelatedWord& out) {
        out.token = WordUnit(SWord{part, part}, Variants());
        return RelatedForm(out.token, out.word);
    };
    std::vector<std::size_t> cuts; // byte offsets of the characters
    for (std::size_t i = 0; i < word.typed.size(); NextCodePoint(word.typed, i))
        cuts.push_back(i);
    const std::size_t letters = cuts.size();
    // The end counts as one more cut, so cuts[k + 1] can be read for the last letter too.
    cuts.push_back(word.typed.size());
    // The most even cuts first: both parts at least kMinCompoundPart letters, the second
    // after a linking letter or none.
    std::vector<std::size_t> order;
    // Written as a sum because letters is unsigned: letters - kMinCompoundPart would wrap for a
    // very short word, which gets no cut here.
    for (std::size_t k = kMinCompoundPart; k + kMinCompoundPart <= letters; ++k)
        order.push_back(k);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        // For 10 letters a cut at 5 gives 0, and cuts at 4 and 6 give 1; the stable sort then
        // tries 4 before 6.
        const auto uneven = [&](std::size_t k) { return std::max(k, letters - k) - letters / 2; };
        return uneven(a) < uneven(b);
    });
    SRelatedWord first, second;
    for (const std::size_t k : order) {
        if (!known(word.typed.substr(0, cuts[k]), first))
            continue;
        const std::string rest = word.typed.substr(cuts[k]);
        const std::string link = word.typed.substr(cuts[k], cuts[k + 1] - cuts[k]);
        if (known(rest, second))
            return {first, second};
        // The spaces around link make it match a whole entry of the list. Of 10 letters cut at 6,
        // skipping the link leaves 10 - 6 - 1 = 3 for the second part, which must still reach the
        // minimum.
        if (std::string(kLinkingLetters).find(" " + link + " ") != std::string::npos &&
            letters - k - 1 >= kMinCompoundPart && known(word.typed.substr(cuts[k + 1]), second))
            return {first, second};
    }
    return {};
}

std::vector<SRelatedWord> CInventory::ReadRelatedWords(const std::vector<SWord>& words) {
    // An empty term stops here, so units below holds at least one entry and the weight never
    // divides by zero.
    if (Rules() != ETextRules::Variants || words.empty() || !RelatedTables().words)
        return {};
    const std::vector<std::string> termTokens = TermTokens(words, Variants());
    // One entry for each unit, with the first word that has it, so a repeated word weighs no more
    // than the others. The pointers lead into words, which outlives them.
    std::vector<std::pair<std::string, const SWord*>> units;
    for (const SWord& word : words) {
        const std::string unit = WordUnit(word, Variants());
        if (std::none_of(units.begin(), units.end(), [&](const auto& u) { return u.first == unit; }))
            units.emplace_back(unit, &word);
    }
    std::map<std::string, SRelatedWord> summed;
    // Each unit has an equal share: three words of two units give 1/2 to each unit.
    const double weight = 1.0 / static_cast<double>(units.size());
    for (const auto& [unit, word] : units) {
        if (AddRelatedOf(unit, weight, summed) > 0)
            continue;
        // A compound the inventory relates nothing to is about what its parts are about.
        for (const SRelatedWord& part : CompoundParts(*word)) {
            // The part itself counts as a related word, and what is related to it comes in at half
            // the weight, since there are two parts.
            SRelatedWord& own = summed[part.token];
            own.token = part.token;
            own.word = part.word;
            own.score += kCompoundPartScore * weight;
            AddRelatedOf(part.token, weight / 2, summed);
        }
    }
    std::vector<SRelatedWord> best;
    // Words of the term can be related to each other and so land in summed; they and their close
    // variants are left out here.
    for (auto& [token, related] : summed)
        if (!std::binary_search(termTokens.begin(), termTokens.end(), token) &&
            !IsVariant(related.word, termTokens, Variants()))
            best.push_back(std::move(related));
    // Best first, which ReadRelatedCandidates counts on; equal scores go by token, so the order
    // does not depend on chance.
    std::sort(best.begin(), best.end(), [](const SRelatedWord& a, const SRelatedWord& b) {
        return a.score != b.score ? a.score > b.score : a.token < b.token;
    });
    if (best.size() > kMaxRelatedWords)
        best.resize(kMaxRelatedWords);
    return best;
}

std::vector<SRelatedWord> CInventory::RelatedWords(const std::string& termUtf8) {
    CReading reading(*this);
    // Read inside the transaction, so the format and the rows come from one state of the
    // inventory.
    ReadFormat();
    std::vector<SRelatedWord> related = ReadRelatedWords(UnicodeWords(termUtf8, EWordsOf::Term));
    reading.Done();
    return related;
}

void CInventory::ReadRelatedCandidates(const std::vector<SRelatedWord>& related,
                                       const std::vector<std::string>& termTokens,
                                       std::int64_t minCount, std::size_t maxRows,
                                       std::vector<SRelatedKeyword>& rows) {
    if (related.empty() || maxRows == 0)
        return;
    std::map<std::string, double> scores;
    std::string query = "(";
    const std::size_t queried = std::min(related.size(), kMaxQueriedRelatedWords);
    for (const SRelatedWord& word :
         std::vector<SRelatedWord>(related.begin(), related.begin() + queried)) {
        query += query.size() > 1 ? " OR " : "";
        AppendUnitQuery(query, word.token);
        // A score can be found by the unit, by its unmarked form and by the word itself; where two
        // words share a key, the higher score is kept.
        scores[word.token] = std::max(scores[word.token], word.score);
        for (const std::string& typed : {UnmarkedUnit(word.token), word.word})
            if (!typed.empty())
                scores[typed] = std::max(scores[typed], word.score);
    }
    query += ")";
    // An FTS5 NOT needs something on its right, so it is added only when there are tokens. Related
    // units a and b and a term token t give, quoting aside, (a OR b) NOT (t).
    if (!termTokens.empty()) {
        query += " NOT (";
        for (std::size_t i = 0; i < termTokens.size(); ++i) {
            query += i ? " OR " : "";
            AppendFtsString(query, termTokens[i]);
        }
        query += ")";
    }
    // No candidate can score higher than this, as related is sorted best first.
    const double bestScore = related.front().score;
    // The products of the best maxRows rows so far, the lowest on top.
    std::priority_queue<double, std::vector<double>, std::greater<double>> best;
    std::unordered_map<std::string, double> parts;
    const std::unique_ptr<CCandidates> candidates =
        Candidates(query, std::numeric_limits<std::int64_t>::min());
    SCandidate candidate;
    for (std::size_t read = 0; read < kMaxRelatedCandidates && candidates->Next(candidate);
         ++read) {
        SRelatedKeyword row{std::move(candidate.keyword), candidate.count, 0};
        // Ids follow the rank: counts only fall from here.
        if (row.count < minCount ||
            (best.size() == maxRows && static_cast<double>(row.count) * bestScore < best.top()))
            break;
        row.relatedness = Relatedness(row.keyword, scores, parts, Variants());
        if (row.relatedness <= 0)
            continue;
        best.push(row.relatedness * static_cast<double>(row.count));
        if (best.size() > maxRows)
            best.pop();
        // Rows whose product was pushed out of best stay in the list; RelatedKeywords sorts and
        // trims it.
        rows.push_back(std::move(row));
    }
}

void CInventory::ReadRelations(const std::string& termUtf8,
                               const std::vector<std::string>& termTokens, std::int64_t minCount,
                               std::vector<SRelatedKeyword>& rows) {
    if (!RelatedTables().relations)
        return;
    std::map<std::string, std::size_t> at;
    for (std::size_t i = 0; i < rows.size(); ++i)
        at[rows[i].keyword] = i;
    for (const SRelatedKeyword& row :
         RelationsOf(KeywordKey(termUtf8), minCount, kMemberScore, kMaxRelationCandidates)) {
        // Keeps out keywords that share a word with the term, as NOT does in the query of
        // ReadRelatedCandidates.
        if (Shares(Variants().IndexTokens(row.keyword), termTokens))
            continue;
        const auto known = at.find(row.keyword);
        if (known == at.end())
            rows.push_back(row);
        else
            rows[known->second].relatedness =
                std::max(rows[known->second].relatedness, row.relatedness);
    }
}

std::vector<SRelatedKeyword> CInventory::RelatedKeywords(const std::string& termUtf8,
                                                         std::size_t maxRows,
                                                         std::int64_t minCount) {
    std::vector<SRelatedKeyword> rows;
    CReading reading(*this);
    ReadFormat();
    if (Rules() == ETextRules::Variants && maxRows > 0) {
        const std::vector<SWord> words = UnicodeWords(termUtf8, EWordsOf::Term);
        const std::vector<std::string> termTokens = TermTokens(words, Variants());
        ReadRelatedCandidates(ReadRelatedWords(words), termTokens, minCount, maxRows, rows);
        // Comes after the candidates, because it raises the relatedness of rows already there
        // instead of adding them twice.
        ReadRelations(termUtf8, termTokens, minCount, rows);
    }
    reading.Done();
    std::sort(rows.begin(), rows.end(), Ranks);
    if (rows.size() > maxRows)
        rows.resize(maxRows);
    return rows;
}

} // namespace tarvelo
