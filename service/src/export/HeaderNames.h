#pragma once

// The names the columns of keyword exports go by, in the interface languages of the tools that
// write them: which kind of column a header cell names, and which tool's own name it is.

#include <cstddef>
#include <string>

namespace tarvelo {

// What a column holds. Keyword and Query hold the keyword (Query: named as a search query, as
// Search Console names it); Volume, Impressions, Count and Clicks may hold the count, the name
// earliest in the table preferred; the others are the further columns of SKeywordMetrics; Marker names a column
// that is read for nothing but tells which tool wrote the file.
enum class EColumn {
    None,
    Keyword,
    Query,
    Volume,
    Impressions,
    Count,
    Clicks,
    Ctr,
    Position,
    Cpc,
    CpcLow,
    CpcHigh,
    Currency,
    Competition,
    CompetitionIndex,
    Difficulty,
    Intent,
    Trend,
    Marker
};

// The tool whose own name it is; Any for names that several tools, or plain files, use.
enum class ETool { Any, KeywordPlanner, SearchConsole, Semrush, Ahrefs };

struct SColumnName {
    EColumn kind = EColumn::None;
    ETool tool = ETool::Any;
    std::size_t order = 0; // the name's place in the table: earlier names of a kind go first
};

// A header cell's name for matching: trimmed, lower case in every script (Unicode's case
// mapping for other than ASCII), runs of spaces one space, full-width forms folded.
std::string HeaderName(const std::string& cell);

// What a name (HeaderName's form) is; kind None when no tool names a column so.
SColumnName ColumnNamed(const std::string& name);

// "Searches: Jan 2026", "Suchanfragen: Jan. 2026", "検索数: 2026年1月": a Keyword Planner
// column of one month's searches; fills the month as "2026-01".
bool MonthColumn(const std::string& name, std::string& month);

// The table's keyword names in English, for the message on a file without a header row.
std::string EnglishKeywordNames();

} // namespace tarvelo
