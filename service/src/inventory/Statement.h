#pragma once

// One prepared SQLite statement: values are always bound, never spliced into the text.

#include "service/src/inventory/InventoryError.h"

#include <cstdint>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace tarvelo {

class CStatement {
public:
    CStatement(sqlite3* db, const char* sql);
    ~CStatement();
    CStatement(const CStatement&) = delete;
    CStatement& operator=(const CStatement&) = delete;

    CStatement& Bind(int index, const std::string& text);
    CStatement& Bind(int index, std::int64_t value);
    CStatement& BindReal(int index, double value);
    CStatement& BindNull(int index);
    // True while a row is ready; false when done. Throws CInventoryError on an error.
    bool Step();
    void Reset();
    std::string Text(int column) const;
    std::int64_t Int(int column) const;
    double Real(int column) const;
    bool IsNull(int column) const;

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

} // namespace tarvelo
