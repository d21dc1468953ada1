/*
 * Declares the `token new` command and, once the arguments are parsed, writes the token file and
 * tells the user how it went. AddTokenCommand ties the parser to the caller's STokenOptions and
 * NewToken reads them, so the parse has to come between the two calls.
 */
#include "service/src/commands/TokenCommand.h"

#include "service/src/http/Token.h"

#include <CLI/CLI.hpp>
#include <iostream>

namespace tarvelo {

CLI::App* AddTokenCommand(CLI::App& app, STokenOptions& options) {
    CLI::App* token =
        app.add_subcommand("token", "Tokens for a service that answers other computers");
    // `token` by itself is a mistake the parser reports.
    token->require_subcommand(1);
    CLI::App* make = token->add_subcommand(
        "new", "Write a new token file, readable by you only (serve --token-file reads it)");
    // The parser keeps references to the fields of options and writes them while parsing, so the
    // struct has to live until the parse is done.
    make->add_option("file", options.file, "The token file to make")->required();
    make->add_flag("--replace", options.replace,
                   "Replace the file when it is there (clients with the old token are then "
                   "refused)");
    return make;
}

int NewToken(const STokenOptions& options) {
    std::string why;
    switch (WriteNewTokenFile(options.file, options.replace, why)) {
    case ENewToken::Written:
        std::cout << "tarvelo-suggest: wrote a new token to " << options.file
                  << "; serve --token-file " << options.file
                  << " asks it of other computers, which send it as "
                     "\"Authorization: Bearer TOKEN\"\n";
        return 0;
    case ENewToken::Exists:
        std::cerr << "tarvelo-suggest: " << options.file
                  << " is there already; left as it is (give --replace to make a new token "
                     "in its place)\n";
        return 2;
    // Leaves the switch for the message below, the one that needs why.
    case ENewToken::Failed:
        break;
    }
    std::cerr << "tarvelo-suggest: cannot write the token file " << options.file << ": " << why
              << "\n";
    return 1;
}

} // namespace tarvelo
