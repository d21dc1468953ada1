/*
 * Measures what keeping the sources of imports costs, in file size and in time. The inventory is
 * first written out as two compacted copies, one of them stripped of its source tables, and their
 * sizes are compared. Then the inventory itself is changed: a generated file is imported, and the
 * id of that import goes to ForgetImport, which takes it back.
 */
#include "service/bench/SourcesBench.h"

#include "service/src/export/Progress.h"
#include "service/src/inventory/Import.h"
#include "service/src/inventory/Imports.h"
#include "service/src/inventory/Inventory.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace tarvelo {
namespace {

std::int64_t VacuumedSize(const std::string& db, const std::string& copy, bool withSources) {
    // VACUUM INTO refuses a target file that already has content, so remains of an earlier run
    // must go first.
    for (const char* suffix : {"", "-wal", "-shm"})
        std::remove((copy + suffix).c_str());
    {
        CInventory inventory(db, CInventory::EMode::ReadOnly);
        CStatement vacuum(inventory.Handle(), "VACUUM INTO ?1");
        vacuum.Bind(1, copy);
        vacuum.Step();
    }
    if (!withSources) {
        CInventory inventory(copy, CInventory::EMode::ReadWrite);
        // keyword_source refers to import_file, and that to import, so the tables go in that
        // order. The second VACUUM is needed because dropped tables leave free pages in the file.
        inventory.Exec("DROP TABLE keyword_source; DROP TABLE import_file; DROP TABLE import;"
                       "VACUUM");
    }
    // Read only after the inventories above have gone out of scope and closed the copy.
    const std::int64_t size = static_cast<std::int64_t>(std::filesystem::file_size(copy));
    for (const char* suffix : {"", "-wal", "-shm"})
        std::remove((copy + suffix).c_str());
    return size;
}

} // namespace

void SourcesCosts(const std::string& dir, const std::string& db) {
    const std::int64_t with = VacuumedSize(db, dir + "/sources-with.db", true);
    const std::int64_t without = VacuumedSize(db, dir + "/sources-without.db", false);
    std::printf("sources: inventory %.1f MB with them, %.1f MB without = %.2f x\n", with / 1e6,
                without / 1e6, static_cast<double>(with) / static_cast<double>(without));

    const std::string rows = dir + "/keywords-1000.tsv";
    {
        // The scope closes the stream, so all rows are on disk before ImportFiles reads them.
        std::ofstream out(rows, std::ios::trunc);
        out << "Keyword\tAvg. monthly searches\n";
        for (int i = 0; i < 1000; ++i)
            out << "sourced keyword " << i << '\t' << 100 + i * 13 << '\n';
    }
    SImportOptions options;
    options.progress = SImportOptions::EProgress::Never;
    const SImportResult imported = ImportFiles(db, {rows}, options, nullptr);
    CProgress progress(nullptr);
    const SForgetResult forgotten = ForgetImport(db, imported.importId, progress);
    std::printf("forget: the last import (1,000 rows) of %lld keywords in %.3f s, its import "
                "%.3f s = %.2f x the import (%lld removed)\n",
                static_cast<long long>(imported.keywordsAfter), forgotten.seconds,
                imported.seconds, forgotten.seconds / imported.seconds,
                static_cast<long long>(forgotten.removed));
}

} // namespace tarvelo
