// The columns of exports written in other interface languages, the further columns' cells, the
// columns the user names, and what an export says of where its counts are for.

#include "service/src/export/MetricCells.h"
#include "service/src/export/Reader.h"
#include "service/src/text/LanguageGuess.h"

#include <gtest/gtest.h>

using namespace tarvelo;

namespace {

// Feeds small export texts to the importer in memory and compares what comes back: the rows, the
// report on the file and the message of a refusal. The parsing tests go through one helper that
// turns a thrown import error into a string, so accepted and refused files are checked the same
// way. Larger tests walk a table of cases and put the case's name in each failure message. The
// source of an export is tested twice, first by direct calls with a file name and title lines,
// then through a whole parsed file. The tests share no state, so their order does not matter.
struct SParsed {
    std::vector<SImportRow> rows;
    SFileReport report;
    // Empty means that the import went through; a refused file leaves its message here.
    std::string error;
};

// Catches CImportError alone, so an exception of another type still fails the test that called.
// The path is a label handed over in the report, while the content comes from the text argument.
SParsed Parse(const std::string& text, const SImportOptions& options = {},
              const std::string& path = "export.csv") {
    SParsed parsed;
    // Must be set before the call: the parser gets the file's name only through the report, and
    // the database checked in ReportNamesTheSource comes from it.
    parsed.report.path = path;
    try {
        ParseExportText(text, options, parsed.rows, parsed.report, nullptr);
    } catch (const CImportError& error) {
        // Rows and report keep whatever was filled in before the throw, so a caller can also check
        // that a refused file left no rows behind.
        parsed.error = error.what();
    }
    return parsed;
}

// Makes one string of a list, so that a single comparison checks names, number and order together:
// {"KD", "CPC"} becomes "KD|CPC", an empty list "". The bar works as separator because no header
// in these tests contains one.
std::string Join(const std::vector<std::string>& names) {
    std::string joined;
    for (const std::string& name : names)
        joined += (joined.empty() ? "" : "|") + name;
    return joined;
}

} // namespace

