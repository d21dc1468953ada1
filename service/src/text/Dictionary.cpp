/*
 * Finds the stems of a word by converting it to the dictionary's encoding, asking Hunspell, and
 * bringing the answers back as UTF-8 keyword keys. Open builds an object only once both files can
 * be read and the converter knows the encoding, so later lookups can rely on it. Two kinds of
 * mutex are at work: one of the process around making and destroying Hunspell objects, and one of
 * each dictionary around its lookups.
 */
#include "service/src/text/Dictionary.h"

#include "service/src/text/CodePageConvert.h"
#include "service/src/text/Text.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <hunspell/hunspell.hxx>
#include <utf8proc.h>

namespace tarvelo {
namespace {

// Held while a Hunspell object is made or destroyed (Dictionary.h says why).
std::mutex g_lifetimeMutex;

bool Readable(const std::string& path) {
    return std::ifstream(path, std::ios::binary).good();
}

// The word with its first letter in title case ("москва" -> "Москва"); the word itself when
// that letter has none or the word is not UTF-8.
std::string Capitalised(const std::string& word) {
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(word.data());
    utf8proc_int32_t first = 0;
    const utf8proc_ssize_t length =
        utf8proc_iterate(bytes, static_cast<utf8proc_ssize_t>(word.size()), &first);
    // utf8proc_iterate gives a negative length for malformed UTF-8.
    if (length <= 0)
        return word;
    const utf8proc_int32_t title = utf8proc_totitle(first);
    if (title == first)
        return word;
    utf8proc_uint8_t encoded[4];
    // The title-case letter may take a different number of bytes than the original, so the rest of
    // the word is cut at the length read, not at the length written.
    const utf8proc_ssize_t written = utf8proc_encode_char(title, encoded);
    return std::string(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(written)) +
           word.substr(static_cast<std::size_t>(length));
}

} // namespace

std::string ConverterEncoding(const std::string& hunspellName) {
    std::string name = hunspellName;
    for (char& ch : name)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // substr(3) keeps "8859-1" of "ISO8859-1", which then gets "ISO-" in front; below, substr(10)
    // drops "MICROSOFT-" and keeps "CP1251".
    if (name.rfind("ISO8859-", 0) == 0)
        return "ISO-" + name.substr(3);
    if (name.rfind("MICROSOFT-CP", 0) == 0)
        return name.substr(10);
    return name;
}

std::unique_ptr<CDictionary> CDictionary::Open(const std::string& affPath,
                                               const std::string& dicPath) {
    // Checked beforehand because Hunspell's constructor does not report a file it cannot open.
    if (!Readable(affPath) || !Readable(dicPath))
        return nullptr;
    CHunspellHandle hunspell;
    {
        // The lock must end with this block: if the encoding is refused below, the handle's
        // deleter takes the same mutex, and a std::mutex locked twice by one thread would
        // deadlock.
        std::lock_guard<std::mutex> lock(g_lifetimeMutex);
        hunspell.reset(new Hunspell(affPath.c_str(), dicPath.c_str()));
    }
    std::string encoding = ConverterEncoding(hunspell->get_dict_encoding());
    if (encoding.empty() || !codepage::Known(encoding))
        return nullptr;
    // Written with new because std::make_unique cannot reach the private constructor.
    return std::unique_ptr<CDictionary>(new CDictionary(std::move(hunspell), std::move(encoding)));
}

void CDictionary::SHunspellDelete::operator()(Hunspell* hunspell) const {
    std::lock_guard<std::mutex> lock(g_lifetimeMutex);
    delete hunspell;
}

CDictionary::CDictionary(CHunspellHandle hunspell, std::string encoding)
    : m_hunspell(std::move(hunspell)), m_strEncoding(std::move(encoding)) {}

CDictionary::~CDictionary() = default;

std::vector<std::string> CDictionary::RawStems(const std::string& utf8) const {
    std::string encoded;
    if (!codepage::FromUtf8(m_strEncoding, utf8, encoded))
        return {};
    return m_hunspell->stem(encoded);
}

std::vector<std::string> CDictionary::Stems(const std::string& word) const {
    if (word.empty() || word.size() > kMaxDictionaryWordBytes)
        return {};
    std::vector<std::string> raw;
    {
        // Held over both attempts, as each calls into the Hunspell object. The conversion of the
        // stems afterwards works on copies and needs no lock.
        std::lock_guard<std::mutex> lock(m_mutex);
        raw = RawStems(word);
        // The capitalised form is tried only when the word as written gave nothing, and not when
        // capitalising leaves it unchanged, which would repeat the same lookup.
        if (raw.empty()) {
            const std::string capitalised = Capitalised(word);
            if (capitalised != word)
                raw = RawStems(capitalised);
        }
    }
    std::vector<std::string> stems;
    for (const std::string& stem : raw) {
        std::string utf8;
        if (!codepage::ToUtf8(m_strEncoding, stem, utf8) || !IsValidUtf8(utf8))
            continue;
        // The key is made before the search for duplicates, because stems that differ only in case
        // can end up as the same key. A stem whose key is empty is dropped.
        utf8 = KeywordKey(utf8);
        if (!utf8.empty() && std::find(stems.begin(), stems.end(), utf8) == stems.end())
            stems.push_back(std::move(utf8));
    }
    return stems;
}

} // namespace tarvelo
