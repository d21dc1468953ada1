#pragma once

// `tarvelo-suggest token new FILE [--replace]`: a new token file (Token.h) for a service that
// answers other computers and for the clients that talk to it.
//
// Exit status: 0 written, 1 failed, 2 the file is there already (without --replace).

#include <string>

namespace CLI {
class App;
}

namespace tarvelo {

struct STokenOptions {
    std::string file;
    bool replace = false;
};

// The command "token" with its one subcommand "new"; returns "new", which was given when it
// is set after parsing.
CLI::App* AddTokenCommand(CLI::App& app, STokenOptions& options);
int NewToken(const STokenOptions& options);

} // namespace tarvelo
