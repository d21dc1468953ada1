// The languages of a set of keywords: each keyword of a sample guessed on its own, the guesses
// counted, the languages with enough of them named (the thresholds are explained in
// LanguageGuess.h).
#include "service/src/text/LanguageGuess.h"

#include "service/src/text/KeywordLanguage.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace tarvelo {

std::vector<std::string> GuessLanguages(const std::vector<std::string>& keywords) {
    // Every n-th keyword rather than the first ones: exports are sorted (by volume, by the
    // alphabet), and their start may be one topic or one language.
    const std::size_t step =
        std::max<std::size_t>(1, (keywords.size() + kLanguageSample - 1) / kLanguageSample);
    std::array<std::size_t, kKeywordLanguages> counts{};
    std::size_t latin = 0, told = 0;
    for (std::size_t at = 0; at < keywords.size(); at += step) {
        const SKeywordLanguage guess = KeywordLanguage(keywords[at]);
        if (guess.script != EKeywordScript::Latin)
            continue;
        ++latin;
        if (guess.language < 0)
            continue;
        ++told;
        ++counts[static_cast<std::size_t>(guess.language)];
    }
    if (told < kLanguageMinimum)
        return {};

    std::vector<int> named;
    for (std::size_t language = 0; language < kKeywordLanguages; ++language)
        if (counts[language] > 0 && counts[language] * 10 >= told && counts[language] * 20 >= latin)
            named.push_back(static_cast<int>(language));
    std::stable_sort(named.begin(), named.end(),
                     [&](int a, int b) { return counts[a] > counts[b]; });
    std::vector<std::string> codes;
    for (const int language : named)
        codes.emplace_back(LanguageCode(language));
    return codes;
}

} // namespace tarvelo