// Each tool's header row as its interface in each language writes it: the keyword and count
// columns found, the tool told, the further columns listed. A data row follows each header so
// that a header that was not found shows as a refused file.
TEST(ExportColumns, LocalizedHeaders) {
    struct SCase {
        // Language and tool serve the failure message only; neither is passed to the parser, which
        // has to tell both from the header alone.
        const char* language;
        const char* tool;
        const char* header;
        // The expected names are spelled as in the header, upper case included, because the report
        // gives a column's name as the file writes it and not in a normalized form.
        const char* keyword;
        const char* count;
        const char* format;
        // Further columns in file order, joined with "|"; "" stands for a file that has none.
        const char* further;
    };
    // The rows in capitals check that headers match regardless of case beyond ASCII, including the
    // Turkish dotted capital I. The three English rows at the end share Keyword and Volume, so
    // only the other columns tell Semrush from Ahrefs from a plain CSV. Trend and Parent Keyword
    // stand in such headers but are missing from the expected further columns, since a column that
    // is not kept is not listed.
    const SCase cases[] = {
        {"en", "Keyword Planner",
         "Keyword\tCurrency\tAvg. monthly searches\tCompetition\tCompetition (indexed value)\t"
         "Top of page bid (low range)\tTop of page bid (high range)",
         "Keyword", "Avg. monthly searches", "Google Keyword Planner",
         "Currency|Competition|Competition (indexed value)|Top of page bid (low range)|"
         "Top of page bid (high range)"},
        {"ru", "Keyword Planner",
         "Ключевое слово\tВалюта\tСреднее число запросов в месяц\tКонкуренция\t"
         "Конкуренция (индексированное значение)\t"
         "Ставка для показа вверху страницы (минимальная)\t"
         "Ставка для показа вверху страницы (максимальная)",
         "Ключевое слово", "Среднее число запросов в месяц", "Google Keyword Planner",
         "Валюта|Конкуренция|Конкуренция (индексированное значение)|"
         "Ставка для показа вверху страницы (минимальная)|"
         "Ставка для показа вверху страницы (максимальная)"},
        {"ru", "Search Console", "Популярные запросы\tКлики\tПоказы\tCTR\tПозиция",
         "Популярные запросы", "Показы", "Google Search Console", "Клики|CTR|Позиция"},
        {"ru", "Search Console, upper case", "ПОПУЛЯРНЫЕ ЗАПРОСЫ\tКЛИКИ\tПОКАЗЫ",
         "ПОПУЛЯРНЫЕ ЗАПРОСЫ", "ПОКАЗЫ", "Google Search Console", "КЛИКИ"},
        {"de", "Keyword Planner",
         "Keyword\tWährung\tDurchschnittl. monatliche Suchanfragen\tWettbewerb", "Keyword",
         "Durchschnittl. monatliche Suchanfragen", "Google Keyword Planner", "Währung|Wettbewerb"},
        {"de", "Search Console", "Häufigste Suchanfragen\tKlicks\tImpressionen\tCTR\tPosition",
         "Häufigste Suchanfragen", "Impressionen", "Google Search Console", "Klicks|CTR|Position"},
        {"de", "Semrush", "Keyword;Suchvolumen;Keyword-Schwierigkeit;CPC;Suchintention",
         "Keyword", "Suchvolumen", "Semrush", "Keyword-Schwierigkeit|CPC|Suchintention"},
        {"fr", "Keyword Planner", "Mot clé\tDevise\tNombre moyen de recherches mensuelles",
         "Mot clé", "Nombre moyen de recherches mensuelles", "Google Keyword Planner", "Devise"},
        {"fr", "Search Console",
         "Requêtes les plus fréquentes\tClics\tImpressions\tCTR\tPosition",
         "Requêtes les plus fréquentes", "Impressions", "Google Search Console",
         "Clics|CTR|Position"},
        {"fr", "Semrush", "Mot-clé;Volume;Difficulté du mot-clé;CPC;Intention", "Mot-clé",
         "Volume", "Semrush", "Difficulté du mot-clé|CPC|Intention"},
        {"es", "Keyword Planner", "Palabra clave\tMoneda\tPromedio de búsquedas mensuales",
         "Palabra clave", "Promedio de búsquedas mensuales", "Google Keyword Planner", "Moneda"},
        {"es", "Search Console", "Consultas principales\tClics\tImpresiones\tCTR\tPosición",
         "Consultas principales", "Impresiones", "Google Search Console", "Clics|CTR|Posición"},
        {"pt", "Keyword Planner", "Palavra-chave\tMoeda\tMédia de pesquisas mensais",
         "Palavra-chave", "Média de pesquisas mensais", "Google Keyword Planner", "Moeda"},
        {"pt", "Search Console", "Principais consultas\tCliques\tImpressões\tCTR\tPosição",
         "Principais consultas", "Impressões", "Google Search Console", "Cliques|CTR|Posição"},
        {"it", "Keyword Planner", "Parola chiave\tValuta\tMedia delle ricerche mensili",
         "Parola chiave", "Media delle ricerche mensili", "Google Keyword Planner", "Valuta"},
        {"it", "Search Console", "Query principali\tClic\tImpressioni\tCTR\tPosizione",
         "Query principali", "Impressioni", "Google Search Console", "Clic|CTR|Posizione"},
        {"pl", "Keyword Planner", "Słowo kluczowe\tWaluta\tŚrednia liczba wyszukiwań w miesiącu",
         "Słowo kluczowe", "Średnia liczba wyszukiwań w miesiącu", "Google Keyword Planner",
         "Waluta"},
        {"pl", "Search Console", "Najczęstsze zapytania\tKliknięcia\tWyświetlenia\tCTR\tPozycja",
         "Najczęstsze zapytania", "Wyświetlenia", "Google Search Console",
         "Kliknięcia|CTR|Pozycja"},
        {"tr", "Keyword Planner", "Anahtar kelime\tPara birimi\tOrt. aylık aramalar",
         "Anahtar kelime", "Ort. aylık aramalar", "Google Keyword Planner", "Para birimi"},
        {"tr", "Search Console", "En çok yapılan sorgular\tTıklamalar\tGösterimler\tTO\tKonum",
         "En çok yapılan sorgular", "Gösterimler", "Google Search Console",
         "Tıklamalar|TO|Konum"},
        {"tr", "Semrush, dotted capital I", "ANAHTAR KELİME;HACİM;ANAHTAR KELİME ZORLUĞU",
         "ANAHTAR KELİME", "HACİM", "Semrush", "ANAHTAR KELİME ZORLUĞU"},
        {"ja", "Keyword Planner", "キーワード\t通貨\t月間平均検索ボリューム\t競合性\t"
         "競合性（インデックス値）",
         "キーワード", "月間平均検索ボリューム", "Google Keyword Planner",
         "通貨|競合性|競合性（インデックス値）"},
        {"ja", "Search Console", "上位のクエリ\tクリック数\t表示回数\tCTR\t掲載順位", "上位のクエリ",
         "表示回数", "Google Search Console", "クリック数|CTR|掲載順位"},
        {"ja", "Ahrefs", "キーワード,ボリューム,KD,CPC", "キーワード", "ボリューム", "Ahrefs",
         "KD|CPC"},
        {"zh", "Keyword Planner", "关键字\t货币\t平均每月搜索量\t竞争", "关键字",
         "平均每月搜索量", "Google Keyword Planner", "货币|竞争"},
        {"zh", "Search Console", "热门查询\t点击次数\t展示次数\t点击率\t排名", "热门查询",
         "展示次数", "Google Search Console", "点击次数|点击率|排名"},
        {"zh", "Semrush", "关键词,搜索量,关键词难度,CPC", "关键词", "搜索量", "Semrush",
         "关键词难度|CPC"},
        {"en", "plain: no further column", "Keyword,Volume", "Keyword", "Volume", "plain CSV",
         ""},
        {"en", "Semrush", "Keyword;Intent;Volume;Trend;Keyword Difficulty;CPC (USD);Competition",
         "Keyword", "Volume", "Semrush", "Intent|Keyword Difficulty|CPC (USD)|Competition"},
        {"en", "Ahrefs", "Keyword,KD,Volume,CPC,Parent Keyword", "Keyword", "Volume", "Ahrefs",
         "KD|CPC"},
    };
    for (const SCase& c : cases) {
        std::string header = c.header;
        // Each header in the table uses just one of the three delimiters, so finding it once is
        // enough. A new case whose column name contains a comma or semicolon would depend on this
        // order: tab, then semicolon, then comma.
        const char delimiter = header.find('\t') != std::string::npos ? '\t'
                               : header.find(';') != std::string::npos ? ';'
                                                                        : ',';
        // The keyword is written first because every header in the table begins with its keyword
        // column; a case with another order would need its row built differently.
        std::string row = "red shoes";
        // Adds one cell per delimiter, so that the row is as wide as the header: "Keyword,Volume"
        // has one comma and gives "red shoes,10", a header of seven columns gives six cells of 10.
        for (std::size_t n = std::count(header.begin(), header.end(), delimiter); n > 0; --n)
            row += std::string(1, delimiter) + "10";
        const SParsed parsed = Parse(header + "\n" + row + "\n");
        const std::string name = std::string(c.language) + " " + c.tool;
        // An assertion here ends the whole test, not just this case, because the checks below mean
        // nothing for a refused file.
        ASSERT_EQ(parsed.error, "") << name;
        EXPECT_EQ(parsed.report.keywordColumn, c.keyword) << name;
        EXPECT_EQ(parsed.report.countColumn, c.count) << name;
        EXPECT_EQ(parsed.report.format, c.format) << name;
        EXPECT_EQ(Join(parsed.report.columns), c.further) << name;
        // Guards the access to the first row below, and shows that the header itself was not taken
        // for data.
        ASSERT_EQ(parsed.rows.size(), 1u) << name;
        // Every cell but the keyword holds 10, so this shows that a count was read; which column
        // it came from is told by the report's countColumn above.
        EXPECT_EQ(parsed.rows[0].count, 10) << name;
        // Compares two truths: metrics is null exactly when the file has no further column. That
        // differs from a file which has such columns but no value in a row, where metrics points
        // to an empty set.
        EXPECT_EQ(parsed.rows[0].metrics == nullptr, std::string(c.further).empty()) << name;
    }
}

