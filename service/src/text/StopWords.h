#pragma once

// Stop words: the function words of a language (articles, prepositions, conjunctions,
// pronouns, auxiliaries) that come with almost any keyword and so say nothing about what a
// search is for. English, German, French, Spanish, Italian, Portuguese and Dutch words are
// stop words where the inventory's Latin-script languages include theirs; Russian words by their
// script, whatever those languages are, as Cyrillic words are always read as Russian (Variants.h).
// Words are compared as typed (SWord::typed, marks folded), so "für" and "fur" are both German.

#include "service/src/text/UnicodeWords.h"

#include <string>
#include <vector>

namespace tarvelo {

bool IsStopWord(const SWord& word, const std::vector<std::string>& latinLanguages);

} // namespace tarvelo
