#include "service/src/http/Token.h"

#include <filesystem>
#include <fstream>

namespace tarvelo {

bool ReadTokenFile(const std::string& path, std::string& token, std::string& why) {
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line)) {
        why = "cannot read the token file " + path;
        return false;
    }
    const char* space = " \t\r\n\v\f";
    const std::size_t first = line.find_first_not_of(space);
    token = first == std::string::npos
                ? std::string()
                : line.substr(first, line.find_last_not_of(space) - first + 1);
    if (token.size() != 64 || token.find_first_not_of("0123456789abcdef") != std::string::npos) {
        why = "the token file " + path + " does not hold a token (64 lowercase hexadecimal digits)";
        token.clear();
        return false;
    }
    return true;
}

} // namespace tarvelo
