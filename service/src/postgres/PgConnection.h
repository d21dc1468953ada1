#pragma once

// A connection to a PostgreSQL server through libpq, for an inventory kept there (PgSchema.h).
// Every statement sends its values as parameters, apart from the SQL text: nothing a user typed
// or a file held becomes SQL.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct pg_conn;
struct pg_result;

namespace tarvelo {

// True for an inventory named by a PostgreSQL connection URL (postgresql://, postgres://)
// rather than by a file's path.
bool IsPostgresUrl(const std::string& path);

// A statement's values: text as PostgreSQL reads it for the parameter's type, or NULL.
using PgParams = std::vector<std::optional<std::string>>;

class CPgResult {
public:
    explicit CPgResult(pg_result* result) : m_result(result) {}
    ~CPgResult();
    CPgResult(CPgResult&& other) noexcept : m_result(other.m_result) { other.m_result = nullptr; }
    CPgResult& operator=(CPgResult&&) = delete;
    CPgResult(const CPgResult&) = delete;

    int Rows() const;
    bool IsNull(int row, int column) const;
    std::string Text(int row, int column) const;
    std::int64_t Int(int row, int column) const;
    double Real(int row, int column) const;
    pg_result* Raw() const { return m_result; }

private:
    pg_result* m_result;
};

class CPgConnection {
public:
    // Connects by a URL or key=value string as libpq takes it; throws CInventoryError with the
    // server's words when it cannot.
    explicit CPgConnection(const std::string& url);
    ~CPgConnection();
    CPgConnection(const CPgConnection&) = delete;
    CPgConnection& operator=(const CPgConnection&) = delete;

    // Runs one statement; throws CInventoryError with the server's words when it fails.
    CPgResult Exec(const std::string& sql, const PgParams& params = {});
    // Runs statements of the program's own, several separated by semicolons, with no values.
    void ExecScript(const char* sql);
    // write() in one transaction: committed when it returns, rolled back when it throws.
    void Transaction(const std::function<void()>& write);
    // Rows sent by COPY ... FROM STDIN: the statement, then each line as COPY's text format takes
    // it (see CopyField), then the end.
    void CopyIn(const std::string& copySql, const std::function<void(std::string& line)>& rows);
    // True when the server is a standby that only reads (a replica).
    bool IsStandby();
    // host:port of the server, as libpq reached it, for messages.
    std::string ServerName() const;
    pg_conn* Handle() const { return m_conn; }

private:
    pg_conn* m_conn = nullptr;
};

// Appends a value for COPY's text format: backslash, tab, newline and carriage return escaped.
void AppendCopyField(std::string& line, const std::string& value);

} // namespace tarvelo
