// The column names of keyword exports, one row per column kind, tool and interface language.
//
// Where the names come from: the English ones are those the tools' exports write (Google Ads
// Keyword Planner's "Keyword Stats" download, Search Console's Performance export, Semrush's
// and Ahrefs' keyword exports), as their help pages describe the columns. The other languages'
// are those tools' interface translations as their localized interfaces and help pages show
// them (Google's help centre in each language for Keyword Planner and Search Console; Semrush's
// and Ahrefs' localized interfaces), with the spellings seen in exports where one language
// writes a column in more than one way. A tool that keeps an English name in a language (CPC,
// CTR, KD) needs no row of its own there. Names are matched in HeaderName's form, so the table
// may write them in any case and with full-width brackets or ASCII ones alike.

#include "service/src/export/HeaderNames.h"

#include "service/src/export/Cells.h"
#include "service/src/text/Text.h"
#include "service/src/text/Unicode.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <unordered_map>

namespace tarvelo {
namespace {

// One row of the name table. The place of a row matters as much as its content: Names() numbers
// the names from top to bottom, and MatchHeader takes the count column with the lowest number.
// Moving a row whose kind may be the count can therefore change which column is read. For the
// other kinds the place decides only which row keeps a name that appears twice.
struct SNameRow {
    EColumn kind;
    // ETool::Any marks a name that does not tell who wrote the file; FormatName asks only for
    // specific tools. Putting a tool on a widely used name would make each file with that column
    // count as that tool's export.
    ETool tool;
    // Read by EnglishKeywordNames alone. The lookup ignores it, since the names of all languages
    // share one map, so a header that mixes languages still matches.
    const char* language; // ISO 639-1
    // A bar separates names and cannot be part of one. A list split over several string literals
    // needs the bar at the seam, or the two names there join into one. A bar at the end of the
    // list would add an empty name, and blank header cells would then match the row.
    const char* names;    // "|" between names
};

using K = EColumn;
using T = ETool;

// Of the columns that may hold the count, the one named by the earliest row wins: the English
// names keep the order in which the reading has always preferred them ("SV" last), and each
// language's come after the English names of their kind.
const SNameRow kNames[] = {
    // The keyword.
    {K::Keyword, T::Any, "en", "keyword|keywords|keyword (by relevance)"},
    {K::Query, T::Any, "en", "query|queries"},
    {K::Query, T::SearchConsole, "en", "top queries"},
    {K::Keyword, T::Any, "en",
     "search term|search terms|search query|term|phrase|keyphrase|key phrase"},
    {K::Keyword, T::Any, "ru",
     "ключевое слово|ключевые слова|ключевое слово (по релевантности)|ключевая фраза|фраза"},
    {K::Query, T::Any, "ru", "запрос|запросы|поисковый запрос"},
    {K::Query, T::SearchConsole, "ru", "популярные запросы"},
    {K::Keyword, T::Any, "de", "keyword (nach relevanz)|suchbegriff|schlüsselwort|schlüsselwörter"},
    {K::Query, T::Any, "de", "suchanfrage|suchanfragen"},
    {K::Query, T::SearchConsole, "de", "häufigste suchanfragen|top-suchanfragen"},
    {K::Keyword, T::Any, "fr",
     "mot clé|mot-clé|mots clés|mots-clés|mot clé (par pertinence)|expression"},
    {K::Query, T::Any, "fr", "requête|requêtes"},
    {K::Query, T::SearchConsole, "fr", "requêtes les plus fréquentes|principales requêtes"},
    {K::Keyword, T::Any, "es",
     "palabra clave|palabras clave|palabra clave (por relevancia)|término de búsqueda"},
    {K::Query, T::Any, "es", "consulta|consultas"},
    {K::Query, T::SearchConsole, "es", "consultas principales|principales consultas"},
    {K::Keyword, T::Any, "pt",
     "palavra-chave|palavras-chave|palavra-chave (por relevância)|termo de pesquisa"},
    {K::Query, T::Any, "pt", "consulta|consultas"},
    {K::Query, T::SearchConsole, "pt", "principais consultas|consultas principais"},
    {K::Keyword, T::Any, "it",
     "parola chiave|parole chiave|parola chiave (per pertinenza)|termine di ricerca"},
    {K::Query, T::Any, "it", "query di ricerca"},
    {K::Query, T::SearchConsole, "it", "query principali|query più frequenti"},
    {K::Keyword, T::Any, "pl",
     "słowo kluczowe|słowa kluczowe|słowo kluczowe (według trafności)|fraza"},
    {K::Query, T::Any, "pl", "zapytanie|zapytania"},
    {K::Query, T::SearchConsole, "pl", "najczęstsze zapytania|popularne zapytania"},
    {K::Keyword, T::Any, "tr",
     "anahtar kelime|anahtar kelimeler|anahtar kelime (alaka düzeyine göre)"},
    {K::Query, T::Any, "tr", "sorgu|sorgular"},
    {K::Query, T::SearchConsole, "tr", "en çok yapılan sorgular|en popüler sorgular"},
    {K::Keyword, T::Any, "ja", "キーワード|キーワード (関連性順)"},
    {K::Query, T::Any, "ja", "クエリ|検索クエリ"},
    {K::Query, T::SearchConsole, "ja", "上位のクエリ"},
    {K::Keyword, T::Any, "zh", "关键字|关键词|關鍵字|關鍵詞|关键字 (按相关性)"},
    {K::Query, T::Any, "zh", "查询|搜索查询|查詢"},
    {K::Query, T::SearchConsole, "zh", "热门查询|熱門查詢|主要查询"},

    // The count: the average monthly searches first.
    {K::Volume, T::KeywordPlanner, "en", "avg. monthly searches|avg monthly searches"},
    {K::Volume, T::Any, "en",
     "average monthly searches|search volume|volume|monthly searches|searches"},
    {K::Volume, T::KeywordPlanner, "ru",
     "среднее число запросов в месяц|среднее количество запросов в месяц|"
     "ср. число запросов в месяц"},
    {K::Volume, T::Any, "ru", "объем|объём|частота|частотность|количество запросов"},
    {K::Volume, T::KeywordPlanner, "de",
     "durchschnittl. monatliche suchanfragen|durchschnittliche monatliche suchanfragen|"
     "durchschn. monatliche suchanfragen"},
    {K::Volume, T::Any, "de", "suchvolumen|volumen"},
    {K::Volume, T::KeywordPlanner, "fr",
     "nombre moyen de recherches mensuelles|moy. des recherches mensuelles|"
     "recherches mensuelles moy."},
    {K::Volume, T::Any, "fr", "volume de recherche|volume de recherches"},
    {K::Volume, T::KeywordPlanner, "es",
     "promedio de búsquedas mensuales|búsquedas mensuales promedio|prom. de búsquedas mensuales"},
    {K::Volume, T::Any, "es", "volumen de búsqueda|volumen de búsquedas|volumen"},
    {K::Volume, T::KeywordPlanner, "pt",
     "média de pesquisas mensais|pesquisas mensais em média|méd. de pesquisas mensais"},
    {K::Volume, T::Any, "pt", "volume de pesquisa|volume de busca"},
    {K::Volume, T::KeywordPlanner, "it",
     "media delle ricerche mensili|ricerche mensili medie|media ricerche mensili"},
    {K::Volume, T::Any, "it", "volume di ricerca"},
    {K::Volume, T::KeywordPlanner, "pl",
     "średnia liczba wyszukiwań w miesiącu|średnia miesięczna liczba wyszukiwań|"
     "śr. miesięczna liczba wyszukiwań"},
    {K::Volume, T::Any, "pl", "wolumen|liczba wyszukiwań|wolumen wyszukiwań"},
    {K::Volume, T::KeywordPlanner, "tr",
     "ort. aylık aramalar|ortalama aylık aramalar|aylık ortalama arama sayısı"},
    {K::Volume, T::Any, "tr", "hacim|arama hacmi"},
    {K::Volume, T::KeywordPlanner, "ja", "月間平均検索ボリューム|月間平均検索数"},
    {K::Volume, T::Any, "ja", "ボリューム|検索ボリューム"},
    {K::Volume, T::KeywordPlanner, "zh", "平均每月搜索量|月均搜索量|平均每月搜尋量"},
    {K::Volume, T::Any, "zh", "搜索量|搜尋量"},

    {K::Impressions, T::Any, "en", "impressions"},
    {K::Impressions, T::Any, "ru", "показы"},
    {K::Impressions, T::Any, "de", "impressionen"},
    {K::Impressions, T::Any, "es", "impresiones"},
    {K::Impressions, T::Any, "pt", "impressões"},
    {K::Impressions, T::Any, "it", "impressioni"},
    {K::Impressions, T::Any, "pl", "wyświetlenia"},
    {K::Impressions, T::Any, "tr", "gösterimler|gösterim"},
    {K::Impressions, T::Any, "ja", "表示回数"},
    {K::Impressions, T::Any, "zh", "展示次数|曝光次数|展示次數|曝光次數"},

    {K::Count, T::Any, "en", "count|frequency|freq"},

    {K::Clicks, T::Any, "en", "clicks"},
    {K::Clicks, T::Any, "ru", "клики"},
    {K::Clicks, T::Any, "de", "klicks"},
    {K::Clicks, T::Any, "fr", "clics"},
    {K::Clicks, T::Any, "es", "clics"},
    {K::Clicks, T::Any, "pt", "cliques"},
    {K::Clicks, T::Any, "it", "clic"},
    {K::Clicks, T::Any, "pl", "kliknięcia"},
    {K::Clicks, T::Any, "tr", "tıklamalar|tıklama"},
    {K::Clicks, T::Any, "ja", "クリック数"},
    {K::Clicks, T::Any, "zh", "点击次数|點擊次數"},
    {K::Volume, T::Any, "en", "sv"},

    // Search Console's rates and positions.
    {K::Ctr, T::Any, "en", "ctr"},
    {K::Ctr, T::Any, "ru", "ctr (%)"},
    {K::Ctr, T::Any, "tr", "to"},
    {K::Ctr, T::Any, "ja", "クリック率"},
    {K::Ctr, T::Any, "zh", "点击率|點閱率"},
    {K::Position, T::Any, "en", "position|average position|avg. position"},
    {K::Position, T::Any, "ru", "позиция|средняя позиция"},
    {K::Position, T::Any, "de", "durchschnittliche position"},
    {K::Position, T::Any, "fr", "position moyenne"},
    {K::Position, T::Any, "es", "posición|posición media"},
    {K::Position, T::Any, "pt", "posição|posição média"},
    {K::Position, T::Any, "it", "posizione|posizione media"},
    {K::Position, T::Any, "pl", "pozycja|średnia pozycja"},
    {K::Position, T::Any, "tr", "konum|ortalama konum"},
    {K::Position, T::Any, "ja", "掲載順位|平均掲載順位"},
    {K::Position, T::Any, "zh", "排名|平均排名"},

    // Bids and costs. Keyword Planner's two bids make one CPC: their mean.
    {K::Cpc, T::Any, "en", "cpc|avg. cpc|average cpc|cost per click"},
    {K::Cpc, T::Any, "ru", "цена за клик|стоимость клика"},
    {K::Cpc, T::Any, "ja", "クリック単価"},
    {K::Cpc, T::Any, "zh", "每次点击费用|每次點擊費用"},
    {K::CpcLow, T::KeywordPlanner, "en", "top of page bid (low range)"},
    {K::CpcHigh, T::KeywordPlanner, "en", "top of page bid (high range)"},
    {K::CpcLow, T::KeywordPlanner, "ru",
     "ставка для показа вверху страницы (минимальная)|"
     "ставка для показа вверху страницы (нижний диапазон)"},
    {K::CpcHigh, T::KeywordPlanner, "ru",
     "ставка для показа вверху страницы (максимальная)|"
     "ставка для показа вверху страницы (верхний диапазон)"},
    {K::CpcLow, T::KeywordPlanner, "de",
     "gebot für oben auf der seite (niedriger bereich)|gebot für obere position (unterer bereich)"},
    {K::CpcHigh, T::KeywordPlanner, "de",
     "gebot für oben auf der seite (hoher bereich)|gebot für obere position (oberer bereich)"},
    {K::CpcLow, T::KeywordPlanner, "fr",
     "enchère en haut de page (fourchette basse)|enchère en haut de page (min.)"},
    {K::CpcHigh, T::KeywordPlanner, "fr",
     "enchère en haut de page (fourchette haute)|enchère en haut de page (max.)"},
    {K::CpcLow, T::KeywordPlanner, "es",
     "puja por la parte superior de la página (intervalo bajo)|"
     "puja por la parte superior de la página (rango bajo)"},
    {K::CpcHigh, T::KeywordPlanner, "es",
     "puja por la parte superior de la página (intervalo alto)|"
     "puja por la parte superior de la página (rango alto)"},
    {K::CpcLow, T::KeywordPlanner, "pt",
     "lance para o topo da página (intervalo inferior)|lance de topo de página (faixa baixa)"},
    {K::CpcHigh, T::KeywordPlanner, "pt",
     "lance para o topo da página (intervalo superior)|lance de topo de página (faixa alta)"},
    {K::CpcLow, T::KeywordPlanner, "it",
     "offerta per la parte superiore della pagina (intervallo inferiore)"},
    {K::CpcHigh, T::KeywordPlanner, "it",
     "offerta per la parte superiore della pagina (intervallo superiore)"},
    {K::CpcLow, T::KeywordPlanner, "pl",
     "stawka za wyświetlenie u góry strony (dolny zakres)|stawka u góry strony (dolny zakres)"},
    {K::CpcHigh, T::KeywordPlanner, "pl",
     "stawka za wyświetlenie u góry strony (górny zakres)|stawka u góry strony (górny zakres)"},
    {K::CpcLow, T::KeywordPlanner, "tr",
     "sayfanın üst kısmı teklifi (düşük aralık)|sayfa başı teklifi (düşük aralık)"},
    {K::CpcHigh, T::KeywordPlanner, "tr",
     "sayfanın üst kısmı teklifi (yüksek aralık)|sayfa başı teklifi (yüksek aralık)"},
    {K::CpcLow, T::KeywordPlanner, "ja",
     "ページ上部に掲載された広告の入札単価 (低額帯)|ページ上部の入札単価 (低額帯)"},
    {K::CpcHigh, T::KeywordPlanner, "ja",
     "ページ上部に掲載された広告の入札単価 (高額帯)|ページ上部の入札単価 (高額帯)"},
    {K::CpcLow, T::KeywordPlanner, "zh", "页首出价 (低位区间)|頁首出價 (低位範圍)"},
    {K::CpcHigh, T::KeywordPlanner, "zh", "页首出价 (高位区间)|頁首出價 (高位範圍)"},
    {K::Currency, T::Any, "en", "currency"},
    {K::Currency, T::Any, "ru", "валюта"},
    {K::Currency, T::Any, "de", "währung"},
    {K::Currency, T::Any, "fr", "devise"},
    {K::Currency, T::Any, "es", "moneda|divisa"},
    {K::Currency, T::Any, "pt", "moeda"},
    {K::Currency, T::Any, "it", "valuta"},
    {K::Currency, T::Any, "pl", "waluta"},
    {K::Currency, T::Any, "tr", "para birimi"},
    {K::Currency, T::Any, "ja", "通貨"},
    {K::Currency, T::Any, "zh", "货币|幣別|币种"},

    // Competition: Keyword Planner's level and index, Semrush's 0-1 value.
    {K::Competition, T::Any, "en", "competition|competition level"},
    {K::CompetitionIndex, T::KeywordPlanner, "en", "competition (indexed value)"},
    {K::Competition, T::Any, "ru", "конкуренция|уровень конкуренции"},
    {K::CompetitionIndex, T::KeywordPlanner, "ru",
     "конкуренция (индексированное значение)|конкуренция (индекс)"},
    {K::Competition, T::Any, "de", "wettbewerb|konkurrenz"},
    {K::CompetitionIndex, T::KeywordPlanner, "de", "wettbewerb (indexierter wert)"},
    {K::Competition, T::Any, "fr", "concurrence"},
    {K::CompetitionIndex, T::KeywordPlanner, "fr", "concurrence (valeur indexée)"},
    {K::Competition, T::Any, "es", "competencia"},
    {K::CompetitionIndex, T::KeywordPlanner, "es", "competencia (valor indexado)"},
    {K::Competition, T::Any, "pt", "concorrência"},
    {K::CompetitionIndex, T::KeywordPlanner, "pt", "concorrência (valor indexado)"},
    {K::Competition, T::Any, "it", "concorrenza"},
    {K::CompetitionIndex, T::KeywordPlanner, "it", "concorrenza (valore indicizzato)"},
    {K::Competition, T::Any, "pl", "konkurencja"},
    {K::CompetitionIndex, T::KeywordPlanner, "pl", "konkurencja (wartość indeksowana)"},
    {K::Competition, T::Any, "tr", "rekabet"},
    {K::CompetitionIndex, T::KeywordPlanner, "tr", "rekabet (endekslenmiş değer)"},
    {K::Competition, T::Any, "ja", "競合性"},
    {K::CompetitionIndex, T::KeywordPlanner, "ja", "競合性 (インデックス値)"},
    {K::Competition, T::Any, "zh", "竞争|競爭程度|竞争程度"},
    {K::CompetitionIndex, T::KeywordPlanner, "zh", "竞争 (编入索引的值)|竞争指数|競爭 (索引值)"},

    // Keyword difficulty: Semrush's long name, Ahrefs' KD.
    {K::Difficulty, T::Semrush, "en", "keyword difficulty"},
    {K::Difficulty, T::Ahrefs, "en", "kd"},
    {K::Difficulty, T::Any, "en", "difficulty|keyword difficulty index"},
    {K::Difficulty, T::Semrush, "ru", "сложность ключевого слова|сложность"},
    {K::Difficulty, T::Semrush, "de", "keyword-schwierigkeit|keyword difficulty (%)"},
    {K::Difficulty, T::Semrush, "fr", "difficulté du mot-clé|difficulté du mot clé|difficulté"},
    {K::Difficulty, T::Semrush, "es",
     "dificultad de la palabra clave|dificultad de palabra clave|dificultad"},
    {K::Difficulty, T::Semrush, "pt",
     "dificuldade da palavra-chave|dificuldade de palavra-chave|dificuldade"},
    {K::Difficulty, T::Semrush, "it",
     "difficoltà della keyword|difficoltà della parola chiave|difficoltà"},
    {K::Difficulty, T::Semrush, "pl", "trudność słowa kluczowego|trudność"},
    {K::Difficulty, T::Semrush, "tr", "anahtar kelime zorluğu|zorluk"},
    {K::Difficulty, T::Semrush, "ja", "キーワード難易度|難易度"},
    {K::Difficulty, T::Semrush, "zh", "关键词难度|關鍵字難度|难度"},

    // Semrush's search intent and trend; other tools write such columns too.
    {K::Intent, T::Any, "en", "intent|intents|search intent"},
    {K::Intent, T::Any, "ru", "интент|намерение|интенты"},
    {K::Intent, T::Any, "de", "suchintention|intention|absicht"},
    {K::Intent, T::Any, "fr", "intention|intentions|intention de recherche"},
    {K::Intent, T::Any, "es", "intención|intenciones|intención de búsqueda"},
    {K::Intent, T::Any, "pt", "intenção|intenções|intenção de pesquisa"},
    {K::Intent, T::Any, "it", "intento|intenti|intento di ricerca"},
    {K::Intent, T::Any, "pl", "intencja|intencje"},
    {K::Intent, T::Any, "tr", "amaç|niyet|arama amacı"},
    {K::Intent, T::Any, "ja", "検索意図|インテント"},
    {K::Intent, T::Any, "zh", "意图|搜索意图|意圖"},
    {K::Trend, T::Any, "en", "trend|trends"},
    {K::Trend, T::Any, "ru", "тренд|тенденция"},
    {K::Trend, T::Any, "de", "trend"},
    {K::Trend, T::Any, "fr", "tendance"},
    {K::Trend, T::Any, "es", "tendencia"},
    {K::Trend, T::Any, "pt", "tendência"},
    {K::Trend, T::Any, "it", "tendenza"},
    {K::Trend, T::Any, "pl", "trend"},
    {K::Trend, T::Any, "tr", "eğilim|trend"},
    {K::Trend, T::Any, "ja", "トレンド|傾向"},
    {K::Trend, T::Any, "zh", "趋势|趨勢"},

    // Semrush's competitive density, 0 to 1: its competition.
    {K::Competition, T::Semrush, "en", "competitive density"},
    {K::Competition, T::Semrush, "ru", "конкурентная плотность"},
    {K::Competition, T::Semrush, "de", "wettbewerbsdichte"},
    {K::Competition, T::Semrush, "fr", "densité concurrentielle"},
    {K::Competition, T::Semrush, "es", "densidad competitiva"},
    {K::Competition, T::Semrush, "pt", "densidade competitiva"},
    {K::Competition, T::Semrush, "it", "densità competitiva"},
    {K::Competition, T::Semrush, "pl", "gęstość konkurencji"},
    {K::Competition, T::Semrush, "tr", "rekabet yoğunluğu"},
    {K::Competition, T::Semrush, "ja", "競合密度"},
    {K::Competition, T::Semrush, "zh", "竞争密度"},

    // Columns read for nothing that name their tool.
    {K::Marker, T::Semrush, "en", "number of results"},
    {K::Marker, T::Ahrefs, "en", "parent keyword|traffic potential|global volume|cps"},
    {K::Marker, T::Semrush, "ru", "количество результатов"},
    {K::Marker, T::Semrush, "de", "anzahl der ergebnisse"},
    {K::Marker, T::Semrush, "fr", "nombre de résultats"},
    {K::Marker, T::Semrush, "es", "número de resultados"},
    {K::Marker, T::Semrush, "pt", "número de resultados"},
    {K::Marker, T::Semrush, "it", "numero di risultati"},
    {K::Marker, T::Semrush, "pl", "liczba wyników"},
    {K::Marker, T::Semrush, "tr", "sonuç sayısı"},
    {K::Marker, T::Semrush, "ja", "結果数"},
    {K::Marker, T::Semrush, "zh", "结果数"},
    {K::Marker, T::Ahrefs, "ru", "родительское ключевое слово|потенциальный трафик"},
    {K::Marker, T::Ahrefs, "de", "übergeordnetes keyword|traffic-potenzial"},
    {K::Marker, T::Ahrefs, "fr", "mot-clé parent|potentiel de trafic"},
    {K::Marker, T::Ahrefs, "es", "palabra clave principal|potencial de tráfico"},
    {K::Marker, T::Ahrefs, "pt", "palavra-chave principal|potencial de tráfego"},
    {K::Marker, T::Ahrefs, "it", "parola chiave principale|potenziale di traffico"},
    {K::Marker, T::Ahrefs, "pl", "nadrzędne słowo kluczowe|potencjał ruchu"},
    {K::Marker, T::Ahrefs, "tr", "ana anahtar kelime|trafik potansiyeli"},
    {K::Marker, T::Ahrefs, "ja", "親キーワード|トラフィックポテンシャル"},
    {K::Marker, T::Ahrefs, "zh", "父关键词|流量潜力"},
};

using CNameMap = std::unordered_map<std::string, SColumnName>;

// The map is built on the first call, and C++ guarantees that a local static is initialized once
// even when several threads arrive together. Later calls return the same map, which nothing
// changes, so references to it stay good. Keys are in HeaderName's form, so whoever searches the
// map must bring names in that form too.
const CNameMap& Names() {
    static const CNameMap names = [] {
        CNameMap map;
        // Counts names, not rows, so names within one row are ranked as well: "search volume"
        // comes before "volume". As "sv" stands below the clicks rows, a file with both "SV" and
        // "Clicks" takes its count from Clicks. A repeated name uses up a number without being
        // stored; the gaps do no harm, because the numbers are only compared with each other.
        std::size_t order = 0;
        for (const SNameRow& row : kNames) {
            const std::string all = row.names;
            // The last name has no bar after it, so end falls back to the size and at then becomes
            // size + 1, which ends the loop. For "query|queries", 13 characters long, at goes 0,
            // 6, 14.
            for (std::size_t at = 0; at <= all.size();) {
                std::size_t end = all.find('|', at);
                if (end == std::string::npos)
                    end = all.size();
                // The first row that names it keeps it: "consulta" is Spanish and Portuguese.
                map.emplace(HeaderName(all.substr(at, end - at)),
                            SColumnName{row.kind, row.tool, order++});
                at = end + 1;
            }
        }
        // No entry is added after this point, so a new name belongs in kNames, where it also gets
        // its rank.
        return map;
    }();
    return names;
}

// Month names, lower case, as the interfaces abbreviate and write them, January first.
const char* const kMonths[] = {
    "jan|january|янв|январь|января|jan.|januar|janv.|janvier|ene|ene.|enero|gen|gennaio|"
    "sty|stycznia|styczeń|oca|ocak",
    "feb|february|фев|февраль|февраля|feb.|februar|févr.|février|febrero|fev|fev.|fevereiro|"
    "febbraio|lut|lutego|luty|şub|şubat",
    "mar|march|мар|март|марта|märz|mär|mars|marzo|março|marca|marzec|mart",
    "apr|april|апр|апрель|апреля|avr.|avril|abr|abr.|abril|aprile|kwi|kwietnia|kwiecień|nis|"
    "nisan",
    "may|май|мая|mai|mayo|mai.|maio|mag|maggio|maj|maja|may.|mayıs",
    "jun|june|июн|июнь|июня|juni|juin|jun.|junio|junho|giu|giugno|cze|czerwca|czerwiec|haz|"
    "haziran",
    "jul|july|июл|июль|июля|juli|juil.|juillet|jul.|julio|julho|lug|luglio|lip|lipca|lipiec|"
    "tem|temmuz",
    "aug|august|авг|август|августа|aug.|août|ago|ago.|agosto|sie|sierpnia|sierpień|ağu|ağustos",
    "sep|sept|september|сен|сент|сентябрь|сентября|sep.|sept.|septembre|septiembre|set|set.|"
    "setembro|settembre|wrz|września|wrzesień|eyl|eylül",
    "oct|october|окт|октябрь|октября|okt|okt.|oktober|oct.|octobre|octubre|out|out.|outubro|"
    "ott|ottobre|paź|października|październik|eki|ekim",
    "nov|november|ноя|нояб|ноябрь|ноября|nov.|novembre|noviembre|novembro|lis|listopada|"
    "listopad|kas|kasım",
    "dec|december|дек|декабрь|декабря|dez|dez.|dezember|déc.|décembre|dic|dic.|diciembre|"
    "dezembro|dicembre|gru|grudnia|grudzień|ara|aralık"};

// Gives 1 for January up to 12 for December, and 0 for a word in none of the lists. The lists are
// searched as they are written, without going through HeaderName as the column names do, so a new
// spelling has to be entered in the lower-case form that HeaderName gives a header. A spelling
// listed under two months would yield the earlier one.
int MonthNumber(const std::string& word) {
    for (int m = 0; m < 12; ++m) {
        // Bars at both ends let the first and the last spelling of a list be found in the same way
        // as those between.
        const std::string names = std::string("|") + kMonths[m] + "|";
        // The bars around the word allow whole spellings only: "mar" gives 3, while "ma", though
        // it begins several spellings, gives 0. An empty word becomes "||", which occurs in no
        // list, and so gives 0 as well.
        if (names.find("|" + word + "|") != std::string::npos)
            return m + 1;
    }
    return 0;
}

// Tests the form alone: exactly four ASCII digits, with no limit on the year's value. The cast to
// unsigned char is needed because isdigit is undefined for negative values, and the bytes of
// non-ASCII text are negative where char is signed.
bool IsYear(const std::string& text) {
    return text.size() == 4 && std::all_of(text.begin(), text.end(), [](char ch) {
               return std::isdigit(static_cast<unsigned char>(ch));
           });
}

// Pads the month to two digits, so that 2026 and 1 give "2026-01" while 2026 and 10 give
// "2026-10". With four-digit years such texts sort by time when compared as strings. The month
// must be 1 to 12, which both callers check beforehand.
std::string MonthText(const std::string& year, int month) {
    return year + (month < 10 ? "-0" : "-") + std::to_string(month);
}

// "2026年1月" (Japanese and Chinese interfaces).
bool HanMonth(const std::string& text, std::string& month) {
    // The offsets are in bytes, and each of the two signs takes three bytes in UTF-8. This relies
    // on the string literals being UTF-8, as the header's text is.
    const std::size_t year = text.find("年");
    const std::size_t end = text.find("月");
    // The year sign has to follow four bytes that are all digits. These digits and the sign fill
    // bytes 0 to 6, so a month sign that was found stands at 7 or later, and the length computed
    // next cannot fall below zero.
    if (year != 4 || end == std::string::npos || !IsYear(text.substr(0, 4)))
        return false;
    // In "2026年1月" the year sign is at 4 and the month sign at 8, so the number starts at 7 and is
    // 8 - 4 - 3 = 1 byte long. Trimming also admits a space before or after the number.
    const std::string number = TrimCell(text.substr(year + 3, end - year - 3));
    if (number.empty() || number.size() > 2 ||
        number.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // The text is one or two digits by now, so stoi can neither throw nor overflow; what remains
    // is to refuse values such as 0 and 13.
    const int m = std::stoi(number);
    if (m < 1 || m > 12)
        return false;
    // Written only after every test has passed, so a failed attempt leaves the caller's month as
    // it was.
    month = MonthText(text.substr(0, 4), m);
    return true;
}

} // namespace

// Gives a column name the one form in which names are compared. Names() puts the table through it
// and DescribeColumns puts the file's cells through it, so a change here reaches both sides at
// once; the month lists and the tests in CurrencySuffix and MonthColumn, however, rely on its
// present form. "Avg.  Monthly Searches " becomes "avg. monthly searches".
std::string HeaderName(const std::string& cell) {
    const std::string trimmed = TrimCell(cell);
    // The test is made on the trimmed text, so a byte order mark or a no-break space at the edge
    // does not send an English name down the other path. A no-break space inside the name does.
    if (!IsAscii(trimmed)) {
        // Full-width brackets come without a space before them: "競合性（インデックス値）".
        std::string name = KeywordKey(trimmed);
        // Table names written with the space lose it too, so both spellings meet. Erasing one
        // space per round also removes several in a row. A currency after a bracket closes up in
        // the same way, as in "(минимальная)(usd)", and CurrencySuffix still finds it because it
        // looks for the bracket and not for a space.
        for (std::size_t at; (at = name.find(" (")) != std::string::npos;)
            name.erase(at, 1);
        return name;
    }
    std::string name;
    for (const char ch : AsciiLower(trimmed)) {
        // Keeps the first space of a run and drops the rest. The space before a bracket stays in
        // ASCII names, unlike in the branch above, so "top of page bid (low range)" keeps its
        // spaces in the map and in the file's header alike.
        if (ch == ' ' && (name.empty() || name.back() == ' '))
            continue;
        name += ch;
    }
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

// Expects a name that HeaderName has already put in form; a raw cell such as "Volume" would not be
// found. The whole name must match, with no search for parts, which is why DescribeColumns takes a
// currency off and asks a second time.
SColumnName ColumnNamed(const std::string& name) {
    const CNameMap& names = Names();
    const auto it = names.find(name);
    // An unknown name is no error: it gives a default SColumnName, and DescribeColumns goes by its
    // kind when deciding whether to try the currency and the month.
    return it == names.end() ? SColumnName() : it->second;
}

// The word before the colon is the interface's "searches"; the month after it is what counts.
bool MonthColumn(const std::string& name, std::string& month) {
    // Takes the name in HeaderName's form, since the month lists are in lower case. For "searches:
    // jan 2026" the colon is at 8, the rest trims to "jan 2026", the last space splits it into
    // "jan" and "2026", and month becomes "2026-01". On false, month is left unchanged;
    // DescribeColumns depends on that, because it stores month without looking at the result.
    const std::size_t colon = name.find(':');
    // A colon in first place has no word before it, so the name is refused. Which word stands
    // there is not checked.
    if (colon == std::string::npos || colon == 0)
        return false;
    const std::string when = TrimCell(name.substr(colon + 1));
    // Tried first because "2026年1月" has no space and would fail the test for one below.
    if (HanMonth(when, month))
        return true;
    // The year has to come last: "jan 2026" passes, while "2026 jan" is refused because "jan" is
    // not a year. A text without a space, such as "2026" alone, has no month and is refused too.
    const std::size_t space = when.rfind(' ');
    if (space == std::string::npos || !IsYear(when.substr(space + 1)))
        return false;
    // Trimming the part before the space matters because MonthNumber matches whole spellings, and
    // a space left at the end would make it fail.
    const int m = MonthNumber(TrimCell(when.substr(0, space)));
    if (m == 0)
        return false;
    month = MonthText(when.substr(space + 1), m);
    return true;
}

// Joins the English names of the keyword column with ", " in table order, spelled as the table has
// them. The text begins "keyword, keywords, keyword (by relevance), query, queries, top queries"
// and follows the table when rows are added. It is built anew on each call.
std::string EnglishKeywordNames() {
    std::string names;
    // Query rows count as well as Keyword rows, just as MatchHeader accepts either kind for the
    // keyword column. The language is a plain C string, so strcmp is needed to compare its text;
    // == would compare addresses.
    for (const SNameRow& row : kNames)
        if ((row.kind == EColumn::Keyword || row.kind == EColumn::Query) &&
            std::strcmp(row.language, "en") == 0)
            for (std::size_t at = 0, end = 0; end != std::string::npos; at = end + 1) {
                // For "query|queries" the first round finds the bar at 5 and the second starts at
                // 6 and finds none. The npos it then gets ends the loop, although at has wrapped
                // round to 0 by that time.
                end = std::string(row.names).find('|', at);
                // When end is npos, the length is far larger than the rest of the list, and substr
                // cuts it to what is there, so the last name needs no case of its own.
                names += (names.empty() ? "" : ", ") + std::string(row.names).substr(at, end - at);
            }
    return names;
}

} // namespace tarvelo
