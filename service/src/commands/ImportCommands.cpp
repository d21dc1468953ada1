/*
 * Prints an inventory's imports, takes one of them back, or empties the inventory, and turns the
 * outcome into an exit status. Each command first asks OnlyForSqlite, which ends it with status 1
 * for a PostgreSQL address, and then hands the work to the inventory functions inside a try block.
 * Results go to standard output, while an exception is worded by Failed on standard error and
 * gives status 1. StartOverCommand may put a question in between, and changes nothing unless the
 * answer is yes.
 */
#include "service/src/commands/ImportCommands.h"

#include "service/src/export/Progress.h"
#include "service/src/export/Reader.h"
#include "service/src/inventory/Imports.h"
#include "service/src/inventory/Inventory.h"
#include "service/src/platform/Platform.h"
#include "service/src/text/Text.h"
#ifdef TARVELO_POSTGRES
#include "service/src/postgres/PgConnection.h"
#endif

#include <iomanip>
#include <iostream>

namespace tarvelo {
namespace {

// The ending shared by the catch blocks of the three commands. what is printed right before the
// error's text, so it brings its own colon and space, or is empty.
int Failed(const char* what, const std::exception& error) {
    std::cerr << "tarvelo-suggest: " << what << error.what() << "\n";
    return 1;
}

// "a.tsv (Semrush), b.csv (plain CSV)"
std::string FileList(const SImportRecord& record) {
    std::string list;
    for (const SImportedFile& file : record.files)
        list += (list.empty() ? "" : ", ") + file.name +
                (file.format.empty() ? "" : " (" + file.format + ")");
    return list;
}

// The commands that take an import back need the sources of the keywords, which an inventory
// kept in PostgreSQL does not keep: true, with the words why, for one.
bool OnlyForSqlite(const std::string& dbPath, const char* command, const char* why) {
#ifdef TARVELO_POSTGRES
    // true means the caller has to stop with a failing status, the reason being printed already.
    // In a build without PostgreSQL the path is not looked at and the answer is false.
    if (IsPostgresUrl(dbPath)) {
        std::cerr << "tarvelo-suggest: " << command << " works on SQLite inventories; " << why
                  << "\n";
        return true;
    }
#else
    (void)dbPath, (void)command, (void)why;
#endif
    return false;
}

} // namespace

int PrintImports(const std::string& dbPath) {
    if (OnlyForSqlite(dbPath, "imports",
                      "an inventory kept in PostgreSQL keeps no record of which import each "
                      "count came from"))
        return 1;
    try {
        CInventory inventory(dbPath, CInventory::EMode::ReadOnly);
        const std::vector<SImportRecord> imports = ListImports(inventory);
        if (imports.empty()) {
            std::cout << "no imports kept in " << dbPath
                      << " yet: an inventory keeps them from its next import on\n";
            return 0;
        }
        // setw holds for one item, but left stays in force until right is set, so each row goes
        // back to right before its numbers.
        std::cout << std::setw(5) << "id"
                  << "  " << std::left << std::setw(23) << "when" << std::right << std::setw(10)
                  << "new" << std::setw(10) << "updated" << std::setw(10) << "counts"
                  << "  files\n";
        for (const SImportRecord& record : imports) {
            const std::string when = record.importedAt.empty() ? "-" : record.importedAt;
            std::cout << std::setw(5) << record.id << "  " << std::left << std::setw(23) << when
                      << std::right << std::setw(10) << GroupDigits(record.added) << std::setw(10)
                      << GroupDigits(record.updated) << std::setw(10)
                      << GroupDigits(record.keywords) << "  " << FileList(record) << "\n";
            // The 7 blanks are the 5 of the id and the 2 after it, so the note starts under the
            // `when` column.
            if (!record.note.empty())
                std::cout << std::setw(7) << ""
                          << "what the counts are: " << record.note << "\n";
        }
        std::cout << "counts: how many keywords have their count from that import now; `forget "
                     "ID` takes one back\n";
        return 0;
    } catch (const std::exception& error) {
        return Failed("", error);
    }
}

int Forget(const std::string& dbPath, std::int64_t importId) {
    if (OnlyForSqlite(dbPath, "forget",
                      "an inventory kept in PostgreSQL keeps no record of the counts an import "
                      "replaced, so nothing changed"))
        return 1;
    try {
        CProgress progress(platform::StderrIsTerminal() ? &std::cerr : nullptr);
        const SForgetResult result = ForgetImport(dbPath, importId, progress);
        std::cout << "forgot import " << importId << " (" << FileList(result.forgotten)
                  << "): removed " << GroupDigits(result.removed) << " keywords, counts put back "
                  << GroupDigits(result.restored) << ", inventory now "
                  << GroupDigits(result.keywordsAfter) << " keywords\n";
        return 0;
    } catch (const std::exception& error) {
        return Failed("forget failed, the inventory is unchanged: ", error);
    }
}

int StartOverCommand(const std::string& dbPath, bool yes) {
    if (OnlyForSqlite(dbPath, "start-over",
                      "nothing changed; an inventory kept in PostgreSQL is emptied by making its "
                      "database anew"))
        return 1;
    // Worked out before the question, so the path the user agrees to is the one StartOver is
    // given.
    const std::string copyPath = StartOverCopyPath(dbPath);
    if (!yes) {
        // Nobody can answer when the input is a pipe or a file, so without --yes this is a refusal
        // and not a wait for a line.
        if (!platform::StdinIsTerminal()) {
            std::cerr << "tarvelo-suggest: start-over empties " << dbPath
                      << "; give --yes to do so without being asked\n";
            return 2;
        }
        std::int64_t keywords = 0;
        // The count is for the question only. The inventory opened for it is closed at the end of
        // this block, before StartOver works on the same path; one that cannot be read ends the
        // command here.
        try {
            CInventory inventory(dbPath, CInventory::EMode::ReadOnly);
            keywords = inventory.Stats().keywords;
        } catch (const std::exception& error) {
            return Failed("", error);
        }
        std::cout << "Empty the inventory " << dbPath << " of " << GroupDigits(keywords)
                  << " keywords? A copy is kept at " << copyPath << " [y/N] " << std::flush;
        // An empty line or the end of the input leaves answer empty, which counts as no. So does
        // `YES`, as only y, Y and yes are taken.
        std::string answer;
        std::getline(std::cin, answer);
        if (answer != "y" && answer != "Y" && answer != "yes") {
            std::cout << "nothing changed\n";
            return 0;
        }
    }
    try {
        const SStartOverResult result = StartOver(dbPath, copyPath);
        std::cout << "emptied " << dbPath << " of " << GroupDigits(result.keywordsBefore)
                  << " keywords; as it was, it is kept at " << result.copyPath << "\n";
        return 0;
    } catch (const std::exception& error) {
        return Failed("start-over failed, the inventory is unchanged: ", error);
    }
}

} // namespace tarvelo
