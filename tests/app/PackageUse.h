#pragma once

// What the tests of the release package and of its installer check alike: the rows the
// package's service prints for a term (`query`), and the package's tarvelo.exe showing those
// rows when a user searches for the term through its dialog.

#include "tests/support/ProcessOutput.h"

#include <ostream>
#include <string>
#include <vector>

struct SRow {
    std::string keyword;
    long long count = 0;
    bool operator==(const SRow& other) const {
        return keyword == other.keyword && count == other.count;
    }
};

inline void PrintTo(const SRow& row, std::ostream* out) {
    *out << row.keyword << " (" << row.count << ")";
}

// Reads `query` output: "seed<TAB>keyword<TAB>count..." then "rank<TAB>keyword<TAB>count" lines.
void ParseQuery(const std::string& out, SRow& seed, std::vector<SRow>& rows);

// Starts the program (a Unix or a Windows path), clicks its keyword field, types term, presses
// Enter, and expects the list to show the rows expected with the seed placed among them by its
// count; then closes the program as a user does and expects it to end with status 0.
void ExpectSearchShows(const std::string& program, const std::string& term, const SRow& seed,
                       const std::vector<SRow>& expected);

// The unpacked package's folder, a Unix path: TARVELO_DIST_DIR, or "" when unset.
std::string DistDir();

// Runs a command line in the package's folder, as a Command Prompt opened there would.
SRun RunInFolder(const std::string& command);
