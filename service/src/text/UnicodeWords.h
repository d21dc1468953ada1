#pragma once

// The words of a keyword or a term as inventories of format 4 cut them: at punctuation,
// symbols and spaces by their Unicode categories ("カフェ・ラテ" is "カフェ" and "ラテ", "500€" holds
// "500", "i♥ny" holds "ny"), apostrophes dropped ("men's" is "mens"), and text in scripts
// without spaces (Chinese, Japanese, Korean, Thai) cut into its characters' pairs, so that a
// part of it finds the whole ("大阪" finds "東京大阪").

#include <string>
#include <vector>

namespace tarvelo {

struct SWord {
    // Case folded with compatibility forms replaced, accents as written: what a stemmer reads
    // (its rules depend on them: "й", "ё", "é").
    std::string written;
    // Besides, marks folded ("é" -> "e", "ά" -> "α", "ø" -> "o"): the word as the index holds
    // it and as an exact form ("quoted") is compared.
    std::string typed;
};

// A keyword's words also hold each single character of its runs without spaces, after all its
// other words, so that a one-character term finds it; a term's words hold the pairs only.
enum class EWordsOf { Keyword, Term };

std::vector<SWord> UnicodeWords(const std::string& utf8, EWordsOf of);

// A written form with its marks folded, as SWord::typed is made; empty for marks alone.
std::string TypedForm(const std::string& written);

} // namespace tarvelo