// What one cell of each further column becomes: a value, or unset (with the unreadable ones
// counted in the report, never refusing the row).
TEST(ExportColumns, FurtherColumnCells) {
    struct SCase {
        const char* column;
        const char* cell;
        const char* expected; // the values set, "" for none
        // True only for a cell that holds something which cannot be read as its column's value. A
        // cell that says "no data", such as "--", is unset without being counted.
        bool unreadable;
    };
    // Writes out only the fields that are set, in a fixed order, so one string comparison also
    // proves that no other field was filled by mistake. "$1.20" under CPC gives "cpc=1.2
    // currency=USD".
    const auto describe = [](const SKeywordMetrics& m) {
        std::string text;
        const auto add = [&](const char* name, const std::string& value) {
            text += (text.empty() ? "" : " ") + std::string(name) + "=" + value;
        };
        // %g drops trailing zeros and rounds to six significant digits, so 1.20 prints as "1.2"
        // and a tiny floating point error in a computed index still prints as "42".
        const auto number = [](double value) {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%g", value);
            return std::string(buffer);
        };
        // Numbers are optional and tested for presence, not for being nonzero: a CTR of "0%" is a
        // value and must appear as "ctr=0". Text fields have no such distinction and count as
        // unset when empty.
        if (m.cpc)
            add("cpc", number(*m.cpc));
        if (!m.currency.empty())
            add("currency", m.currency);
        if (!m.competition.empty())
            add("competition", m.competition);
        if (m.competitionIndex)
            add("index", number(*m.competitionIndex));
        if (m.difficulty)
            add("kd", number(*m.difficulty));
        if (!m.intent.empty())
            add("intent", m.intent);
        if (!m.monthly.empty())
            add("monthly", m.monthly);
        if (m.clicks)
            add("clicks", std::to_string(*m.clicks));
        if (m.impressions)
            add("impressions", std::to_string(*m.impressions));
        if (m.ctr)
            add("ctr", number(*m.ctr));
        if (m.position)
            add("position", number(*m.position));
        return text;
    };
    // A comma is read by the kind of column: "1,20" and even "0,125" under CPC are decimals, 1.2
    // and 0.125, while "1,234" under Clicks is the whole number 1234. A currency comes from the
    // cell's sign or from the brackets in the column's name. Competition keeps its text, and a
    // fraction also sets the index, 0.42 giving 42 and 1 giving 100, whereas "High" sets none.
    // Month names of several languages end up as year and month, "Dez. 2025" as 2025-12.
    const SCase cases[] = {
        {"CPC", "1.20", "cpc=1.2", false},
        {"CPC", "1,20", "cpc=1.2", false},
        {"CPC", "$1.20", "cpc=1.2 currency=USD", false},
        {"CPC", "1,20 €", "cpc=1.2 currency=EUR", false},
        {"CPC", "35 ₽", "cpc=35 currency=RUB", false},
        {"CPC", "R$ 2,50", "cpc=2.5 currency=BRL", false},
        {"CPC", "0,125", "cpc=0.125", false},
        {"CPC", "--", "", false},
        {"CPC", "", "", false},
        {"CPC", "cheap", "", true},
        {"CPC (USD)", "0.80", "cpc=0.8 currency=USD", false},
        {"Цена за клик (RUB)", "12,5", "cpc=12.5 currency=RUB", false},
        {"Top of page bid (low range)", "0.40", "cpc=0.4", false},
        {"Competition", "High", "competition=High", false},
        {"Competition", "0.42", "competition=0.42 index=42", false},
        {"Competition", "1", "competition=1 index=100", false},
        {"Competition (indexed value)", "73", "index=73", false},
        {"Competition (indexed value)", "n/a", "", false},
        {"Keyword Difficulty", "57", "kd=57", false},
        {"KD", "hard", "", true},
        {"Intent", "Commercial, Transactional", "intent=Commercial, Transactional", false},
        {"Clicks", "1,234", "clicks=1234", false},
        {"Clicks", "many", "", true},
        {"CTR", "12.5%", "ctr=12.5", false},
        {"CTR", "12,5 %", "ctr=12.5", false},
        {"CTR", "0%", "ctr=0", false},
        {"Position", "3.46", "position=3.46", false},
        {"Position", "1,5", "position=1.5", false},
        {"Position", "top", "", true},
        {"Searches: Jan 2026", "1,200", "monthly=2026-01=1200", false},
        {"Запросов: янв 2026", "90", "monthly=2026-01=90", false},
        {"Suchanfragen: Dez. 2025", "7", "monthly=2025-12=7", false},
        {"検索数: 2026年3月", "40", "monthly=2026-03=40", false},
        {"Searches: Feb 2026", "--", "", false},
        {"Searches: Feb 2026", "lots", "", true},
    };
    for (const SCase& c : cases) {
        // The cell is put in quotes so that a failure on an empty cell can still be recognised.
        const std::string name = std::string(c.column) + " \"" + c.cell + "\"";
        // The cell last, so that a comma in it is no delimiter of a tab-separated file.
        const SParsed parsed =
            Parse("Keyword\tVolume\t" + std::string(c.column) + "\nred shoes\t10\t" + c.cell + "\n");
        ASSERT_EQ(parsed.error, "") << name;
        ASSERT_EQ(parsed.rows.size(), 1u) << name << ": the row is never refused";
        // Holds for unset cells too: the column's presence in the file, not a value in the cell,
        // is what gives a row its metrics.
        ASSERT_NE(parsed.rows[0].metrics, nullptr) << name;
        EXPECT_EQ(describe(*parsed.rows[0].metrics), c.expected) << name;
        // The report keeps its remarks as pairs of text and number of times. The phrase is looked
        // for anywhere in the text and the times are summed, so the check does not depend on how
        // the remark begins.
        std::int64_t unreadable = 0;
        for (const auto& [what, times] : parsed.report.assumed)
            if (what.find("no number left empty") != std::string::npos)
                unreadable += times;
        // One row with one bad cell must count exactly once, and blanks such as "", "--" and "n/a"
        // must count zero times.
        EXPECT_EQ(unreadable, c.unreadable ? 1 : 0) << name;
    }
}

