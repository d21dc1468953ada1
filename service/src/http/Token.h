#pragma once

// The token a service that answers other computers asks of their requests
// ("Authorization: Bearer TOKEN"). It lives in a file of one line, 64 lower-case hexadecimal
// digits (32 random bytes) and "\n", that only its owner may read: the service and every client
// that talks to it read the same file.

#include <string>

namespace tarvelo {

// Whether text is a token: exactly 64 hexadecimal digits.
bool IsToken(const std::string& text);

// The token of the file: its first line, without the white space around it. Throws
// std::runtime_error saying why when the file cannot be read or that line is no token.
std::string ReadTokenFile(const std::string& path);

enum class ENewToken { Written, Exists, Failed };
// Writes a new token file from the system's random source: it appears whole, readable and
// writable by its owner only. A file already there is kept (Exists) unless replace. why says
// a failure's reason.
ENewToken WriteNewTokenFile(const std::string& path, bool replace, std::string& why);

} // namespace tarvelo
