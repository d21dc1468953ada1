#pragma once

// Questions among keywords: searches that ask something ("how to descale a coffee maker",
// "почему кофе горчит", "can dogs eat grapes"), told by their question words in English,
// Russian, German, French and Spanish.
//
// A question has at least two words, one of which is a question word where that word asks:
//   - words that ask wherever they stand: how what why when where who which whose vs ...,
//     как что почему где когда кто какой сколько зачем чем ли ..., wie warum wo wann wer
//     welche ..., pourquoi quand où quel combien "est-ce" ..., and the Spanish words with
//     their accents: cómo qué "por qué" dónde cuándo quién cuál cuánto ...;
//   - words that also mean something else ask only as the first word: German "was", French
//     comment qui que ou, Spanish question words typed without their accents (como que donde
//     cuando quien cual cuanto: "como hacer pan", not "pan como en casa"), Russian можно;
//   - auxiliaries ask only as the first of three words or more: English can is does do are
//     should ... ("can dogs eat grapes", not "can opener" or "is it"), German ist kann sind ...,
//     French peut faut, Spanish puedo puede.
// Words are compared as written (case folded, accents as typed), so that an accent may decide;
// forms without accents are listed where people type them so. A word listed by two languages
// keeps the narrower rule of the two.

#include <string>
#include <vector>

namespace tarvelo {

bool IsQuestion(const std::string& keywordUtf8);

// Words as the full-text index holds them as typed (UnicodeWords.h), at least one of which
// every question has: what narrows a walk over a term's matches to its questions' candidates.
const std::vector<std::string>& QuestionIndexWords();

} // namespace tarvelo