// Keyword Planner's two bids make one CPC, their mean, in the currency its column names; the
// file's currency is in the report; rows without any value share one empty set.
TEST(ExportColumns, BidsCurrencyAndSharedEmptyMetrics) {
    // The four rows cover both bids given, only the high bid given, all further cells blank, and a
    // dash in each bid and month cell. The decimal commas are harmless because the file is split
    // at tabs.
    const SParsed parsed =
        Parse("Keyword\tCurrency\tAvg. monthly searches\tTop of page bid (low range)\t"
              "Top of page bid (high range)\tSearches: Jan 2026\tSearches: Feb 2026\n"
              "red shoes\tEUR\t100\t0,40\t1,20\t90\t110\n"
              "blue shoes\tEUR\t50\t\t2,00\t\t\n"
              "green shoes\t\t10\t\t\t\t\n"
              "pink shoes\t\t10\t--\t--\t--\t--\n");
    ASSERT_EQ(parsed.rows.size(), 4u);
    // The mean of 0.40 and 1.20. It is compared with a tolerance because the parsed decimals have
    // no exact binary form.
    EXPECT_DOUBLE_EQ(*parsed.rows[0].metrics->cpc, 0.8);
    EXPECT_EQ(parsed.rows[0].metrics->currency, "EUR");
    // Months are gathered into one string in column order, separated by spaces, each as
    // year-month=searches.
    EXPECT_EQ(parsed.rows[0].metrics->monthly, "2026-01=90 2026-02=110");
    // A missing bid is left out of the mean, not taken as zero: with only 2,00 present the result
    // is 2.0 and not 1.0.
    EXPECT_DOUBLE_EQ(*parsed.rows[1].metrics->cpc, 2.0);
    EXPECT_TRUE(parsed.rows[2].metrics->Empty());
    // Compares the pointers, not the contents: blank cells and dashes must lead to the very same
    // object. Code that changed the metrics of one such row in place would therefore change the
    // other's.
    EXPECT_EQ(parsed.rows[2].metrics, parsed.rows[3].metrics);
    // Two rows name EUR and two leave the currency blank; the blanks must not clear or contradict
    // what the others said.
    EXPECT_EQ(parsed.report.currency, "EUR");
    // Both bids stay listed as columns of their own although they are merged into one CPC in the
    // rows.
    EXPECT_EQ(Join(parsed.report.columns),
              "Currency|Top of page bid (low range)|Top of page bid (high range)|"
              "Searches: Jan 2026|Searches: Feb 2026");
}

