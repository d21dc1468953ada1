// Linux has no commands of its own: the common ones (main.cpp) are all there is.

#include "service/src/commands/PlatformCommands.h"

namespace tarvelo::platform {

void AddCommands(CLI::App&, const std::string&) {}

int RunCommand() {
    return -1;
}

int RunDoubleClicked() {
    return -1;
}

} // namespace tarvelo::platform
