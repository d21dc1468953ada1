// The stems of words: Snowball's and the Hunspell dictionaries' (natively Debian's in
// /usr/share/hunspell; under Wine the copies in the folder `dictionaries` beside this program,
// where the release puts them beside tarvelo-suggest.exe), and dictionaries of other encodings
// made here.
#include "service/src/text/Dictionary.h"
#include "service/src/text/Stemmer.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace tarvelo;
namespace fs = std::filesystem;

namespace {

struct SWordCase {
    const char* language;
    const char* word;
    const char* snowball;
    std::vector<std::string> dictionary;
};

// What the libraries give, checked by hand against them.
const std::vector<SWordCase> kWords = {
    // The dictionary joins the forms Snowball splits: its "дива" is also "diva"'s stem.
    {"ru", "диван", "дива", {"диван"}},
    {"ru", "диваны", "дива", {"диван"}},
    {"ru", "диванов", "диван", {"диван"}},
    {"ru", "диваном", "диван", {"диван"}},
    // Known only capitalised: looked up so too, the stem given in lower case.
    {"ru", "москва", "москв", {"москва"}},
    // Accents (here "ё") as written: the dictionary keeps them, Snowball does not.
    {"ru", "ёжики", "ежик", {"ёжик"}},
    {"ru", "xyzzy", "xyzzy", {}},
    // A plural the dictionary knows as a word of its own and as a form of "haus".
    {"de", "häuser", "haus", {"häuser", "haus"}},
    {"de", "schuhe", "schuh", {"schuh"}},
    {"de", "schuh", "schuh", {"schuh"}},
    // A German noun, in the dictionary only capitalised.
    {"de", "straße", "strass", {"straße"}},
    {"fr", "chaussures", "chaussur", {"chaussure"}},
    {"fr", "chevaux", "cheval", {"cheval"}},
    {"es", "zapatos", "zapat", {"zapato"}},
    {"es", "canciones", "cancion", {"canción"}},
    {"en", "shoes", "shoe", {"shoe"}},
    {"en", "paris", "pari", {"paris"}},
    {"en", "qwzxv", "qwzxv", {}},
    // Not a language: neither stemmer nor dictionary.
    {"zz", "shoes", "", {}},
    {"russian", "диваны", "", {}},
};

std::string Describe(const SWordCase& c) {
    return std::string(c.language) + " \"" + c.word + "\"";
}

// A folder of dictionary files written by the test, removed at its end.
class CDictionaryFolder {
public:
    CDictionaryFolder() {
        std::random_device random;
        m_path = fs::temp_directory_path() /
                 ("tarvelo-stemmer-test-" + std::to_string(random()) + std::to_string(random()));
        fs::create_directories(m_path);
    }
    ~CDictionaryFolder() {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    // Writes NAME.aff and NAME.dic; returns the folder's path as the dictionary takes it.
    std::string Write(const std::string& name, const std::string& aff, const std::string& dic) {
        std::ofstream(m_path / (name + ".aff"), std::ios::binary) << aff;
        std::ofstream(m_path / (name + ".dic"), std::ios::binary) << dic;
        return Path(name);
    }
    std::string Path(const std::string& name) const { return (m_path / name).string(); }
    std::string Folder() const { return m_path.string(); }

private:
    fs::path m_path;
};

void SetDictionaryFolder(const std::string& folder) {
#ifdef _WIN32
    _putenv_s("TARVELO_DICTIONARIES", folder.c_str()); // "" removes it
#else
    if (folder.empty())
        unsetenv("TARVELO_DICTIONARIES");
    else
        setenv("TARVELO_DICTIONARIES", folder.c_str(), 1);
#endif
}

} // namespace

// First in this file, so that the dictionaries are loaded here: eight threads start together,
// each stemming every word of the table again and again, in its own order. The first uses of a
// language race to load its dictionary; later ones share it.
TEST(Stemmer, EightThreadsAtOnceGiveWhatOneGives) {
    constexpr int kThreads = 8, kRounds = 40;
    std::atomic<bool> go{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            while (!go.load())
                std::this_thread::yield();
            for (int round = 0; round < kRounds; ++round)
                for (std::size_t i = 0; i < kWords.size(); ++i) {
                    const SWordCase& c =
                        kWords[(i + static_cast<std::size_t>(t) * 3) % kWords.size()];
                    const SStems stems = WordStems(c.language, c.word);
                    if (stems.snowball != c.snowball || stems.dictionary != c.dictionary)
                        ++wrong;
                }
        });
    go = true;
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(Stemmer, WordsOfFiveLanguages) {
    for (const SWordCase& c : kWords) {
        const SStems stems = WordStems(c.language, c.word);
        EXPECT_EQ(stems.snowball, c.snowball) << Describe(c);
        EXPECT_EQ(stems.dictionary, c.dictionary) << Describe(c);
    }
}

// Every algorithm of libstemmer 2.2, by its ISO 639-1 code; not by the algorithm's own name or
// a three-letter code, which libstemmer itself would take.
TEST(Stemmer, LanguagesAreTwoLetterCodes) {
    for (const char* language :
         {"ar", "hy", "eu", "ca", "da", "nl", "en", "fi", "fr", "de", "el", "hi", "hu", "id",
          "ga", "it", "lt", "ne", "no", "pt", "ro", "ru", "sr", "es", "sv", "ta", "tr", "yi"})
        EXPECT_TRUE(HasStemmer(language)) << language;
    for (const char* other : {"", "zz", "RU", "russian", "rus", "porter", "english", "e"})
        EXPECT_FALSE(HasStemmer(other)) << other;
}

TEST(Stemmer, TheFiveDictionariesAreFound) {
    for (const char* language : {"ru", "de", "fr", "es", "en"})
        EXPECT_TRUE(HasDictionary(language)) << language;
    for (const char* other : {"", "zz", "russian", "ru_RU", "../ru"})
        EXPECT_FALSE(HasDictionary(other)) << other;
}

// TARVELO_DICTIONARIES names the folder in place of the usual one, for languages loaded while
// it is set: a language with a dictionary there, and one with a stemmer and no dictionary.
TEST(Stemmer, TheEnvironmentNamesAnotherFolder) {
    CDictionaryFolder folder;
    folder.Write("it_IT", "SET UTF-8\nSFX N Y 1\nSFX N o i .\n", "1\nlibro/N\n");
    SetDictionaryFolder(folder.Folder());
    const bool italian = HasDictionary("it"), portuguese = HasDictionary("pt");
    const SStems stems = WordStems("it", "libri");
    SetDictionaryFolder("");
    EXPECT_TRUE(italian);
    EXPECT_FALSE(portuguese);
    EXPECT_TRUE(HasStemmer("pt"));
    EXPECT_EQ(stems.snowball, "libr");
    EXPECT_EQ(stems.dictionary, std::vector<std::string>{"libro"});
}

// Hunspell takes and gives the dictionary's own encoding; the dictionary class, UTF-8.
TEST(Stemmer, DictionariesOfOtherEncodings) {
    CDictionaryFolder folder;
    const struct {
        const char* name;
        std::string aff, dic;
        const char* encoding;
        const char* word;
        std::vector<std::string> stems;
    } cases[] = {
        // "türn" -> "tür", in ISO-8859-1.
        {"latin1",
         "SET ISO8859-1\nSFX N Y 1\nSFX N 0 n .\n",
         "2\nt\xFCr/N\n\xC4pfel\n",
         "ISO-8859-1",
         "türn",
         {"tür"}},
        // Capitalised only in the dictionary: "Äpfel", in ISO-8859-1, given in lower case.
        {"latin1", "", "", "ISO-8859-1", "äpfel", {"äpfel"}},
        // "столы" -> "стол", in KOI8-R.
        {"koi8",
         "SET KOI8-R\nSFX N Y 1\nSFX N 0 \xD9 .\n",
         "1\n\xD3\xD4\xCF\xCC/N\n",
         "KOI8-R",
         "столы",
         {"стол"}},
        // Three stems of "столы" in windows-1251: "стол", one with a byte (0x98) the code page
        // leaves undefined, which is dropped, and "СТОЛ", which is "стол" again once lower case.
        {"cp1251",
         "SET microsoft-cp1251\n",
         "3\n\xF1\xF2\xEE\xEB\xFB st:\xF1\xF2\xEE\xEB\n\xF1\xF2\xEE\xEB\xFB st:x\x98\n"
         "\xF1\xF2\xEE\xEB\xFB st:\xD1\xD2\xCE\xCB\n",
         "CP1251",
         "столы",
         {"стол"}},
        // A word the encoding cannot write is not looked up.
        {"koi8", "", "", "KOI8-R", "türn", {}},
    };
    for (const auto& c : cases) {
        const std::string base =
            c.aff.empty() ? folder.Path(c.name) : folder.Write(c.name, c.aff, c.dic);
        const auto dictionary = CDictionary::Open(base + ".aff", base + ".dic");
        ASSERT_TRUE(dictionary) << c.name;
        EXPECT_EQ(dictionary->Encoding(), c.encoding) << c.name;
        EXPECT_EQ(dictionary->Stems(c.word), c.stems) << c.name << " " << c.word;
    }
}

TEST(Stemmer, DictionariesThatCannotBeOpened) {
    CDictionaryFolder folder;
    const std::string unknown = folder.Write("unknown", "SET X-NO-SUCH-ENCODING\n", "1\nword\n");
    EXPECT_FALSE(CDictionary::Open(unknown + ".aff", unknown + ".dic"));
    const std::string known = folder.Write("known", "SET UTF-8\n", "1\nword\n");
    EXPECT_FALSE(CDictionary::Open(known + ".aff", folder.Path("missing.dic")));
    EXPECT_FALSE(CDictionary::Open(folder.Path("missing.aff"), known + ".dic"));
    EXPECT_TRUE(CDictionary::Open(known + ".aff", known + ".dic"));
}

// Hunspell itself finds words of 101 bytes and more; they are not looked up.
TEST(Stemmer, WordsLongerThan100BytesAreNotLookedUp) {
    CDictionaryFolder folder;
    std::string longest;
    while (longest.size() < kMaxDictionaryWordBytes)
        longest += "ж";
    const std::string tooLong = longest + "a";
    const std::string base =
        folder.Write("long", "SET UTF-8\n", "2\n" + longest + "\n" + tooLong + "\n");
    const auto dictionary = CDictionary::Open(base + ".aff", base + ".dic");
    ASSERT_TRUE(dictionary);
    EXPECT_EQ(dictionary->Stems(longest), std::vector<std::string>{longest});
    EXPECT_EQ(dictionary->Stems(tooLong), std::vector<std::string>{});
    EXPECT_EQ(dictionary->Stems(""), std::vector<std::string>{});
}

TEST(Stemmer, EncodingNamesOfHunspell) {
    const struct {
        const char *hunspell, *converter;
    } cases[] = {
        {"UTF-8", "UTF-8"},
        {"utf-8", "UTF-8"},
        {"ISO8859-1", "ISO-8859-1"},
        {"ISO8859-15", "ISO-8859-15"},
        {"KOI8-R", "KOI8-R"},
        {"microsoft-cp1251", "CP1251"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConverterEncoding(c.hunspell), c.converter) << c.hunspell;
}