// Search Console's count is its impressions, which the row's metrics carry too; Semrush's
// Trend is said to be left out.
TEST(ExportColumns, SearchConsoleImpressionsAndSemrushTrend) {
    const SParsed console = Parse("Top queries,Clicks,Impressions,CTR,Position\n"
                                  "red shoes,12,340,3.5%,4.2\n");
    ASSERT_EQ(console.rows.size(), 1u);
    EXPECT_EQ(console.rows[0].count, 340);
    // The same cell fills two places, the row's count and its impressions, so both must be 340.
    EXPECT_EQ(*console.rows[0].metrics->impressions, 340);
    EXPECT_EQ(*console.rows[0].metrics->clicks, 12);
    // The Trend cell is a quoted list with a comma inside, in a file split at semicolons; the CPC
    // after it is only found if that cell stays whole.
    const SParsed semrush = Parse("Keyword;Volume;Trend;CPC\nred shoes;10;\"0.5,1.0\";1.1\n");
    ASSERT_EQ(semrush.rows.size(), 1u);
    EXPECT_EQ(Join(semrush.report.columns), "CPC");
    bool said = false;
    // Position 0 is required, so the remark must begin with the column's name in quotation marks;
    // the same words later in a text would not do.
    for (const auto& [what, times] : semrush.report.assumed)
        said = said || what.find("\"Trend\" not kept") == 0;
    EXPECT_TRUE(said);
}

