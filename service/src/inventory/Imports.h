#pragma once

// The imports an inventory holds (Sources.h): listing them, taking one back, starting over.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace tarvelo {

class CInventory;
class CProgress;

struct SImportedFile {
    std::int64_t id = 0;
    std::string name, format, location, language, database, currency;
    std::int64_t rows = 0;
};

struct SImportRecord {
    std::int64_t id = 0;
    std::string importedAt, note;
    bool before = false; // the keywords the inventory held before it kept their sources
    std::vector<SImportedFile> files;
    std::int64_t added = 0, updated = 0; // keywords new, and keywords whose count it replaced
    std::int64_t keywords = 0;           // keywords whose count it gives now
};

// Every import, newest first. Empty for an inventory that kept no sources yet.
std::vector<SImportRecord> ListImports(CInventory& inventory);

struct SForgetResult {
    SImportRecord forgotten;
    std::int64_t removed = 0;  // keywords only that import held, gone
    std::int64_t restored = 0; // keywords whose count an earlier import gives again
    std::int64_t keywordsAfter = 0;
    double seconds = 0;
};

// Takes the import back, all or nothing: what only it brought leaves the inventory, and every
// count it replaced is the earlier import's again. Throws CImportError for an id the inventory
// has no import of.
SForgetResult ForgetImport(const std::string& dbPath, std::int64_t importId, CProgress& progress);

struct SStartOverResult {
    std::string copyPath; // where the inventory as it was is kept
    std::int64_t keywordsBefore = 0;
};

// Empties the inventory in place (a server reading it goes on reading the emptied file),
// keeping a consistent copy of it beside it first: at copyPath, or at StartOverCopyPath's.
SStartOverResult StartOver(const std::string& dbPath);
SStartOverResult StartOver(const std::string& dbPath, const std::string& copyPath);

// inventory-before-start-over-YYYYMMDD-HHMMSS.db (now, UTC) beside the inventory, with "-2",
// "-3", ... when one of that second is there already.
std::string StartOverCopyPath(const std::string& dbPath);

} // namespace tarvelo
