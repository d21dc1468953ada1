// What an export says of its language besides its keywords: the database in a Semrush export's
// file name, the locations on a Google Keyword Planner export's title line.
//
// Semrush's databases are two-letter codes, "us" (google.com), "uk" (google.co.uk), "ca", "au",
// "de", "fr", "es", "it", "br", "ru" and more, with "mobile-" before the code for its mobile
// database and "-ext" after it for an extended one. Keyword Planner's export opens with the
// title "Keyword Stats <date> at <time>", then a line with its locations ("All locations"),
// then the header row.
#include "service/src/text/LanguageGuess.h"

#include "service/src/text/Text.h"

#include <cctype>
#include <cstring>

namespace tarvelo {
namespace {

struct SCodeLanguage {
    const char* code;
    const char* language;
};

// Databases whose country speaks (nearly) one language. Countries of two or more (ca, ch, be,
// in) are left out: their database says nothing of a keyword's language.
const SCodeLanguage kDatabases[] = {
    {"us", "en"}, {"uk", "en"}, {"au", "en"}, {"nz", "en"}, {"ie", "en"}, {"de", "de"},
    {"at", "de"}, {"fr", "fr"}, {"es", "es"}, {"mx", "es"}, {"ar", "es"}, {"co", "es"},
    {"cl", "es"}, {"pe", "es"}, {"it", "it"}, {"br", "pt"}, {"pt", "pt"}, {"nl", "nl"},
    {"se", "sv"}, {"dk", "da"}, {"no", "no"}, {"fi", "fi"}, {"tr", "tr"}, {"ro", "ro"},
    {"hu", "hu"}, {"id", "id"}, {"ru", "ru"}};

// Locations and language names, lower case, as Keyword Planner's English interface writes them.
const SCodeLanguage kPlaces[] = {
    {"united states", "en"}, {"united kingdom", "en"}, {"australia", "en"},  {"new zealand", "en"},
    {"ireland", "en"},       {"english", "en"},        {"germany", "de"},    {"austria", "de"},
    {"german", "de"},        {"france", "fr"},         {"french", "fr"},     {"spain", "es"},
    {"mexico", "es"},        {"argentina", "es"},      {"colombia", "es"},   {"chile", "es"},
    {"peru", "es"},          {"spanish", "es"},        {"italy", "it"},      {"italian", "it"},
    {"brazil", "pt"},        {"portugal", "pt"},       {"portuguese", "pt"}, {"netherlands", "nl"},
    {"dutch", "nl"},         {"sweden", "sv"},         {"swedish", "sv"},    {"denmark", "da"},
    {"danish", "da"},        {"norway", "no"},         {"norwegian", "no"},  {"finland", "fi"},
    {"finnish", "fi"},       {"turkey", "tr"},         {"türkiye", "tr"},    {"turkish", "tr"},
    {"romania", "ro"},       {"romanian", "ro"},       {"hungary", "hu"},    {"hungarian", "hu"},
    {"indonesia", "id"},     {"indonesian", "id"},     {"russia", "ru"},     {"russian", "ru"},
    // As the other interfaces name them.
    {"россия", "ru"},        {"германия", "de"},       {"австрия", "de"},    {"франция", "fr"},
    {"испания", "es"},       {"италия", "it"},         {"бразилия", "pt"},   {"турция", "tr"},
    {"deutschland", "de"},   {"österreich", "de"},     {"frankreich", "fr"}, {"spanien", "es"},
    {"italien", "it"},       {"brasilien", "pt"},      {"russland", "ru"},   {"allemagne", "de"},
    {"autriche", "de"},      {"espagne", "es"},        {"italie", "it"},     {"brésil", "pt"},
    {"russie", "ru"},        {"alemania", "de"},       {"francia", "fr"},    {"españa", "es"},
    {"méxico", "es"},        {"brasil", "pt"},         {"rusia", "ru"},      {"alemanha", "de"},
    {"frança", "fr"},        {"espanha", "es"},        {"itália", "it"},     {"rússia", "ru"},
    {"germania", "de"},      {"spagna", "es"},         {"italia", "it"},     {"niemcy", "de"},
    {"francja", "fr"},       {"hiszpania", "es"},      {"włochy", "it"},     {"rosja", "ru"},
    {"almanya", "de"},       {"fransa", "fr"},         {"ispanya", "es"},    {"italya", "it"},
    {"rusya", "ru"},         {"brezilya", "pt"}};

template <std::size_t N>
const char* Lookup(const SCodeLanguage (&table)[N], const std::string& key) {
    for (const SCodeLanguage& row : table)
        if (key == row.code)
            return row.language;
    return nullptr;
}

std::string Lower(std::string text) {
    for (char& ch : text)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
}

std::string Trimmed(const std::string& text, const char* junk) {
    const std::size_t begin = text.find_first_not_of(junk);
    if (begin == std::string::npos)
        return "";
    return text.substr(begin, text.find_last_not_of(junk) - begin + 1);
}

std::vector<std::string> Split(const std::string& text, const char* separators) {
    std::vector<std::string> parts;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t end = text.find_first_of(separators, begin);
        parts.push_back(text.substr(begin, end - begin));
        if (end == std::string::npos)
            return parts;
        begin = end + 1;
    }
}

bool IsDate(const std::string& text) { // 2024-01-02
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    for (std::size_t at = 0; at < text.size(); ++at)
        if (at != 4 && at != 7 && !std::isdigit(static_cast<unsigned char>(text[at])))
            return false;
    return true;
}

// "keyword_broad-match_us_2024-01-02.csv": the part before the date is the database, as written.
std::string DatabaseOf(const std::string& path) {
    std::string name = Lower(path.substr(path.find_last_of("/\\") + 1));
    name = name.substr(0, name.rfind('.'));
    const std::vector<std::string> parts = Split(name, "_");
    if (parts.size() < 3 || !IsDate(parts.back()))
        return "";
    return parts[parts.size() - 2];
}

// The database's language: "mobile-de" and "de-ext" are "de"'s.
std::string FromFileName(const std::string& path) {
    std::string database = DatabaseOf(path);
    if (database.rfind("mobile-", 0) == 0)
        database = database.substr(std::strlen("mobile-"));
    if (database.size() > 4 && database.compare(database.size() - 4, 4, "-ext") == 0)
        database.resize(database.size() - 4);
    const char* language = Lookup(kDatabases, database);
    return language ? language : "";
}

// Keyword Planner's first line, "Keyword Stats <date> at <time>", in the interface languages.
const char* const kPlannerTitles[] = {
    "Keyword Stats",          "Статистика ключевых слов",      "Keyword-Statistiken",
    "Keyword-Statistik",      "Statistiques des mots clés",    "Statistiques sur les mots clés",
    "Estadísticas de palabras clave", "Estatísticas de palavras-chave",
    "Statistiche delle parole chiave", "Statistiche sulle parole chiave",
    "Statystyki słów kluczowych",     "Anahtar kelime istatistikleri",
    "Anahtar Kelime İstatistikleri",  "キーワードの統計情報",
    "キーワード統計",                 "关键字统计信息",
    "关键字统计数据",                 "關鍵字統計資料"};

bool IsPlannerTitle(const std::string& line) {
    const std::string title = Trimmed(line, " \t\"\xEF\xBB\xBF");
    for (const char* start : kPlannerTitles)
        if (title.rfind(start, 0) == 0)
            return true;
    return false;
}

// A title line naming places or languages, parted by commas or semicolons: their one language,
// or "" when they are of several or one is unknown ("All locations").
std::string FromTitleLine(const std::string& line) {
    std::string language;
    for (const std::string& part : Split(Trimmed(line, " \t\r\n\",;"), ",;")) {
        const char* found = Lookup(kPlaces, KeywordKey(Trimmed(part, " \t\"")));
        if (!found || (!language.empty() && language != found))
            return "";
        language = found;
    }
    return language;
}

} // namespace

