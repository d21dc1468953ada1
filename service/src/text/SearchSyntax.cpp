#include "service/src/text/SearchSyntax.h"

#include "service/src/text/Text.h"

#include <algorithm>

namespace tarvelo {
namespace {

bool IsBlank(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

// A piece of the term between blanks, or a quoted phrase, as typed.
struct SToken {
    std::string text; // without the "-", the "~", the quotes
    bool excluded = false;
    bool quoted = false;
    bool related = false;
};

std::vector<SToken> Tokens(const std::string& term) {
    std::vector<SToken> tokens;
    std::size_t i = 0;
    while (i < term.size()) {
        if (IsBlank(term[i])) {
            ++i;
            continue;
        }
        SToken token;
        // Only a "-" that starts a word, and is followed by something, leaves out.
        const bool startsWord = i == 0 || IsBlank(term[i - 1]);
        if (term[i] == '-' && startsWord && i + 1 < term.size() && !IsBlank(term[i + 1])) {
            token.excluded = true;
            ++i;
        }
        // "~" before a word asks for what is related to it.
        if (term[i] == '~' && !token.excluded && startsWord && i + 1 < term.size() &&
            !IsBlank(term[i + 1]) && term[i + 1] != '"') {
            token.related = true;
            ++i;
        }
        if (term[i] == '"') {
            token.quoted = true;
            const std::size_t close = term.find('"', i + 1);
            const std::size_t end = close == std::string::npos ? term.size() : close;
            token.text = term.substr(i + 1, end - i - 1);
            i = close == std::string::npos ? term.size() : close + 1;
        } else {
            std::size_t end = i;
            while (end < term.size() && !IsBlank(term[end]) && term[end] != '"')
                ++end;
            token.text = term.substr(i, end - i);
            i = end;
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

std::size_t CodePoints(const std::string& utf8) {
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char ch) {
        return (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    }));
}

// A token read as what it asks for; text is what it adds to the own keyword.
struct SEntry {
    SSearchItem item;
    std::string text;
    bool excluded = false;
    bool maybeOr = false; // "OR" as typed: an operator when it stands between two inclusions
    bool Includes() const { return !excluded && !item.words.empty(); }
};


// The words of a piece of a term by the rules of format 4, as typed, each with its variants
// unless only the exact forms are asked for.
SSearchItem VariantItem(const std::string& text, CVariants& variants, bool exact) {
    SSearchItem item;
    for (const SWord& word : UnicodeWords(text, EWordsOf::Term)) {
        item.words.push_back(word.typed);
        if (!exact)
            item.variants.push_back(variants.QueryTokens(word));
    }
    return item;
}

SEntry EntryOf(const SToken& token, ETextRules rules, CVariants* variants, bool& hasOperators) {
    SEntry entry;
    entry.excluded = token.excluded;
    entry.text = token.text;
    hasOperators = hasOperators || token.excluded || token.quoted;
    const bool byVariants = rules == ETextRules::Variants;
    if (token.quoted) {
        if (byVariants) {
            entry.item = VariantItem(token.text, *variants, true);
            entry.item.kind = SSearchItem::EKind::Phrase;
            return entry;
        }
        entry.item.words = MatchWords(token.text, rules);
        if (entry.item.words.size() > 1)
            entry.item.kind = SSearchItem::EKind::Phrase;
        return entry;
    }
    if (token.related) {
        hasOperators = true;
        if (byVariants)
            entry.item = VariantItem(token.text, *variants, false);
        else
            entry.item.words = MatchWords(token.text, rules);
        entry.item.kind = SSearchItem::EKind::Related;
        return entry;
    }
    entry.maybeOr = !token.excluded && token.text == "OR";
    const std::size_t stars = token.text.find_last_not_of('*');
    if (stars != std::string::npos && stars + 1 < token.text.size()) {
        const std::string begins = token.text.substr(0, stars + 1);
        SSearchItem item;
        if (byVariants) {
            // The beginning is the last word as typed, which the index's prefix finds exactly
            // (no stem begins as a typed word does: Variants.h).
            item = VariantItem(begins, *variants, false);
            if (!item.variants.empty())
                item.variants.pop_back();
        } else {
            item.words = WordsAsTyped(begins, rules);
            for (std::size_t k = 0; k + 1 < item.words.size(); ++k)
                item.words[k] = PluralStem(item.words[k]);
            if (!item.words.empty())
                item.beginning = BeginningForms(item.words.back());
        }
        if (!item.words.empty() && CodePoints(item.words.back()) >= 2) {
            entry.item = std::move(item);
            entry.item.kind = SSearchItem::EKind::Prefix;
            entry.text = begins;
            hasOperators = true;
            return entry;
        }
    }
    if (byVariants)
        entry.item = VariantItem(token.text, *variants, false);
    else
        entry.item.words = MatchWords(token.text, rules);
    return entry;
}

// The item as FTS5 sees it: its words, all of them (a phrase is found as its words and
// checked afterwards, since the index keeps no positions), the last a prefix for Prefix, with
// the other stored forms of words that begin so unless only the prefix is asked for.
std::string ItemFts(const SSearchItem& item, bool prefixOnly = false);

// A Related item: one of the related words, and none of its own words.
std::string RelatedFts(const SSearchItem& item) {
    std::string out = "((";
    for (std::size_t r = 0; r < item.related.size(); ++r) {
        out += r > 0 ? " OR " : "";
        AppendFtsString(out, item.related[r]);
    }
    out += ") NOT (";
    for (std::size_t k = 0; k < item.words.size(); ++k) {
        SSearchItem word{SSearchItem::EKind::Words, {item.words[k]}, {}, {}, {}};
        if (k < item.variants.size())
            word.variants.push_back(item.variants[k]);
        out += (k > 0 ? " OR " : "") + ItemFts(word);
    }
    return out + "))";
}

std::string ItemFts(const SSearchItem& item, bool prefixOnly) {
    if (item.kind == SSearchItem::EKind::Related)
        return RelatedFts(item);
    std::string out = "(";
    for (std::size_t k = 0; k < item.words.size(); ++k) {
        if (k > 0)
            out += " AND ";
        const bool beginning =
            item.kind == SSearchItem::EKind::Prefix && k + 1 == item.words.size();
        const std::vector<std::string>& others =
            beginning || k >= item.variants.size() ? item.beginning.otherForms : item.variants[k];
        const bool variants = !beginning && k < item.variants.size();
        const bool alternatives = (beginning && !prefixOnly && !others.empty()) ||
                                  (variants && others.size() > 1);
        out += alternatives ? "(" : "";
        if (variants) {
            for (std::size_t v = 0; v < others.size(); ++v) {
                out += v > 0 ? " OR " : "";
                AppendFtsString(out, others[v]);
            }
        } else {
            AppendFtsString(out, item.words[k]);
            out += beginning ? "*" : "";
            if (alternatives)
                for (const std::string& form : others) {
                    out += " OR ";
                    AppendFtsString(out, form);
                }
        }
        out += alternatives ? ")" : "";
    }
    return out + ")";
}

bool Has(const std::vector<std::string>& words, const std::string& word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

bool IsAsciiWordByte(char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
           ch == '+' || ch == '#' || ch == '&';
}

// A sure yes without cutting the words: the text holds the beginning (ASCII) where a word
// starts, after nothing or after an ASCII byte that ends a word (no word byte, no apostrophe,
// which words drop). False says nothing: the words as typed decide.
bool VisiblyBegins(const std::string& text, const std::string& begins) {
    if (begins.empty() ||
        std::any_of(begins.begin(), begins.end(), [](char ch) { return ch & 0x80; }))
        return false;
    for (std::size_t at = text.find(begins); at != std::string::npos;
         at = text.find(begins, at + 1)) {
        const char before = at == 0 ? ' ' : text[at - 1];
        if (!(before & 0x80) && !IsAsciiWordByte(before) && before != '\'' && before != '`')
            return true;
    }
    return false;
}

// Whether the keyword holds the item's k-th word: one of its variant tokens, or the word.
bool HoldsWord(const SSearchItem& item, std::size_t k, const CKeywordWords& keyword) {
    if (k >= item.variants.size())
        return Has(keyword.Matched(), item.words[k]);
    return std::any_of(item.variants[k].begin(), item.variants[k].end(),
                       [&](const std::string& token) { return Has(keyword.Matched(), token); });
}

bool HoldsWords(const SSearchItem& item, std::size_t count, const CKeywordWords& keyword) {
    for (std::size_t k = 0; k < count; ++k)
        if (!HoldsWord(item, k, keyword))
            return false;
    return true;
}

bool HoldsAnyWord(const SSearchItem& item, const CKeywordWords& keyword) {
    for (std::size_t k = 0; k < item.words.size(); ++k)
        if (HoldsWord(item, k, keyword))
            return true;
    return false;
}

bool ItemMatches(const SSearchItem& item, const CKeywordWords& keyword) {
    switch (item.kind) {
    case SSearchItem::EKind::Related:
        return !HoldsAnyWord(item, keyword) &&
               std::any_of(item.related.begin(), item.related.end(),
                           [&](const std::string& token) { return Has(keyword.Matched(), token); });
    case SSearchItem::EKind::Words:
        return HoldsWords(item, item.words.size(), keyword);
    case SSearchItem::EKind::Phrase: {
        const std::vector<std::string>& words =
            keyword.Rules() == ETextRules::Variants ? keyword.Typed() : keyword.Matched();
        return std::search(words.begin(), words.end(), item.words.begin(), item.words.end()) !=
               words.end();
    }
    case SSearchItem::EKind::Prefix: {
        const std::string& begins = item.words.back();
        return HoldsWords(item, item.words.size() - 1, keyword) &&
               (VisiblyBegins(keyword.Text(), begins) ||
                std::any_of(keyword.Typed().begin(), keyword.Typed().end(),
                            [&](const std::string& word) {
                                return word.compare(0, begins.size(), begins) == 0;
                            }));
    }
    }
    return false;
}

bool IsPrefix(const SSearchItem& item) {
    return item.kind == SSearchItem::EKind::Prefix;
}

// A phrase of two words or more, or a beginning found together with words that do not begin so:
// the index's candidates must be checked. (A quoted word alone is its exact form, which the
// index of format 4 holds.)
bool IsChecked(const SSearchItem& item) {
    return (item.kind == SSearchItem::EKind::Phrase && item.words.size() > 1) ||
           (IsPrefix(item) && (!item.beginning.exact || !item.beginning.otherForms.empty()));
}

// A left-out item the index can leave out by itself (NOT), as far as it goes: all but phrases
// of two words or more and the beginnings whose prefix may find words that do not begin so. The rest of a beginning
// that the prefix misses ("movies" for movie*) is left to the check.
bool IsLeftOutByIndex(const SSearchItem& item) {
    return (item.kind != SSearchItem::EKind::Phrase || item.words.size() == 1) &&
           item.beginning.exact;
}

} // namespace

SSearchQuery ParseSearch(const std::string& termUtf8, ETextRules rules, CVariants* variants) {
    // English, for callers that name no inventory's languages.
    CVariants english;
    if (!variants)
        variants = &english;
    SSearchQuery query;
    std::vector<SEntry> entries;
    for (const SToken& token : Tokens(termUtf8))
        entries.push_back(EntryOf(token, rules, variants, query.hasOperators));

    std::string own;
    bool joinNext = false;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const SEntry& entry = entries[k];
        const bool isOr = entry.maybeOr && !joinNext && k > 0 && k + 1 < entries.size() &&
                          entries[k - 1].Includes() && entries[k + 1].Includes() &&
                          !entries[k + 1].maybeOr && !query.required.empty();
        if (isOr) {
            joinNext = true;
            query.hasOperators = true;
            continue;
        }
        if (entry.excluded) {
            if (!entry.item.words.empty())
                query.excluded.push_back(entry.item);
            continue;
        }
        if (entry.item.words.empty())
            continue;
        own += (own.empty() ? "" : " ") + entry.text;
        if (joinNext)
            query.required.back().push_back(entry.item);
        else
            query.required.push_back({entry.item});
        joinNext = false;
    }
    query.ownKeyword = KeywordKey(query.hasOperators ? own : termUtf8, rules);
    if (!query.hasOperators) {
        // Read as before the syntax: the words cut from the whole term, since its folding may
        // depend on all of it (text that is not UTF-8 is only lower-cased).
        query.required.clear();
        if (rules == ETextRules::Variants) {
            const SSearchItem all = VariantItem(termUtf8, *variants, false);
            for (std::size_t k = 0; k < all.words.size(); ++k)
                query.required.push_back({SSearchItem{
                    SSearchItem::EKind::Words, {all.words[k]}, {all.variants[k]}, {}, {}}});
            return query;
        }
        for (std::string& word : MatchWords(termUtf8, rules))
            query.required.push_back(
                {SSearchItem{SSearchItem::EKind::Words, {std::move(word)}, {}, {}, {}}});
    }
    return query;
}

void ResolveRelated(SSearchQuery& query,
                    const std::function<std::vector<std::string>(const std::string&)>& relatedTokens) {
    for (auto& clause : query.required) {
        for (SSearchItem& item : clause)
            if (item.kind == SSearchItem::EKind::Related) {
                std::string words;
                for (const std::string& word : item.words)
                    words += (words.empty() ? "" : " ") + word;
                item.related = relatedTokens(words);
            }
        clause.erase(std::remove_if(clause.begin(), clause.end(),
                                    [](const SSearchItem& item) {
                                        return item.kind == SSearchItem::EKind::Related &&
                                               item.related.empty();
                                    }),
                     clause.end());
        if (clause.empty()) {
            query.required.clear();
            return;
        }
    }
}

std::string FtsMatch(const SSearchQuery& query) {
    std::string out;
    if (query.required.empty())
        return out;
    const bool byVariants = !query.required.front().front().variants.empty();
    if (!query.hasOperators && !byVariants) {
        // Exactly the query of a term before the syntax: its words, once each, by spaces.
        std::vector<std::string> seen;
        for (const auto& clause : query.required)
            for (const std::string& word : clause.front().words) {
                if (Has(seen, word))
                    continue;
                seen.push_back(word);
                if (!out.empty())
                    out += ' ';
                AppendFtsString(out, word);
            }
        return out;
    }
    for (std::size_t c = 0; c < query.required.size(); ++c) {
        const std::vector<SSearchItem>& clause = query.required[c];
        out += c > 0 ? " AND " : "";
        out += clause.size() > 1 ? "(" : "";
        for (std::size_t a = 0; a < clause.size(); ++a)
            out += (a > 0 ? " OR " : "") + ItemFts(clause[a]);
        out += clause.size() > 1 ? ")" : "";
    }
    if (query.required.size() > 1 && !query.excluded.empty())
        out = "(" + out + ")";
    for (const SSearchItem& item : query.excluded)
        if (IsLeftOutByIndex(item))
            out += " NOT " + ItemFts(item, true);
    return out;
}

bool HasPrefixes(const SSearchQuery& query) {
    for (const auto& clause : query.required)
        if (std::any_of(clause.begin(), clause.end(), IsPrefix))
            return true;
    return std::any_of(query.excluded.begin(), query.excluded.end(), IsPrefix);
}

std::string FtsMatchWithoutPrefixes(const SSearchQuery& query) {
    SSearchQuery rest;
    rest.hasOperators = true;
    for (const auto& clause : query.required)
        if (std::none_of(clause.begin(), clause.end(), IsPrefix))
            rest.required.push_back(clause);
    for (const SSearchItem& item : query.excluded)
        if (!IsPrefix(item))
            rest.excluded.push_back(item);
    return FtsMatch(rest);
}

bool NeedsCheck(const SSearchQuery& query) {
    for (const auto& clause : query.required)
        if (std::any_of(clause.begin(), clause.end(), IsChecked))
            return true;
    return std::any_of(query.excluded.begin(), query.excluded.end(), IsChecked);
}

const std::vector<std::string>& CKeywordWords::Typed() const {
    if (!m_bTyped)
        m_typed = WordsAsTyped(m_text, m_rules);
    m_bTyped = true;
    return m_typed;
}

const std::vector<std::string>& CKeywordWords::Matched() const {
    if (!m_bMatched && m_rules == ETextRules::Variants) {
        m_matched.clear();
        CVariants english;
        m_matched = (m_variants ? *m_variants : english).IndexTokens(m_text);
    } else if (!m_bMatched) {
        m_matched.clear();
        for (const std::string& word : Typed())
            m_matched.push_back(PluralStem(word));
    }
    m_bMatched = true;
    return m_matched;
}

bool MatchesClausesWithPrefixes(const SSearchQuery& query, const CKeywordWords& keywordWords) {
    for (const auto& clause : query.required)
        if (std::any_of(clause.begin(), clause.end(), IsPrefix) &&
            std::none_of(clause.begin(), clause.end(),
                         [&](const SSearchItem& item) { return ItemMatches(item, keywordWords); }))
            return false;
    return true;
}

bool Matches(const SSearchQuery& query, const CKeywordWords& keywordWords) {
    for (const auto& clause : query.required)
        if (std::none_of(clause.begin(), clause.end(),
                         [&](const SSearchItem& item) { return ItemMatches(item, keywordWords); }))
            return false;
    return std::none_of(query.excluded.begin(), query.excluded.end(),
                        [&](const SSearchItem& item) { return ItemMatches(item, keywordWords); });
}

} // namespace tarvelo
