#pragma once

// Import of keyword inventories: every file is read (export/Reader.h) and checked first, then
// the inventory changes in one transaction, so an import is all or nothing.

#include "service/src/export/Reader.h"
#include "service/src/inventory/Inventory.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <unordered_map>
#include <vector>

namespace tarvelo {

class CInventory;
class CProgress;

struct SImportResult {
    std::vector<SFileReport> files;
    std::int64_t keywordsBefore = 0, keywordsAfter = 0, added = 0, updated = 0;
    bool converted = false;  // an inventory of an earlier format was converted
    int convertedFrom = 0;   // from this format
    std::int64_t merged = 0; // its keywords that, converted, had one key with another
    // The languages its Latin-script words are stemmed in now ("en de"), and whether they
    // changed (the word index was made anew for them).
    std::string languages;
    bool languagesChanged = false;
    bool languagesGuessed = false; // named by no one: guessed from the keywords
    // Rows that could not be stored (its own, re-keyed by the conversion or stored again by a
    // rebuild), kept in the table refused_keyword: how many, and the first kRefusedShown.
    static constexpr std::size_t kRefusedShown = 10;
    std::int64_t refusedStoredCount = 0;
    std::vector<SRefusedKeyword> refusedStored;
    double seconds = 0;
    std::int64_t importId = 0; // its row in the table import (Sources.h)
    // Whether it computed the related words anew (Related.h), and the seconds that took.
    bool relatedComputed = false;
    double relatedSeconds = 0;
    // The inventory's keywords (after the import) the served code page cannot write: how many,
    // the first few, and the ANSI code page that shows more of them than the served one
    // (0: none does). Unshown.h.
    struct SUnshown {
        std::string codePage; // its label, "windows-1252"
        std::int64_t count = 0;
        bool estimated = false; // count judged by a sample of a large inventory
        std::vector<std::string> examples;
        unsigned better = 0;
    } unshown;
};

// An import's first step: reads and checks every file, so that nothing changes when one cannot
// be imported. One row per keyword and file (KeepOnePerFile); result.files gets each file's
// report. Throws CImportError naming the file.
std::vector<SImportRow> ReadImportFiles(const std::vector<std::string>& files,
                                        const SImportOptions& options, CProgress& progress,
                                        SImportResult& result);

// The languages the inventory's Latin-script words are stemmed in after this import: those
// the user gives, or the inventory's own (stored, "en de") with any the imported keywords are
// guessed to add; English when nothing tells. Sets result.languagesGuessed when guessed.
std::string ChooseLanguages(const std::string& stored, const std::vector<SImportRow>& rows,
                            const SImportOptions& options, SImportResult& result);

// Imports the files into the inventory at dbPath (created when missing), all or nothing; an
// inventory named by a PostgreSQL URL is imported into there (PgImport.h).
// Duplicates: within one import the highest count wins; an imported keyword replaces the
// count the inventory had. Each file's own rows are kept as the keywords' sources (Sources.h).
// Progress goes to progressOut (a terminal) when given.
SImportResult ImportFiles(const std::string& dbPath, const std::vector<std::string>& files,
                          const SImportOptions& options, std::ostream* progressOut);
SImportResult ImportFiles(const std::string& dbPath, const std::vector<std::string>& files,
                          const SImportOptions& options, CProgress& progress);

// The rows into the open inventory, in one transaction: they merge into it, or it is rebuilt
// from them and its own rows when they are many (or it has format 1 or 2, whose keys are rekeyed);
// a log row for each of result.files, and the import's sources (Sources.h); result's counts
// filled. One row per keyword and file (SImportRow::file, its index in result.files; ImportFiles
// merges duplicates within a file): a keyword gets the highest count among its files. Empties
// rows, which can be large.
void StoreRows(CInventory& inventory, std::vector<SImportRow>& rows, const SImportOptions& options,
               SImportResult& result, CProgress& progress);

// One row per keyword for the file whose rows begin at first (each given the file's index):
// the highest count wins, and its further columns with it. Every row whose keyword an earlier
// row of the import had counts into report.duplicates; seen holds the import's keywords with
// their latest rows.
void KeepOnePerFile(std::vector<SImportRow>& rows, std::size_t first, std::uint32_t file,
                    std::unordered_map<std::string, std::size_t>& seen, SFileReport& report);

// The per-file report for people: what was read, skipped, refused and assumed.
std::string FormatReport(const SImportResult& result);

// The time an import is logged with, "2026-01-31 12:00:00 UTC" (the packaging's when it is
// reproducible: Reproducible.h).
std::string LogTime();

// After a transaction that changed the inventory at dbPath committed, through a connection to
// the file written: the folder's private names tidied, and a check that this file is still the
// one at the path. Throws CImportError with replaced (what the change did, and where) when not.
void CheckStillInPlace(const std::string& dbPath, const SFileIdentity& written,
                       const std::string& replaced);

} // namespace tarvelo