// --keyword-column and --count-column: a recognised header row is skipped as a header, a
// first row whose count is no number too; a first row of data is kept; columns out of range
// and one without the other are refused with a message that says why.
TEST(ExportColumns, GivenColumns) {
    struct SCase {
        const char* name;
        const char* text;
        // Column numbers count from 1, as a user types them. An empty optional stands for an
        // option that was not given.
        std::optional<std::size_t> keyword, count;
        // Expected keywords and counts in file order; empty for each refused case.
        std::vector<std::pair<std::string, std::int64_t>> rows;
        const char* error; // part of the message, "" for none
    };
    // The first row is judged by its count cell: "Zahl" is no number, so that row is skipped as a
    // header, while "red shoes" with 10 is kept as data. In the case with Keyword, Volume and Note
    // the user picks column 3 and gets 20, not the 10 under Volume, so given columns win over
    // recognised ones. Column 4 of a file with three columns is refused.
    const SCase cases[] = {
        {"header of no tool", "Begriff;Zahl;Notiz\nred shoes;10;x\nblue shoes;5;y\n", 1, 2,
         {{"red shoes", 10}, {"blue shoes", 5}}, ""},
        {"count in column 3", "a,b,c\nred shoes,x,10\n", 1, 3, {{"red shoes", 10}}, ""},
        {"no header row", "red shoes\t10\nblue shoes\t5\n", 1, 2,
         {{"red shoes", 10}, {"blue shoes", 5}}, ""},
        {"columns swapped", "10\tred shoes\n5\tblue shoes\n", 2, 1,
         {{"red shoes", 10}, {"blue shoes", 5}}, ""},
        {"a recognised header skipped", "Keyword,Volume,Note\nred shoes,10,20\n", 1, 3,
         {{"red shoes", 20}}, ""},
        {"past the last column", "a,b,c\nred shoes,x,10\n", 1, 4, {},
         "--count-column 4 is past the file's last column: it has 3 columns"},
        {"keyword column alone", "a,b\nred shoes,10\n", 1, std::nullopt, {}, "go together"},
        {"the same column twice", "a,b\nred shoes,10\n", 2, 2, {}, "two different columns"},
    };
    for (const SCase& c : cases) {
        SImportOptions options;
        options.keywordColumn = c.keyword;
        options.countColumn = c.count;
        const SParsed parsed = Parse(c.text, options);
        // Reduced to keyword and count so that whole lists can be compared at once. This runs for
        // refused cases as well, where it proves that no row was stored before the error.
        std::vector<std::pair<std::string, std::int64_t>> rows;
        for (const SImportRow& row : parsed.rows)
            rows.emplace_back(row.keyword, row.count);
        EXPECT_EQ(rows, c.rows) << c.name;
        // An empty expected text means that the file must be accepted, so the message has to be
        // empty too; otherwise the text may stand anywhere in the message.
        if (*c.error)
            EXPECT_NE(parsed.error.find(c.error), std::string::npos) << c.name << ": "
                                                                     << parsed.error;
        else
            EXPECT_EQ(parsed.error, "") << c.name;
    }
}

