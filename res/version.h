// The version of Tarvelo, in the version blocks of both programs; tools/dist.sh reads
// TARVELO_VERSION from here for the package's names.
#pragma once

#define TARVELO_VERSION        "1.31"
#define TARVELO_VERSION_FIELDS 1, 31, 0, 0
