/*
 * Wraps one prepared statement from compilation to finalizing and turns SQLite's error codes into
 * CInventoryError. A caller binds values, calls Step until it is false, reads columns after each
 * true, and calls Reset before using the statement again. Errors of binding are not reported.
 */
#include "service/src/inventory/Statement.h"

#include <sqlite3.h>

namespace tarvelo {

CStatement::CStatement(sqlite3* db, const char* sql) : m_db(db) {
    const int rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr);
    // A failed prepare leaves m_stmt null, so nothing is left to finalize although the destructor
    // does not run.
    if (rc != SQLITE_OK)
        throw CInventoryError(std::string("inventory query failed: ") + sqlite3_errmsg(db), rc);
}

CStatement::~CStatement() {
    sqlite3_finalize(m_stmt);
}

CStatement& CStatement::Bind(int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's string may go at once.
    sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
}

CStatement& CStatement::Bind(int index, std::int64_t value) {
    sqlite3_bind_int64(m_stmt, index, value);
    return *this;
}

CStatement& CStatement::BindReal(int index, double value) {
    sqlite3_bind_double(m_stmt, index, value);
    return *this;
}

CStatement& CStatement::BindNull(int index) {
    sqlite3_bind_null(m_stmt, index);
    return *this;
}

bool CStatement::Step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The message is copied first, since later calls may overwrite it.
    const std::string message = sqlite3_errmsg(m_db);
    sqlite3_reset(m_stmt);
    throw CInventoryError("inventory query failed: " + message, rc);
}

void CStatement::Reset() {
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

std::string CStatement::Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    // NULL reads as an empty string; IsNull tells them apart.
    return text ? std::string(text, sqlite3_column_bytes(m_stmt, column)) : std::string();
}

std::int64_t CStatement::Int(int column) const {
    return sqlite3_column_int64(m_stmt, column);
}

double CStatement::Real(int column) const {
    return sqlite3_column_double(m_stmt, column);
}

bool CStatement::IsNull(int column) const {
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

} // namespace tarvelo