// The message on a file with no header row names the way out.
TEST(ExportColumns, NoHeaderRowNamesTheColumnOptions) {
    const SParsed parsed = Parse("just some text\nand more\n");
    EXPECT_NE(parsed.error.find("--keyword-column"), std::string::npos) << parsed.error;
    // Ties the message to the first known keyword headers and their order; adding a name among
    // them or reordering them changes this text.
    EXPECT_NE(parsed.error.find("keyword, keywords, keyword (by relevance), query"),
              std::string::npos)
        << parsed.error;
}

// A Semrush file name's database, Keyword Planner's locations line in several interfaces.
TEST(ExportColumns, SourceFromExport) {
    struct SCase {
        const char* name;
        const char* fileName;
        // The lines above the header row, in file order.
        std::vector<std::string> titles;
        const char* database;
        const char* location;
    };
    // From a Semrush file name the database is taken whole, with its prefix or suffix, as in
    // "mobile-de" and "fr-ext". The location is the line after a Planner title, with its
    // surrounding quotes removed and a line of dates passed over. Without a Planner title nothing
    // is taken, so "Germany" under "Report" gives an empty location.
    const SCase cases[] = {
        {"Semrush us", "keyword_broad-match_us_2024-01-02.csv", {}, "us", ""},
        {"Semrush mobile", "keyword_broad-match_mobile-de_2024-01-02.csv", {}, "mobile-de", ""},
        {"Semrush extended", "keyword_related_fr-ext_2024-01-02.csv", {}, "fr-ext", ""},
        {"plain name", "keywords.csv", {}, "", ""},
        {"Planner",
         "Keyword Stats.csv",
         {"Keyword Stats 2026-01-05 at 10_00_00", "\"Germany, Austria\""},
         "",
         "Germany, Austria"},
        {"Planner with its dates",
         "x.csv",
         {"Keyword Stats 2026-01-05 at 10_00_00", "January 1, 2025 - December 31, 2025",
          "All locations"},
         "",
         "All locations"},
        {"Planner in Russian",
         "x.csv",
         {"Статистика ключевых слов 2026-01-05 at 10_00_00", "Россия"},
         "",
         "Россия"},
        {"Planner in German",
         "x.csv",
         {"Keyword-Statistiken 2026-01-05 um 10_00_00", "Deutschland;Österreich"},
         "",
         "Deutschland;Österreich"},
        {"no Planner title", "x.csv", {"Report", "Germany"}, "", ""},
    };
    for (const SCase& c : cases) {
        // Each case expects at most one of the two fields, which also checks that the other stays
        // empty.
        const SExportSource source = SourceFromExport(c.fileName, c.titles);
        EXPECT_EQ(source.database, c.database) << c.name;
        EXPECT_EQ(source.location, c.location) << c.name;
    }
    // The language of a localized Planner's locations.
    EXPECT_EQ(LanguageFromExport("x.csv", {"Статистика ключевых слов 2026-01-05", "Россия",
                                            "Ключевое слово\tВалюта"}),
              "ru");
    // The last two literals are adjacent and join into one title, "Deutschland, Österreich", so
    // this call passes two titles, not three. The file name gives no hint, which leaves the titles
    // to decide the language.
    EXPECT_EQ(LanguageFromExport("x.csv", {"Keyword-Statistiken 2026-01-05", "Deutschland, "
                                                                              "Österreich"}),
              "de");
}

// The report of a whole file carries the source.
TEST(ExportColumns, ReportNamesTheSource) {
    // The name and the lines above the header each supply one half of the source here. The path
    // has directories in front, which must not get in the way of reading the name, and the two
    // title lines must not be taken for the header or for data.
    const SParsed parsed = Parse("Keyword Stats 2026-01-05 at 10_00_00\nItaly\n"
                                 "Keyword\tCurrency\tAvg. monthly searches\nscarpe\tEUR\t10\n",
                                 {}, "/tmp/exports/keyword_broad-match_it_2026-01-05.csv");
    EXPECT_EQ(parsed.report.database, "it");
    EXPECT_EQ(parsed.report.location, "Italy");
}
