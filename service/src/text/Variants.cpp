#include "service/src/text/Variants.h"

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
        if (HasDictionary(language))
            dictionaries += " " + language;
    }
    for (const char* language : {"ru", "el", "ar", "hy", "hi", "ta"})
        if (HasDictionary(language))
            dictionaries += " " + std::string(language);
    return signature + "; dictionaries" + (dictionaries.empty() ? " none" : dictionaries);
}

std::vector<std::string> CVariants::StemsOf(const SWord& word) const {
    std::vector<std::string> tokens;
    const std::string script = ScriptLanguage(word.written);
    if (script == "-")
        return {word.typed};
    const std::vector<std::string> languages =
        script.empty() ? m_languages : std::vector<std::string>{script};
    // Accents of Latin and Greek script are often left out when typing ("creme brulee"):
    // the word without them is stemmed too, so that both find each other. Cyrillic is read
    // as written only: "й" without its mark is another letter.
    std::vector<std::string> forms = {word.written};
    if (script != "ru" && word.typed != word.written)
        forms.push_back(word.typed);
    for (const std::string& language : languages)
        for (const std::string& form : forms) {
            const SStems stems = WordStems(language, form);
            if (!stems.snowball.empty())
                AddOnce(tokens, "_" + language + "_" + TypedForm(stems.snowball));
            for (const std::string& stem : stems.dictionary)
                AddOnce(tokens, "__" + language + "_" + TypedForm(stem));
        }
    if (tokens.empty())
        tokens.push_back(word.typed);
    return tokens;
}

const std::vector<std::string>& CVariants::Tokens(const SWord& word) {
    const auto known = m_known.find(word.written);
    if (known != m_known.end())
        return known->second;
    if (m_known.size() >= kMaxKnownWords)
        m_known.clear();
    return m_known.emplace(word.written, StemsOf(word)).first->second;
}

std::string CVariants::IndexText(const std::string& keywordUtf8) {
    const std::vector<SWord> words = UnicodeWords(keywordUtf8, EWordsOf::Keyword);
    std::vector<std::string> tokens;
    for (const SWord& word : words)
        AddOnce(tokens, word.typed);
    for (const SWord& word : words)
        for (const std::string& token : Tokens(word))
            AddOnce(tokens, token);
    std::string text;
    for (const std::string& token : tokens)
        text += (text.empty() ? "" : " ") + token;
    return text;
}

} // namespace tarvelo
