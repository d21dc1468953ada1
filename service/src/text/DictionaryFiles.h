#pragma once

// Where the Hunspell dictionaries are: the folder named by the environment variable
// TARVELO_DICTIONARIES when it is set (the tests' own dictionaries), else natively
// /usr/share/hunspell (where Debian's hunspell-* packages put them), and on Windows the folder
// `dictionaries` beside the running program (DictionaryFilesPosix.cpp, DictionaryFilesWindows.cpp).

#include <string>

namespace tarvelo {

// The path of a file of the dictionaries' folder ("ru_RU.aff") as the narrow file functions
// that Hunspell uses open it: on Windows in the ANSI code page, through the folder's short
// (8.3) name where the ANSI code page cannot write its long one. Empty when there is no folder
// or it cannot be named so.
std::string DictionaryFilePath(const std::string& fileName);

} // namespace tarvelo
