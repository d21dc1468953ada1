#pragma once

// The private PostgreSQL cluster of the tests (tools/pg-cluster.sh, started by ctest before the
// tests that need it): a primary and its replica, and databases of a test's own on it.

#include "service/src/postgres/PgConnection.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace tarvelo::test {

// The cluster's folder, or "" when the test runs without one.
inline std::string PgClusterDir() {
    const char* dir = std::getenv("TARVELO_TEST_PG_DIR");
    return dir ? dir : "";
}

// A URL of a database on the primary (or, with replica, on the replica) of the test cluster.
inline std::string PgUrl(const std::string& database, bool replica = false) {
    return "postgresql:///" + database + "?host=" + PgClusterDir() + "/socket&port=" +
           (replica ? "5433" : "5432") + "&user=tarvelo";
}

// A new, empty UTF8 database of this test's (dropped first when an earlier run left it), and
// its URL.
inline std::string NewPgDatabase(const std::string& name) {
    const std::string database = name + "_" + std::to_string(getpid());
    CPgConnection admin(PgUrl("postgres"));
    admin.Exec("DROP DATABASE IF EXISTS \"" + database + "\" WITH (FORCE)");
    admin.Exec("CREATE DATABASE \"" + database + "\" ENCODING 'UTF8' TEMPLATE template0");
    return PgUrl(database);
}

} // namespace tarvelo::test

// Skips a test run without the cluster (a test program started by hand).
#define REQUIRE_PG_CLUSTER()                                                                      \
    do {                                                                                         \
        if (tarvelo::test::PgClusterDir().empty())                                              \
            GTEST_SKIP() << "no test cluster: run through ctest (TARVELO_TEST_PG_DIR)";           \
    } while (0)
