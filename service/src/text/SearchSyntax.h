#pragma once

// The search syntax of a term, as search engines taught it:
//
//   coffee shop        every word, in any order (matched as MatchWords matches them)
//   -decaf             keywords with this word are left out; only a "-" that starts a word is
//                      one ("e-mail" and "coffee-table" stay words)
//   "coffee shop"      these words next to each other, in this order; -"..." leaves them out;
//                      a quote that never closes runs to the end of the term
//   coff*              a word that begins so (at least two characters before the "*")
//   coffee OR tea      either; OR (in capitals) binds its two neighbours, so
//                      "iced coffee OR tea" is iced and (coffee or tea)
//   ~coffee            keywords related to the word that do not hold it ("espresso machine"):
//                      they hold one of the words the inventory uses like it (Related.h)
//
// A term is read into an SSearchQuery; FtsMatch() writes the full-text query that finds its
// candidates, and Matches() decides each candidate exactly where the index cannot (the index
// keeps no word positions, so a phrase is looked for as its words, then checked). Nothing here
// touches a database.

#include "service/src/text/Text.h"
#include "service/src/text/Variants.h"

#include <functional>
#include <string>
#include <vector>

namespace tarvelo {

// One thing a keyword may hold: words (any order), a phrase (in order, next to each other), or
// words of which the last is a beginning. words are match words (MatchWords), never empty; the
// beginning of a Prefix is as typed (WordsAsTyped: "movie" begins "movies"), with the stored
// forms that the index finds it by besides (BeginningForms).
//
// By the rules of format 4 (ETextRules::Variants) words are as typed (UnicodeWords.h), and
// each word of Words (and the words before a beginning) finds its close variants: variants
// holds its variant tokens (Variants.h). A phrase is the exact forms: "shoes" in quotes finds
// the word as typed, not "shoe".
//
// A Related item (~word) holds the word's variant tokens like Words, and the index tokens of the
// words related to it, which only the inventory knows: ResolveRelated() puts them in.
struct SSearchItem {
    enum class EKind { Words, Phrase, Prefix, Related };
    EKind kind = EKind::Words;
    std::vector<std::string> words;
    std::vector<std::vector<std::string>> variants; // format 4: one list per word but a
                                                    // phrase's and a beginning
    SBeginning beginning;                           // Prefix only
    std::vector<std::string> related;               // Related only
};

// A keyword's words as Matches() compares them: as typed (for beginnings) and as matched,
// each cut when first asked for, since a beginning is mostly decided on the text itself. It
// reads the text it was made from, which must outlive it (a candidate's, for one check).
// By the rules of format 4, Matched() is the variant tokens of all its words.
class CKeywordWords {
public:
    CKeywordWords(const std::string& keywordUtf8, ETextRules rules, CVariants* variants = nullptr)
        : m_text(keywordUtf8), m_rules(rules), m_variants(variants) {}
    const std::string& Text() const { return m_text; }
    ETextRules Rules() const { return m_rules; }
    const std::vector<std::string>& Typed() const;
    const std::vector<std::string>& Matched() const;

private:
    const std::string& m_text;
    ETextRules m_rules;
    CVariants* m_variants;
    mutable std::vector<std::string> m_typed, m_matched; // caches of the words
    mutable bool m_bTyped = false, m_bMatched = false;
};
inline CKeywordWords KeywordWords(const std::string& keywordUtf8,
                                  ETextRules rules = ETextRules::Variants,
                                  CVariants* variants = nullptr) {
    return CKeywordWords(keywordUtf8, rules, variants);
}

struct SSearchQuery {
    // Every clause must match; a clause matches when one of its alternatives does.
    std::vector<std::vector<SSearchItem>> required;
    // A keyword that matches one of these is left out.
    std::vector<SSearchItem> excluded;
    // The words the term includes, in their order, without operators, quotes and left-out
    // words: the text of the page's own row ("coffee" for `coffee -decaf`).
    std::string ownKeyword;
    // False for a term that uses no operator: it is read exactly as before the syntax existed.
    bool hasOperators = false;
};

// The words are match words by the given rules (the inventory's: CInventory::Rules()), their
// variants by the inventory's languages (format 4; English when none is given).
SSearchQuery ParseSearch(const std::string& termUtf8, ETextRules rules = ETextRules::Variants,
                         CVariants* variants = nullptr);

// Gives each Related item the index tokens of the words related to its text (relatedTokens:
// the inventory's). An alternative left without any is dropped; a clause left without any
// alternative matches nothing, and then neither does the query (FtsMatch() is empty).
void ResolveRelated(SSearchQuery& query,
                    const std::function<std::vector<std::string>(const std::string&)>& relatedTokens);

// The FTS5 query whose matches are the query's candidates; empty when the query includes
// nothing (only exclusions, a lone "*", empty quotes). Every word is quoted as an FTS5 string,
// so no term can change the query's structure. Without operators it is FtsQuery(term).
std::string FtsMatch(const SSearchQuery& query);

// Whether the query has a beginning (word*), included or left out.
bool HasPrefixes(const SSearchQuery& query);

// The FTS5 query of the query's clauses that have no beginning, without the beginnings left
// out: candidates that Matches() must check. Empty when every clause has a beginning (then
// every keyword is a candidate).
std::string FtsMatchWithoutPrefixes(const SSearchQuery& query);

// Whether a keyword, given as its words, matches every clause that has a beginning.
bool MatchesClausesWithPrefixes(const SSearchQuery& query, const CKeywordWords& keywordWords);

// True when some candidates of FtsMatch() may still not match (a phrase of two or more words, or
// a beginning the index finds only together with other words, included or left out), so that
// each must be checked with Matches().
bool NeedsCheck(const SSearchQuery& query);

// Whether a keyword, given as its words, matches the query.
bool Matches(const SSearchQuery& query, const CKeywordWords& keywordWords);

} // namespace tarvelo
