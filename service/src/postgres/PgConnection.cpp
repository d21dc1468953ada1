// The libpq connection: statements with parameters, transactions, COPY.

#include "service/src/postgres/PgConnection.h"

#include "service/src/inventory/InventoryError.h"

#include <cstdlib>
#include <libpq-fe.h>

namespace tarvelo {
namespace {

bool StartsWith(const std::string& text, const char* prefix) {
    // Searching backwards from position 0 can match only at index 0, so a long text isn't scanned
    // to its end.
    return text.rfind(prefix, 0) == 0;
}

// Takes the connection's latest error, so it has to run before another command on that connection
// replaces it. libpq ends its messages with a newline, which is trimmed here to let the words
// close the exception's text.
[[noreturn]] void ThrowServerError(pg_conn* conn, const std::string& what) {
    std::string words = PQerrorMessage(conn);
    while (!words.empty() && (words.back() == '\n' || words.back() == ' '))
        words.pop_back();
    throw CInventoryError(what + ": " + words);
}

} // namespace

bool IsPostgresUrl(const std::string& path) {
    // Both schemes need their own test: after "postgres" the longer one goes on with "ql" where
    // the shorter has "://", so neither is a prefix of the other.
    return StartsWith(path, "postgresql://") || StartsWith(path, "postgres://");
}

CPgResult::~CPgResult() {
    PQclear(m_result);
}

int CPgResult::Rows() const {
    return PQntuples(m_result);
}

bool CPgResult::IsNull(int row, int column) const {
    return PQgetisnull(m_result, row, column) != 0;
}

std::string CPgResult::Text(int row, int column) const {
    return std::string(PQgetvalue(m_result, row, column),
                       static_cast<std::size_t>(PQgetlength(m_result, row, column)));
}

// Results come as text, so "42" is parsed to 42. A NULL reads as an empty string and gives 0 here,
// and only IsNull() tells it from a real 0.
std::int64_t CPgResult::Int(int row, int column) const {
    return std::strtoll(PQgetvalue(m_result, row, column), nullptr, 10);
}

double CPgResult::Real(int row, int column) const {
    return std::strtod(PQgetvalue(m_result, row, column), nullptr);
}

CPgConnection::CPgConnection(const std::string& url) : m_conn(PQconnectdb(url.c_str())) {
    if (PQstatus(m_conn) != CONNECTION_OK) {
        std::string words = PQerrorMessage(m_conn);
        // The destructor doesn't run when the constructor throws, so the connection is freed here,
        // after its message has been copied out.
        PQfinish(m_conn);
        m_conn = nullptr;
        while (!words.empty() && (words.back() == '\n' || words.back() == ' '))
            words.pop_back();
        throw CInventoryError("cannot connect to the PostgreSQL inventory: " + words);
    }
    // Messages of the server go to the caller's exceptions, not to stderr.
    PQsetNoticeProcessor(m_conn, [](void*, const char*) {}, nullptr);
}

CPgConnection::~CPgConnection() {
    PQfinish(m_conn);
}

// The first of params fills $1, the second $2, and an empty optional goes as SQL NULL. The
// pointers in values refer to the strings in params, which outlive this blocking call. Rows or a
// plain success are both accepted.
CPgResult CPgConnection::Exec(const std::string& sql, const PgParams& params) {
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const std::optional<std::string>& param : params)
        values.push_back(param ? param->c_str() : nullptr);
    CPgResult result(PQexecParams(m_conn, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                  values.data(), nullptr, nullptr, 0));
    const ExecStatusType status = PQresultStatus(result.Raw());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        ThrowServerError(m_conn, "the PostgreSQL inventory refused a statement");
    return result;
}

// Unlike Exec(), this can run several statements separated by semicolons, but takes no parameters.
// PQexec reports only the last result, so a script that ends in a SELECT counts as refused.
void CPgConnection::ExecScript(const char* sql) {
    CPgResult result(PQexec(m_conn, sql));
    if (PQresultStatus(result.Raw()) != PGRES_COMMAND_OK)
        ThrowServerError(m_conn, "the PostgreSQL inventory refused a statement");
}

// Not to be nested: PostgreSQL only warns at a second BEGIN, and the inner COMMIT would end the
// outer transaction.
void CPgConnection::Transaction(const std::function<void()>& write) {
    Exec("BEGIN");
    try {
        write();
        Exec("COMMIT");
    } catch (...) {
        // Goes around Exec() so that a failing rollback can't throw and hide the first error.
        PQclear(PQexec(m_conn, "ROLLBACK"));
        throw;
    }
}

// Calls rows with a cleared line until it leaves the line empty, which ends the copy. Each line is
// one row without its newline, added here.
void CPgConnection::CopyIn(const std::string& copySql,
                           const std::function<void(std::string& line)>& rows) {
    PGresult* started = PQexec(m_conn, copySql.c_str());
    const bool copying = PQresultStatus(started) == PGRES_COPY_IN;
    PQclear(started);
    if (!copying)
        ThrowServerError(m_conn, "the PostgreSQL inventory refused a copy");
    std::string line;
    std::string buffer;
    bool failed = false;
    try {
        for (;;) {
            line.clear();
            rows(line);
            if (line.empty())
                break;
            buffer += line;
            buffer += '\n';
            // Rows are sent in batches of about 1 MiB, which bounds memory however many there are.
            if (buffer.size() >= (1 << 20)) {
                failed = PQputCopyData(m_conn, buffer.data(), static_cast<int>(buffer.size())) != 1;
                buffer.clear();
                if (failed)
                    break;
            }
        }
    } catch (...) {
        // An error text instead of null makes the server fail the COPY, so the rows already sent
        // are discarded.
        PQputCopyEnd(m_conn, "the rows could not be read");
        PQclear(PQgetResult(m_conn));
        throw;
    }
    if (!failed && !buffer.empty())
        failed = PQputCopyData(m_conn, buffer.data(), static_cast<int>(buffer.size())) != 1;
    // Sent even after a failure, to take the connection out of copy mode.
    if (PQputCopyEnd(m_conn, nullptr) != 1)
        failed = true;
    PGresult* ended = PQgetResult(m_conn);
    failed = failed || PQresultStatus(ended) != PGRES_COMMAND_OK;
    PQclear(ended);
    // libpq accepts the next command only once PQgetResult has returned null.
    while (PGresult* more = PQgetResult(m_conn))
        PQclear(more);
    if (failed)
        ThrowServerError(m_conn, "the PostgreSQL inventory refused copied rows");
}

bool CPgConnection::IsStandby() {
    return Exec("SELECT pg_is_in_recovery()").Text(0, 0) == "t";
}

std::string CPgConnection::ServerName() const {
    const char* host = PQhost(m_conn);
    const char* port = PQport(m_conn);
    return std::string(host ? host : "") + ":" + (port ? port : "");
}

// In COPY's text format a tab separates columns, a newline ends the row and \N means NULL.
// Escaping the backslash keeps a value of \N as text: it goes out as \\N. The caller adds the tabs
// between fields itself.
void AppendCopyField(std::string& line, const std::string& value) {
    for (const char c : value) {
        switch (c) {
        case '\\': line += "\\\\"; break;
        case '\t': line += "\\t"; break;
        case '\n': line += "\\n"; break;
        case '\r': line += "\\r"; break;
        default: line += c;
        }
    }
}

} // namespace tarvelo
