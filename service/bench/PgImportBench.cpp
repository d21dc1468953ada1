// Imports into PostgreSQL against imports into SQLite.

#include "service/bench/PgImportBench.h"

#include "service/src/inventory/Import.h"
#include "service/src/postgres/PgConnection.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace tarvelo {
namespace {

// Seconds of the two imports into one target; rows and keywords both come from the full import.
struct STimes {
    double full = 0, small = 0;
    std::int64_t rows = 0, keywords = 0;
};

// The order matters: the small file has to meet an inventory that the full one has already filled.
// The target may be an SQLite path or a PostgreSQL URL, so both sides run the same code.
STimes ImportBoth(const std::string& target, const std::string& tsv, const std::string& small) {
    SImportOptions options;
    options.progress = SImportOptions::EProgress::Never;
    options.note = "generated benchmark keywords";
    STimes times;
    const SImportResult full = ImportFiles(target, {tsv}, options, nullptr);
    times.full = full.seconds;
    times.rows = full.files[0].rowsRead;
    times.keywords = full.keywordsAfter;
    times.small = ImportFiles(target, {small}, options, nullptr).seconds;
    return times;
}

} // namespace

void PgImportsAgainstSqlite(const std::string& dir, const std::string& tsv,
                            const std::string& small) {
    // libpq takes a socket's folder by its absolute path only.
    const std::string cluster = std::filesystem::absolute(dir + "/postgres").string();
    // A failed start only skips this benchmark; the caller carries on with the next one.
    if (std::system(("tools/pg-cluster.sh start '" + cluster + "' >/dev/null").c_str()) != 0) {
        std::printf("postgres: no cluster could be started (tools/pg-cluster.sh): not measured\n");
        return;
    }
    // The host is a folder, so libpq connects through the Unix socket in it: a cluster at
    // /tmp/b/postgres gives host=/tmp/b/postgres/socket.
    const std::string url = "postgresql:///tarvelo_bench?host=" + cluster + "/socket&user=tarvelo";
    {
        // PostgreSQL cannot drop the database a session is connected to, hence the detour through
        // the postgres database. DROP and CREATE go out separately because neither may run inside
        // a transaction block. FORCE ends sessions still open on the old database.
        CPgConnection admin("postgresql:///postgres?host=" + cluster + "/socket&user=tarvelo");
        admin.Exec("DROP DATABASE IF EXISTS tarvelo_bench WITH (FORCE)");
        admin.Exec("CREATE DATABASE tarvelo_bench ENCODING 'UTF8' TEMPLATE template0");
    }
    const std::string db = dir + "/postgres-against.db";
    for (const char* suffix : {"", "-wal", "-shm"})
        std::remove((db + suffix).c_str());
    const STimes sqlite = ImportBoth(db, tsv, small);
    const STimes pg = ImportBoth(url, tsv, small);
    std::printf("import into SQLite:     %lld rows in %.2f s = %.0f rows/s; 100 rows into %lld "
                "keywords in %.3f s\n",
                static_cast<long long>(sqlite.rows), sqlite.full, sqlite.rows / sqlite.full,
                static_cast<long long>(sqlite.keywords), sqlite.small);
    std::printf("import into PostgreSQL: %lld rows in %.2f s = %.0f rows/s; 100 rows into %lld "
                "keywords in %.3f s\n",
                static_cast<long long>(pg.rows), pg.full, pg.rows / pg.full,
                static_cast<long long>(pg.keywords), pg.small);
    // The two ratios point in opposite ways: above 1, the first means PostgreSQL is faster, the
    // second that it is slower. For example, 50,000 rows/s against 100,000 prints 0.50 x.
    std::printf("PostgreSQL / SQLite: rows/s of the full import %.2f x; time of the 100 rows "
                "%.2f x\n",
                (pg.rows / pg.full) / (sqlite.rows / sqlite.full), pg.small / sqlite.small);
    std::system(("tools/pg-cluster.sh stop '" + cluster + "'").c_str());
}

} // namespace tarvelo
