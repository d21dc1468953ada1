#include "service/src/text/Stemmer.h"

#include "service/src/text/Dictionary.h"
#include "service/src/text/DictionaryFiles.h"

#include <filesystem>
#include <libstemmer.h>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace tarvelo {
namespace {

// A language is named by its two-letter ISO 639-1 code. libstemmer also takes its algorithms'
// own names ("russian", "porter") and three-letter codes; those are not languages here, and
// the check keeps the per-language tables below small whatever a caller passes.
bool IsLanguageCode(const std::string& language) {
    return language.size() == 2 && language[0] >= 'a' && language[0] <= 'z' && language[1] >= 'a' &&
           language[1] <= 'z';
}

// ---- Snowball --------------------------------------------------------------------------------

struct SStemmerDelete {
    void operator()(sb_stemmer* stemmer) const { sb_stemmer_delete(stemmer); }
};
using CStemmerHandle = std::unique_ptr<sb_stemmer, SStemmerDelete>;

// A Snowball stemmer keeps the word it works on inside itself, so one is never used by two
// threads at once: a thread takes one of the language's idle stemmers (or makes one) for a word
// and gives it back. No stemmer lives in a thread's own storage: the Windows build's
// thread_local objects are destroyed, at the exit of the server's threads, after memory they
// use is gone.
class CStemmerPool {
public:
    // A stemmer of the language for the caller alone, or null for a language Snowball has no
    // algorithm for.
    CStemmerHandle Take(const std::string& language) {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            std::vector<CStemmerHandle>& idle = m_idle[language];
            if (!idle.empty()) {
                CStemmerHandle stemmer = std::move(idle.back());
                idle.pop_back();
                return stemmer;
            }
        }
        return CStemmerHandle(
            IsLanguageCode(language) ? sb_stemmer_new(language.c_str(), "UTF_8") : nullptr);
    }
    void GiveBack(const std::string& language, CStemmerHandle stemmer) {
        if (!stemmer)
            return;
        std::lock_guard<std::mutex> hold(m_lock);
        m_idle[language].push_back(std::move(stemmer));
    }

private:
    std::mutex m_lock;
    std::map<std::string, std::vector<CStemmerHandle>> m_idle;
};

CStemmerPool& Stemmers() {
    static CStemmerPool pool;
    return pool;
}

std::string SnowballStem(const std::string& language, const std::string& word) {
    CStemmerHandle stemmer = Stemmers().Take(language);
    if (!stemmer)
        return {};
    const sb_symbol* stem =
        sb_stemmer_stem(stemmer.get(), reinterpret_cast<const sb_symbol*>(word.data()),
                        static_cast<int>(word.size()));
    std::string out;
    if (stem)
        out.assign(reinterpret_cast<const char*>(stem),
                   static_cast<std::size_t>(sb_stemmer_length(stemmer.get())));
    Stemmers().GiveBack(language, std::move(stemmer));
    return out;
}

// ---- Hunspell --------------------------------------------------------------------------------

// The names a language's dictionary has in the folder, the usual one first: Debian names them
// by language and country ("ru_RU", "de_DE"), some by language alone ("fr", "es").
std::vector<std::string> DictionaryNames(const std::string& language) {
    if (language == "en")
        return {"en_US", "en_GB", "en"};
    std::string country = language;
    for (char& ch : country)
        ch = static_cast<char>(ch - 'a' + 'A');
    return {language + "_" + country, language};
}

std::unique_ptr<CDictionary> LoadDictionary(const std::string& language) {
    for (const std::string& name : DictionaryNames(language)) {
        const std::string aff = DictionaryFilePath(name + ".aff");
        const std::string dic = DictionaryFilePath(name + ".dic");
        if (aff.empty() || dic.empty())
            return nullptr;
        if (auto dictionary = CDictionary::Open(aff, dic))
            return dictionary;
    }
    return nullptr;
}

// One language's dictionary: loaded at most once, by the first thread that needs it, while
// threads that need other languages go on.
struct SDictionarySlot {
    std::once_flag loaded;
    std::unique_ptr<CDictionary> dictionary;
};

// The process's dictionaries, null for a language that has none. A dictionary is large (the
// Russian one takes tens of megabytes), so all threads share one of each, behind its mutex.
const CDictionary* Dictionary(const std::string& language) {
    if (!IsLanguageCode(language))
        return nullptr;
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<SDictionarySlot>> slots;
    SDictionarySlot* slot;
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto& entry = slots[language];
        if (!entry)
            entry = std::make_unique<SDictionarySlot>();
        slot = entry.get();
    }
    std::call_once(slot->loaded, [&] { slot->dictionary = LoadDictionary(language); });
    return slot->dictionary.get();
}

} // namespace

bool HasStemmer(const std::string& language) {
    CStemmerHandle stemmer = Stemmers().Take(language);
    const bool has = stemmer != nullptr;
    Stemmers().GiveBack(language, std::move(stemmer));
    return has;
}

bool HasDictionary(const std::string& language) {
    return Dictionary(language) != nullptr;
}

bool DictionaryInstalled(const std::string& language) {
    if (!IsLanguageCode(language))
        return false;
    std::error_code error;
    for (const std::string& name : DictionaryNames(language)) {
        const std::string aff = DictionaryFilePath(name + ".aff");
        const std::string dic = DictionaryFilePath(name + ".dic");
        if (!aff.empty() && !dic.empty() && std::filesystem::exists(aff, error) &&
            std::filesystem::exists(dic, error))
            return true;
    }
    return false;
}

SStems WordStems(const std::string& language, const std::string& word) {
    SStems stems;
    stems.snowball = SnowballStem(language, word);
    if (const CDictionary* dictionary = Dictionary(language))
        stems.dictionary = dictionary->Stems(word);
    return stems;
}

} // namespace tarvelo
