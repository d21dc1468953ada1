#pragma once

// The service's text on a Windows console. Its strings are UTF-8; a console shows the bytes it
// is given in its own code page (850 or 437 in a default Command Prompt, 1252 in none of them),
// so "café" would read "cafÃ©". Written to a console, the text goes through WriteConsoleW as
// UTF-16 and reads right whatever the console's code page and font; to a file or a pipe it
// stays UTF-8, as on Linux.

namespace tarvelo::platform {

// Points std::cout, std::cerr and std::clog, where they go to a console, at that console in
// UTF-16. Everything the program writes goes through these streams (never printf), so this
// covers every command's output and every error.
void WriteConsolesInUtf16();

} // namespace tarvelo::platform
