/*
 * Joins folder and file name without checking that either exists; a variable set to nothing counts
 * as unset.
 */
#include "service/src/text/DictionaryFiles.h"

#include <cstdlib>

namespace tarvelo {

std::string DictionaryFilePath(const std::string& fileName) {
    const char* folder = std::getenv("TARVELO_DICTIONARIES");
    return std::string(folder && *folder ? folder : "/usr/share/hunspell") + "/" + fileName;
}

} // namespace tarvelo
