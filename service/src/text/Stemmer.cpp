// Stand-in until the dictionaries land: Snowball only.
#include "service/src/text/Stemmer.h"

#include <libstemmer.h>
#include <map>
#include <memory>
#include <mutex>

namespace tarvelo {
namespace {
const std::map<std::string, const char*> kAlgorithms = {
    {"en", "english"}, {"ru", "russian"}, {"de", "german"}, {"fr", "french"}, {"es", "spanish"},
    {"it", "italian"}, {"pt", "portuguese"}, {"nl", "dutch"}, {"el", "greek"}, {"ar", "arabic"},
    {"hy", "armenian"}, {"hi", "hindi"}, {"ta", "tamil"}, {"sv", "swedish"}, {"da", "danish"},
    {"no", "norwegian"}, {"fi", "finnish"}, {"hu", "hungarian"}, {"ro", "romanian"},
    {"tr", "turkish"}, {"ca", "catalan"}, {"id", "indonesian"}};
struct SClose {
    void operator()(sb_stemmer* stemmer) const { sb_stemmer_delete(stemmer); }
};
std::mutex g_lock;
std::map<std::string, std::unique_ptr<sb_stemmer, SClose>> g_stemmers;
} // namespace

bool HasStemmer(const std::string& language) {
    return kAlgorithms.count(language) > 0;
}
bool HasDictionary(const std::string&) {
    return false;
}
SStems WordStems(const std::string& language, const std::string& word) {
    SStems stems;
    const auto algorithm = kAlgorithms.find(language);
    if (algorithm == kAlgorithms.end())
        return stems;
    std::lock_guard<std::mutex> hold(g_lock);
    auto& stemmer = g_stemmers[language];
    if (!stemmer)
        stemmer.reset(sb_stemmer_new(algorithm->second, "UTF_8"));
    const sb_symbol* stem = sb_stemmer_stem(
        stemmer.get(), reinterpret_cast<const sb_symbol*>(word.data()), static_cast<int>(word.size()));
    if (stem)
        stems.snowball.assign(reinterpret_cast<const char*>(stem),
                              static_cast<std::size_t>(sb_stemmer_length(stemmer.get())));
    return stems;
}

} // namespace tarvelo
