#pragma once

#include <string>
#include <vector>

namespace tarvelo {

bool HasStemmer(const std::string& language);
bool HasDictionary(const std::string& language);
struct SStems {
    std::string snowball;
    std::vector<std::string> dictionary;
};
SStems WordStems(const std::string& language, const std::string& word);

} // namespace tarvelo
