#pragma once

// Related keywords: keywords that share no word with a term but are about the same thing
// ("espresso", "latte" for "coffee"). Two sources, both optional tables of the inventory:
//
//   Words used alike, computed from the inventory's own keywords at an import (RelatedWords.cpp).
//   A word's unit is its first close-variant token (WordUnit), so "shoe" and "shoes" are one.
//   The contexts of a unit are the other units of the keywords that hold it, each keyword
//   counted once: counts are search volumes, and a single popular keyword would otherwise
//   outweigh the hundreds of keywords that show how a word is used. A unit's vector holds the
//   positive pointwise mutual information of its contexts (the contexts' frequencies smoothed
//   by the power 0.75, so that rare contexts do not dominate), its kMaxContexts strongest only;
//   contexts that occur with more than kMaxContextSpread units say nothing of a word ("best",
//   "buy") and are left out. Two units' relatedness is the cosine of their vectors; two units
//   that a quarter of the rarer one's keywords hold together ("coffee beans", "best coffee")
//   go together rather than stand for each other, and are not related.
//
//     related_word(unit, related, score) WITHOUT ROWID: up to kMaxRelatedWords units related to
//         each unit held by at least kMinUnitKeywords keywords, score in (0, 1].
//     related_form(unit, word, keywords) WITHOUT ROWID: the typed form most keywords use for a
//         unit, and how many keywords hold the unit.
//     related_basis(keywords, changed): how many keywords the data was computed from, and how
//         many rows imports staged since. The import computes it anew when the table is
//         missing, when it rebuilt the word index, or once the rows staged since reach a
//         quarter of the keywords it was computed from; smaller imports leave it as it is.
//
//   Relations loaded from a file (Relations.cpp), such as WordNet's synonyms, kinds and
//   hypernyms: keywords are members of groups (the members of one group are related with
//   score 1), and links between groups carry a score of their own.
//
//     related_member(keyword, grp) WITHOUT ROWID, with an index on grp;
//     related_link(grp, linked, score) WITHOUT ROWID.
//
// An inventory without the tables finds no related keywords; an import makes the first ones.

#include "service/src/text/UnicodeWords.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

struct sqlite3;

namespace tarvelo {

class CInventory;
class CProgress;
class CVariants;

struct SRelatedWord {
    std::string token; // the unit: an index token (WordUnit)
    std::string word;  // its display form
    double score = 0;  // (0, 1]
};

struct SRelatedKeyword {
    std::string keyword;
    std::int64_t count = 0;
    double relatedness = 0;
};

constexpr std::size_t kMaxRelatedWords = 20;
// A unit's vector keeps its strongest contexts only.
constexpr std::size_t kMaxContexts = 50;
// A context met with more units than this is a generic word and no context at all.
constexpr std::size_t kMaxContextSpread = 2000;
// Units held by fewer keywords have too little evidence to be related or to find relations.
constexpr std::int64_t kMinUnitKeywords = 3;
// A keyword gives the relatedness data its first words only: bounded pairs per keyword.
constexpr std::size_t kMaxKeywordUnits = 8;
// Related keywords are those of the term's best related words only: each word more is one
// list more that the index merges for every candidate.
constexpr std::size_t kMaxQueriedRelatedWords = 10;
// Related keywords read at most this many candidates of the related words, in rank order.
constexpr std::size_t kMaxRelatedCandidates = 1000;
// And at most this many keywords of loaded relations.
constexpr std::size_t kMaxRelationCandidates = 2000;
// A compound the inventory relates nothing to ("кофемашина") is read as its two parts, each at
// least this many letters, joined directly or by one of these linking letters ("arbeitszeit").
constexpr std::size_t kMinCompoundPart = 3;
constexpr char kLinkingLetters[] = " s e o \xD0\xB5 \xD0\xBE "; // s e o е о
// A part's relatedness to its compound; the parts' own related words count half.
constexpr double kCompoundPartScore = 0.8;
// Where related keywords are listed by count alone (~word, and a term that matches no other
// keyword), only those at least this share as related as the best one are: by count, a weak
// relation of a common word would crowd out the close ones.
constexpr double kCloseShare = 0.5;
// Score of two keywords of one group.
constexpr double kMemberScore = 1.0;

// A word's unit: its first close-variant token (a marked stem such as "_en_coffe", or the word
// as typed when no stemmer reads it).
std::string WordUnit(const SWord& word, CVariants& variants);
// The full-text query (an OR of quoted strings) that finds the keywords holding a unit: the
// token itself and, for a marked stem, the typed word equal to it, which the index holds as
// typed only.
void AppendUnitQuery(std::string& out, const std::string& unit);

// The index tokens that find the keywords holding a unit, the tokens AppendUnitQuery() asks for.
std::vector<std::string> UnitTokens(const std::string& unit);

// The words, or keywords, at least kCloseShare as related as the best of them, in their order.
std::vector<SRelatedWord> CloselyRelated(std::vector<SRelatedWord> words);
std::vector<SRelatedKeyword> CloselyRelated(std::vector<SRelatedKeyword> keywords);

bool HasRelatedWords(sqlite3* db);

// The rows of related_word and related_form, computed from keywords (in the inventory's order),
// whichever database keeps them.
struct SRelatedRows {
    struct SWordRow {
        std::string unit, related;
        double score = 0; // rounded to six digits
    };
    struct SFormRow {
        std::string unit, word;
        std::int64_t keywords = 0;
    };
    std::vector<SWordRow> words;
    std::vector<SFormRow> forms; // each unit once
};
// Hands every keyword of the inventory, in rank order, to the function it is given.
using FEachKeyword = std::function<void(const std::function<void(const std::string&)>&)>;
SRelatedRows ComputeRelatedRows(const FEachKeyword& eachKeyword, std::int64_t keywords,
                                CVariants& variants, CProgress& progress);
// The rule above: whether an import computes them anew, given whether it rebuilt the word index,
// whether a basis is known, the keywords it was computed from and the rows staged since (this
// import's with them).
bool RecomputesRelated(bool rebuilt, bool known, std::int64_t keywords, std::int64_t changed);

// Within an import's transaction, after the keywords are stored: computes the related words
// anew when the rule above asks for it (true then), or notes the rows staged.
bool UpdateRelatedWords(CInventory& inventory, bool rebuilt, std::int64_t staged,
                        CProgress& progress);
// Computes them anew from every keyword, within the caller's transaction.
void ComputeRelatedWords(CInventory& inventory, CProgress& progress);

// Relations read from a file: lines "member<TAB>GROUP<TAB>KEYWORD" and
// "link<TAB>GROUP<TAB>GROUP<TAB>SCORE" (score in (0, 1]); "#" starts a comment line. They
// replace those the inventory held, in one transaction. Returns how many lines were stored;
// throws CInventoryError on a malformed line, naming it.
std::size_t LoadRelations(const std::string& dbPath, std::istream& in);

} // namespace tarvelo
