#pragma once

// The commands only one platform has: on Windows install, uninstall, stop, what a double-click
// does and how files dropped on the program are told (CommandsWindows.cpp); none on Linux
// (CommandsPosix.cpp).

#include <string>
#include <vector>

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
// True when Explorer started the program with files dropped on it: in a console window of its
// own, with paths of files (absolute, as Explorer gives them) for its arguments. Never on Linux.
bool DroppedOnTheProgram(const std::vector<std::string>& arguments);
// In a console window of the program's own, which closes with it: "Press any key to close this
// window." and waits for that key. Elsewhere (a Command Prompt, Linux) nothing.
void WaitForAKeyIfAlone();
// Opens the web address in the user's default browser; 0, or 1 when it could not (said why).
int OpenInBrowser(const std::string& url);

} // namespace tarvelo::platform
