/*
 * Declares the access options on a command, turns the parsed values into the rules a service
 * starts with, and writes them back as arguments for another command line. AddAccessOptions binds
 * the parser to an SAccessOptions, so that object must outlive the parsing. AccessRulesFor then
 * needs the values the parser has checked, and AccessArguments reads the same values.
 */
#include "service/src/commands/AccessOptions.h"

#include "service/src/http/Server.h"
#include "service/src/http/Token.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <stdexcept>

namespace tarvelo {
namespace {

// 0.0.0.0 and :: are every address, none a Host would name.
bool IsEveryAddress(const std::string& host) {
    return host == "0.0.0.0" || host == "::" || host == "[::]";
}

} // namespace

void AddAccessOptions(CLI::App& command, SAccessOptions& options) {
    command.add_option(
        "--token-file", options.tokenFile,
        "Requests from other computers must send the token of this file "
        "(Authorization: Bearer TOKEN; `tarvelo-suggest token new FILE` makes "
        "one); needed to listen beyond loopback; with --upstream, sent to the team's "
        "service too");
    command
        .add_option("--allow-host", options.allowHosts,
                    "Answer requests naming this host (NAME or NAME:PORT) besides localhost "
                    "and the address listened on, such as the name a reverse proxy serves; "
                    "repeatable")
        ->check(CLI::Validator(
            [](std::string& text) {
                // The parsed host is thrown away here, as only the verdict counts: an empty string
                // accepts the text, any other is the error shown.
                SAllowedHost host;
                return ParseAllowedHost(text, host)
                           ? std::string()
                           : "--allow-host wants NAME or NAME:PORT, not \"" + text + "\"";
            },
            "NAME"));
    command.add_flag("--allow-imports", options.allowImports,
                     "Take imports (and forgetting imports, starting over) from other "
                     "computers too, with the token; without it they may only search");
}

bool AccessRulesFor(const SAccessOptions& options, const std::string& listenHost,
                    SAccessRules& rules, std::string& why) {
    // Starts from fresh rules, so nothing from an earlier call survives, even when this one fails.
    rules = SAccessRules();
    const bool beyondLoopback = !IsLoopbackListen(listenHost);
    if (options.tokenFile.empty()) {
        if (beyondLoopback)
            why = "listening on " + UrlHost(listenHost) +
                  " lets other computers ask the service: give it --token-file FILE, whose "
                  "token they must send (tarvelo-suggest token new FILE makes one)";
        else if (!options.allowHosts.empty() || options.allowImports)
            why = "--allow-host and --allow-imports are for requests from other computers, "
                  "which need the service's token: give --token-file FILE too";
        // True exactly when neither message above was set. Without a token file, a loopback
        // address alone may start, but the same address with one --allow-host may not.
        return !beyondLoopback && options.allowHosts.empty() && !options.allowImports;
    }
    try {
        rules.token = ReadTokenFile(options.tokenFile);
    } catch (const std::runtime_error& error) {
        why = error.what();
        return false;
    }
    for (const std::string& text : options.allowHosts) {
        SAllowedHost host;
        // The result is not looked at because the option's validator has already refused any text
        // that does not parse; values filled in another way need that check first.
        ParseAllowedHost(text, host);
        rules.hosts.push_back(host);
    }
    if (!IsEveryAddress(listenHost)) {
        SAllowedHost listened;
        ParseAllowedHost(UrlHost(listenHost), listened);
        rules.listenHost = listened.name;
    }
    rules.importsFromOtherHosts = options.allowImports;
    return true;
}

// Each option name and each value is an element of its own, so the caller can quote values
// separately. Hosts a and b with imports allowed give --allow-host, a, --allow-host, b,
// --allow-imports.
std::vector<std::string> AccessArguments(const SAccessOptions& options) {
    std::vector<std::string> arguments;
    if (!options.tokenFile.empty()) {
        std::error_code error;
        arguments.push_back("--token-file");
        // A relative path would be looked up from whatever directory the later command starts in,
        // so it is fixed against the current one now.
        arguments.push_back(
            std::filesystem::absolute(std::filesystem::u8path(options.tokenFile), error)
                .u8string());
    }
    for (const std::string& host : options.allowHosts) {
        arguments.push_back("--allow-host");
        arguments.push_back(host);
    }
    if (options.allowImports)
        arguments.push_back("--allow-imports");
    return arguments;
}

} // namespace tarvelo
