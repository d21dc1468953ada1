#pragma once

// The commands only one platform has: on Windows install, uninstall, stop and what a
// double-click does (CommandsWindows.cpp); none on Linux (CommandsPosix.cpp).

#include <string>

namespace CLI {
class App;
}

namespace tarvelo::platform {

// Commands only this platform has. AddCommands registers them; after parsing, RunCommand runs
// the one given and returns its exit status, or -1 when none of them was given.
void AddCommands(CLI::App& app, const std::string& dbPath);
int RunCommand();
// What the program does when started without arguments in a console window of its own (a
// double-click in Explorer, not a Command Prompt): on Windows it starts the service in the
// background unless one runs, says how to use Tarvelo and waits for a key before the window
// closes; it returns the exit status. -1 when the program was not started so (always on Linux):
// the usage applies then.
int RunDoubleClicked();

} // namespace tarvelo::platform
