#pragma once

// What goes wrong with an inventory, said for people.

#include <stdexcept>
#include <string>

namespace tarvelo {

// A database that cannot be opened or used, with a message for people.
class CInventoryError : public std::runtime_error {
public:
    explicit CInventoryError(const std::string& what, int sqliteCode = 0)
        : std::runtime_error(what), m_nCode(sqliteCode) {}
    int SqliteCode() const { return m_nCode; } // 0 when not from SQLite

private:
    int m_nCode;
};

// An inventory kept by a database server that cannot be reached now (stopped, or the network
// down): the next request tries again.
class CInventoryUnreachable : public CInventoryError {
public:
    using CInventoryError::CInventoryError;
};

} // namespace tarvelo