std::string LanguageFromExport(const std::string& fileName,
                               const std::vector<std::string>& firstLines) {
    const std::string fromName = FromFileName(fileName);
    if (!fromName.empty())
        return fromName;
    const bool keywordPlanner = !firstLines.empty() && IsPlannerTitle(firstLines[0]);
    if (!keywordPlanner)
        return "";
    // Title lines end at the header row, whose first column is the keyword's.
    for (std::size_t line = 1; line < firstLines.size(); ++line) {
        if (Lower(firstLines[line]).find("keyword") != std::string::npos)
            break;
        const std::string language = FromTitleLine(firstLines[line]);
        if (!language.empty())
            return language;
    }
    return "";
}

SExportSource SourceFromExport(const std::string& fileName,
                               const std::vector<std::string>& titleLines) {
    SExportSource source;
    source.database = DatabaseOf(fileName);
    if (titleLines.empty() || !IsPlannerTitle(titleLines[0]))
        return source;
    for (std::size_t line = 1; line < titleLines.size(); ++line) {
        const std::string text = Trimmed(titleLines[line], " \t\r\n\",;");
        if (!text.empty() && text.find_first_of("0123456789") == std::string::npos) {
            source.location = text;
            break;
        }
    }
    return source;
}

} // namespace tarvelo
