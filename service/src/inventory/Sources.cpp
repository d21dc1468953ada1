#include "service/src/inventory/Sources.h"

namespace tarvelo {

const char kSourcesSchema[] =
    "CREATE TABLE IF NOT EXISTS main.import("
    " id INTEGER PRIMARY KEY,"
    " imported_at TEXT NOT NULL,"
    " note TEXT NOT NULL DEFAULT '',"
    " added INTEGER NOT NULL DEFAULT 0,"
    " updated INTEGER NOT NULL DEFAULT 0,"
    " before INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE IF NOT EXISTS main.import_file("
    " id INTEGER PRIMARY KEY,"
    " import_id INTEGER NOT NULL REFERENCES import(id),"
    " name TEXT NOT NULL,"
    " format TEXT NOT NULL DEFAULT '',"
    " rows INTEGER NOT NULL DEFAULT 0,"
    " location TEXT NOT NULL DEFAULT '',"
    " language TEXT NOT NULL DEFAULT '',"
    " database TEXT NOT NULL DEFAULT '',"
    " currency TEXT NOT NULL DEFAULT '');"
    "CREATE TABLE IF NOT EXISTS main.keyword_source("
    " keyword TEXT NOT NULL,"
    " file_id INTEGER NOT NULL,"
    " count INTEGER NOT NULL,"
    " cpc REAL, currency TEXT, competition TEXT, competition_index REAL, difficulty REAL,"
    " intent TEXT, monthly TEXT, clicks INTEGER, impressions INTEGER, ctr REAL, position REAL,"
    " PRIMARY KEY(keyword, file_id)) WITHOUT ROWID;"
    "CREATE INDEX IF NOT EXISTS main.keyword_source_file ON keyword_source(file_id);";

} // namespace tarvelo
