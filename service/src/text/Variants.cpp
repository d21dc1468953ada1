#include "service/src/text/Variants.h"

#include "service/src/text/KeywordLanguage.h"
#include "service/src/text/Stemmer.h"
#include "service/src/text/Unicode.h"

#include <algorithm>

namespace tarvelo {
namespace {

// How many words a CVariants remembers before it starts afresh: bounded memory for a server
// that answers terms for months.
constexpr std::size_t kMaxKnownWords = 1 << 20;

void AddOnce(std::vector<std::string>& tokens, std::string token) {
    if (std::find(tokens.begin(), tokens.end(), token) == tokens.end())
        tokens.push_back(std::move(token));
}

} // namespace

bool IsLatinStemmerLanguage(const std::string& language) {
    static const char* const kOtherScripts[] = {"ru", "el", "ar", "hy", "hi", "ne", "ta", "sr", "yi"};
    for (const char* other : kOtherScripts)
        if (language == other)
            return false;
    return HasStemmer(language);
}

const char* ScriptLanguage(const std::string& written) {
    for (std::size_t i = 0; i < written.size();) {
        const char32_t cp = NextCodePoint(written, i);
        if (!IsLetter(cp))
            continue;
        if (cp < 0x250 || (cp >= 0x1E00 && cp <= 0x1EFF))
            return "";
        if ((cp >= 0x400 && cp <= 0x52F) || (cp >= 0x1C80 && cp <= 0x1C8F))
            return "ru";
        if ((cp >= 0x370 && cp <= 0x3FF) || (cp >= 0x1F00 && cp <= 0x1FFF))
            return "el";
        if ((cp >= 0x600 && cp <= 0x6FF) || (cp >= 0x750 && cp <= 0x77F))
            return "ar";
        if (cp >= 0x530 && cp <= 0x58F)
            return "hy";
        if (cp >= 0x900 && cp <= 0x97F)
            return "hi";
        if (cp >= 0xB80 && cp <= 0xBFF)
            return "ta";
        return "-";
    }
    return "-";
}

CVariants::CVariants(std::vector<std::string> latinLanguages)
    : m_languages(std::move(latinLanguages)) {
    if (m_languages.empty())
        m_languages = {"en"};
}

std::string CVariants::Signature() const {
    std::string signature, dictionaries;
    for (const std::string& language : m_languages) {
        signature += (signature.empty() ? "" : " ") + language;
        if (DictionaryInstalled(language))
            dictionaries += " " + language;
    }
    for (const char* language : {"ru", "el", "ar", "hy", "hi", "ta"})
        if (DictionaryInstalled(language))
            dictionaries += " " + std::string(language);
    return signature + "; dictionaries" + (dictionaries.empty() ? " none" : dictionaries);
}

CVariants::SWordTokens CVariants::TokensOf(const SWord& word,
                                           const std::vector<std::string>& latin) const {
    SWordTokens tokens;
    const std::string script = ScriptLanguage(word.written);
    const std::vector<std::string> languages =
        script == "-"   ? std::vector<std::string>()
        : script.empty() ? latin
                         : std::vector<std::string>{script};
    // Accents of Latin and Greek script are often left out when typing ("creme brulee"):
    // the word without them is stemmed too, so that both find each other. Cyrillic is read
    // as written only: "й" without its mark is another letter.
    std::vector<std::string> forms = {word.written};
    if (script != "ru" && word.typed != word.written)
        forms.push_back(word.typed);
    // A word that is its own stem is in the index as typed already, and found so, where its
    // script has one language: a word of another language's with that stem as typed would
    // meet it otherwise ("new", German stem of "news", is English "new").
    const bool compact = !script.empty() || m_languages.size() == 1;
    const auto add = [&](const std::string& mark, const std::string& stem) {
        const std::string plain = TypedForm(stem);
        if (plain.empty())
            return;
        AddOnce(tokens.query, mark + plain);
        if (compact)
            AddOnce(tokens.query, plain);
        if (!compact || plain != word.typed)
            AddOnce(tokens.stems, mark + plain);
    };
    for (const std::string& language : languages)
        for (const std::string& form : forms) {
            const SStems stems = WordStems(language, form);
            if (!stems.snowball.empty())
                add("_" + language + "_", stems.snowball);
            // A word the dictionary knows as a stem of its own is that word alone: "news" is
            // not "new" in the plural, though the dictionary may read it so too.
            const bool own = std::find(stems.dictionary.begin(), stems.dictionary.end(), form) !=
                             stems.dictionary.end();
            for (const std::string& stem : stems.dictionary)
                if (!own || stem == form)
                    add("__" + language + "_", stem);
        }
    if (tokens.query.empty())
        tokens.query.push_back(word.typed);
    return tokens;
}

const CVariants::SWordTokens& CVariants::Known(const SWord& word, const std::string& language) {
    const std::string key = language.empty() ? word.written : language + ' ' + word.written;
    const auto known = m_known.find(key);
    if (known != m_known.end())
        return known->second;
    if (m_known.size() >= kMaxKnownWords)
        m_known.clear();
    const std::vector<std::string> latin =
        language.empty() ? m_languages : std::vector<std::string>{language};
    return m_known.emplace(key, TokensOf(word, latin)).first->second;
}

const std::vector<std::string>& CVariants::QueryTokens(const SWord& word) {
    return Known(word, "").query;
}

std::string CVariants::KeywordLanguageOf(const std::string& keywordUtf8) const {
    if (m_languages.size() < 2)
        return "";
    const SKeywordLanguage guess = KeywordLanguage(keywordUtf8);
    if (guess.language < 0)
        return "";
    const std::string code = LanguageCode(guess.language);
    return std::find(m_languages.begin(), m_languages.end(), code) != m_languages.end() ? code
                                                                                         : "";
}

std::vector<std::string> CVariants::IndexTokens(const std::string& keywordUtf8) {
    const std::vector<SWord> words = UnicodeWords(keywordUtf8, EWordsOf::Keyword);
    const std::string language = KeywordLanguageOf(keywordUtf8);
    std::vector<std::string> tokens;
    for (const SWord& word : words)
        AddOnce(tokens, word.typed);
    for (const SWord& word : words)
        for (const std::string& token : Known(word, language).stems)
            AddOnce(tokens, token);
    return tokens;
}

std::string CVariants::IndexText(const std::string& keywordUtf8) {
    std::string text;
    for (const std::string& token : IndexTokens(keywordUtf8))
        text += (text.empty() ? "" : " ") + token;
    return text;
}

} // namespace tarvelo
