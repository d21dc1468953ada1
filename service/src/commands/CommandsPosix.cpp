// Linux has no commands of its own: the common ones (main.cpp) are all there is.

#include "service/src/commands/PlatformCommands.h"

#include <iostream>

namespace tarvelo::platform {

void AddCommands(CLI::App&, const std::string&) {}

int RunCommand() {
    return -1;
}

int RunDoubleClicked() {
    return -1;
}

bool DroppedOnTheProgram(const std::vector<std::string>&) {
    return false;
}

void WaitForAKeyIfAlone() {}

// A server has no desktop to assume: the address, for the user to open.
int OpenInBrowser(const std::string& url) {
    std::cout << "Open " << url << " in your browser.\n";
    return 0;
}

} // namespace tarvelo::platform
