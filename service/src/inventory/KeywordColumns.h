#pragma once

// The further columns of the inventory's keywords, as the search page shows them: for a
// keyword, each value from the newest of its sources that has one (Sources.h), and which
// columns hold any value at all. An inventory without the sources' tables has none.

#include "service/src/export/Metrics.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

struct sqlite3;

namespace tarvelo {

class CStatement;

// A keyword's further columns: each metric from the newest source that has a value for it
// (newest: the highest import id of its file; the import that stands for the keywords held
// before sources were kept counts as the oldest), and the newest source's file.
struct SKeywordColumns {
    SKeywordMetrics metrics;
    std::string source;     // the newest source's file name, "" when it has none
    std::string importedAt; // when that file was imported
};

// Which of the columns hold a value for any keyword.
struct SColumnsPresent {
    bool cpc = false, competition = false, difficulty = false, intent = false, clicks = false,
         impressions = false, ctr = false, position = false, monthly = false, source = false;
    bool Any() const {
        return cpc || competition || difficulty || intent || clicks || impressions || ctr ||
               position || monthly || source;
    }
};

class CKeywordColumns {
public:
    // Reads through the inventory's connection; the tables' presence is checked once here.
    explicit CKeywordColumns(sqlite3* db);
    ~CKeywordColumns();
    CKeywordColumns(const CKeywordColumns&) = delete;
    CKeywordColumns& operator=(const CKeywordColumns&) = delete;

    // Whether the inventory keeps sources at all.
    bool HasTables() const { return m_bTables; }
    // Which columns hold any value: read once for the sources the inventory holds, and again
    // after they change.
    SColumnsPresent Present();
    // The keyword's columns (KeywordKey form); all empty when it has no source.
    SKeywordColumns Read(const std::string& keyword);

private:
    SColumnsPresent ScanPresent();
    void ReadFiles();

    struct SFile {
        std::size_t newness = 0; // 0 for the newest
        std::string name, importedAt;
    };
    sqlite3* m_db;
    bool m_bTables = false;
    bool m_bFilesRead = false;
    std::unordered_map<std::int64_t, SFile> m_files; // by id
    std::unique_ptr<CStatement> m_read;
};

} // namespace tarvelo
