#pragma once

// The options of serve (and of install on Windows) that let other computers use the service
// (Access.h): --token-file, --allow-host and --allow-imports.

#include "service/src/http/Access.h"

#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace tarvelo {

struct SAccessOptions {
    std::string tokenFile;
    std::vector<std::string> allowHosts;
    bool allowImports = false;
};

void AddAccessOptions(CLI::App& command, SAccessOptions& options);

// The rules of a service listening on host (as --listen named it): false with why when the
// options do not make a service that may start. A service that answers other computers (it
// listens beyond loopback, or is told of another host it answers to) needs a token, and every
// option here is about other computers, so each needs the token file too.
bool AccessRulesFor(const SAccessOptions& options, const std::string& listenHost,
                    SAccessRules& rules, std::string& why);

// The options again, for a command line that serves with them (install's logon entry); the
// token file's path made absolute.
std::vector<std::string> AccessArguments(const SAccessOptions& options);

} // namespace tarvelo
