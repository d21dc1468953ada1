#pragma once

// The groups of a term's matches: the words that come with the term ("coffee" + maker, shop,
// beans), to refine a search by. A keyword's words are cut as the index cuts them as typed
// (UnicodeWords.h) and close variants are one group: two words are in one group when they
// share a variant token (CVariants::QueryTokens), directly or through other words, so that
// "maker" and "makers" count together. A group is shown as the form of its words that most of
// its keywords use (as written: case folded, accents kept; ties by byte order).
//
// Left out: the term's words and their variants, words its beginnings begin ("coffee" for
// "coff*"), the stop words of the inventory's languages
// (StopWords.h), words of one character, and text without spaces (Chinese, Japanese, Korean,
// Thai), whose pairs of characters are no words to show. Numbers are groups ("2024", "60cm"):
// years and sizes refine searches too.
//
// A group's keywords are the matches holding one of its words, each once; its count is their
// counts' sum.

#include "service/src/inventory/Inventory.h"
#include "service/src/text/Variants.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tarvelo {

struct SGroup {
    std::string word;
    std::size_t keywords = 0;
    std::int64_t count = 0;
};

class CGroups {
public:
    CGroups(const std::string& termUtf8, CVariants& variants);
    // Each match of a walk, once.
    void Add(const SMatch& match);
    // Most keywords first, then larger count, then word.
    std::vector<SGroup> Top(std::size_t n) const;
    // Of the keyword's words that are among Top(n), the one with the most keywords; "" when
    // none.
    std::string GroupOf(const std::string& keywordUtf8, std::size_t n) const;

private:
    // Whether a word, with its variant tokens, may be a group's: not the term's, nor a stop
    // word, nor too short.
    bool IsGroupWord(const SWord& word, const std::vector<std::string>& tokens) const;
    // The form's index (kLeftOut for a word that is no group's), made, with its tokens
    // joined to their groups, when new.
    std::uint32_t FormOf(const SWord& word);
    std::uint32_t TokenNode(const std::string& token);
    std::uint32_t Root(std::uint32_t node) const;
    void Join(std::uint32_t a, std::uint32_t b);
    // Every group, in the order of Top: made again after an Add.
    const std::vector<SGroup>& Ranked() const;

    CVariants& m_variants;
    std::vector<std::string> m_termTyped;         // the term's words as typed
    std::unordered_set<std::string> m_termTokens; // and their variant tokens
    std::vector<std::string> m_termBeginnings;    // the term's beginnings ("coff" of "coff*")
    // The words' variant tokens, joined into groups (a union-find forest over the tokens).
    std::unordered_map<std::string, std::uint32_t> m_tokenNodes;
    mutable std::vector<std::uint32_t> m_parent;
    // The forms seen: their first token's node, and how many keywords use each.
    std::unordered_map<std::string, std::uint32_t> m_formIds;
    std::vector<std::string> m_forms;
    std::vector<std::uint32_t> m_formNode;
    std::vector<std::size_t> m_formKeywords;
    // Each keyword's forms (m_keywordForms from m_keywordStart[k]) and its count.
    std::vector<std::uint32_t> m_keywordForms;
    std::vector<std::size_t> m_keywordStart;
    std::vector<std::int64_t> m_counts;
    // A cache of Ranked(), with each group's node.
    mutable std::vector<SGroup> m_ranked;
    mutable std::vector<std::size_t> m_rankOfRoot; // by node: a root's rank, or none
    mutable bool m_bRanked = false;
};

} // namespace tarvelo
