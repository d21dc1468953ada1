#pragma once

// Text rules of the inventory: how a keyword is stored, how keywords and terms are cut into
// words for matching (ignoring case and accents; before format 4, English plural endings too),
// and how the words reach the full-text query. All text here is UTF-8.

#include <cstdint>
#include <string>
#include <vector>

namespace tarvelo {

// Longest keyword, in bytes, that the inventory takes and the page carries.
constexpr std::size_t kMaxKeywordBytes = 200;

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates, at most U+10FFFF).
bool IsValidUtf8(const std::string& text);

// Which rules made an inventory's keys and index words: words as Unicode sees them with their
// close variants (format 4: UnicodeWords.h, Variants.h); Unicode's folding with English plural
// endings (format 3); or the tables of formats 1 and 2. Inventories of the earlier formats are
// read by their own rules until an import converts them.
enum class ETextRules { Variants, Unicode, Legacy };

// The stored form of a keyword and the key duplicates merge on: forms that differ in their
// look alone replaced (full-width "Ａ" = "a", the ligature "ﬁ" = "fi": PresentationFolded in
// Unicode.h), lower case in every script, a sigma ending a word written as final sigma
// ("ΟΔΟΣ" = "οδος"), white space runs (ASCII white space and no-break spaces) collapsed to one
// space, trimmed. Accents are kept (composed): "café" and "cafe" are two keywords that match
// alike; so are the symbols that mean something else than their plain letters ("10²" and
// "102", "nike™", "№5"). Format 3 replaced every compatibility form, those symbols too.
std::string KeywordKey(const std::string& utf8, ETextRules rules = ETextRules::Variants);

// The words of a text for matching: case folded in every script (final sigma = sigma, "ß" =
// "ss"), compatibility forms replaced, marks removed ("é" -> "e", "ά" -> "α"), letters Unicode
// does not decompose taken as their base ("ø" -> "o", "æ" -> "ae", "ł" -> "l"), apostrophes
// dropped ("men's" -> "mens"), split at every character that is not a letter, a digit, "+",
// "#" or "&", and each word's plural ending removed (see PluralStem).
// By the rules of format 4, the words as typed (UnicodeWords.h): their variants are found by
// CVariants (Variants.h).
std::vector<std::string> MatchWords(const std::string& utf8,
                                    ETextRules rules = ETextRules::Variants);

// The words of a text as MatchWords cuts them, before their plural endings are removed: what a
// beginning (word*) is compared with, since "movie*" begins "movies" but not its stored "movy".
std::vector<std::string> WordsAsTyped(const std::string& utf8,
                                      ETextRules rules = ETextRules::Variants);

// English plural endings: "ies" -> "y" ("berries" -> "berry"), "sses" -> "ss",
// "xes"/"zes"/"ches"/"shes" -> drop "es", otherwise a final "s" is dropped unless the word ends
// in "ss", "us" or "is". Words of three bytes or fewer are left alone ("gas", "bus"). So a word
// loses at most one of the endings "ies" (for "y"), "es" and "s".
std::string PluralStem(const std::string& word);

// A beginning (a match word as typed, word*) against the stored words, which have lost their
// plural endings. Every word that begins so has a stored form that begins so too, or one of
// otherForms ("movy", of "movies", for "movie"; "shoe" for "shoes"): the index finds them all by
// the beginning as a prefix and these forms as words. exact: the prefix finds only stored forms
// of words that begin so; false where a stored "-y" may be that of an "-ies" ("movy*" finds the
// stored "movy" of "movies"). Where otherForms is not empty or exact is false, what the index
// finds must be checked against the words as typed.
struct SBeginning {
    std::vector<std::string> otherForms;
    bool exact = true;
};
SBeginning BeginningForms(const std::string& beginning);

// The FTS5 query for the words of a term: every word quoted as a string ("" doubles a quote),
// joined by spaces (implicit AND), duplicates removed. Empty when the term has no words.
std::string FtsQuery(const std::string& termUtf8, ETextRules rules = ETextRules::Variants);
// A word as an FTS5 string: in quotes, a quote doubled.
void AppendFtsString(std::string& out, const std::string& word);

// Decimal digits with thousands separators for people ("1,234,567").
std::string GroupDigits(std::int64_t value);

// The text with ASCII letters lowered, every other byte as it is: for names HTTP and the
// exports' headers compare without case.
std::string AsciiLower(std::string s);

} // namespace tarvelo
