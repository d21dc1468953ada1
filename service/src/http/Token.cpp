#include "service/src/http/Token.h"

#include "service/src/platform/Platform.h"
#include "service/src/text/Hex.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace tarvelo {
namespace {

constexpr std::size_t kTokenDigits = 64;

// A token file is one short line: anything much longer is not one, and is not read whole.
constexpr std::size_t kMaxTokenFileBytes = 4096;

std::string Trimmed(const std::string& text) {
    const char* space = " \t\r\n\v\f";
    const std::size_t first = text.find_first_not_of(space);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

void RemoveFile(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::u8path(path), ignored);
}

} // namespace

bool IsToken(const std::string& text) {
    return text.size() == kTokenDigits &&
           text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

std::string ReadTokenFile(const std::string& path) {
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read the token file " + path);
    std::string head(kMaxTokenFileBytes, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    const std::string token = Trimmed(head.substr(0, head.find('\n')));
    if (!IsToken(token))
        throw std::runtime_error("the token file " + path +
                                 " does not hold a token: its first line must be 64 "
                                 "hexadecimal digits (tarvelo-suggest token new FILE makes one)");
    return token;
}

ENewToken WriteNewTokenFile(const std::string& path, bool replace, std::string& why) {
    // Written beside its place under a name of its own, then moved there in one step: a reader
    // never sees half a token, and a file already there is never opened for writing.
    const std::string token = LowerHexBytes(platform::RandomBytes(kTokenDigits / 2));
    const std::string fresh = path + ".new-" + LowerHexBytes(platform::RandomBytes(8));
    if (!platform::WriteNewOwnerOnlyFile(fresh, token + "\n", why))
        return ENewToken::Failed;
    if (replace) {
        if (platform::MoveReplacing(fresh, path, why))
            return ENewToken::Written;
    } else {
        switch (platform::MoveIfAbsent(fresh, path, why)) {
        case platform::EMove::Moved:
            return ENewToken::Written;
        case platform::EMove::TargetExists:
            RemoveFile(fresh);
            return ENewToken::Exists;
        case platform::EMove::Failed:
            break;
        }
    }
    RemoveFile(fresh);
    return ENewToken::Failed;
}

} // namespace tarvelo
