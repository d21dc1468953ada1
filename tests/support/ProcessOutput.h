#pragma once

// A command line run as its own process by a test, with what it writes read back: the way a
// user sees a console program's answer.

#include <windows.h>

#include <string>

struct SRun {
    DWORD status = 0xFFFFFFFF; // the exit status; 0xFFFFFFFF if the program could not start
    std::string out;           // standard output and error, with Windows' line ends read as "\n"
};

// Runs commandLine with its standard output and error captured and waits up to timeoutMs for
// it to end; a program still running then is ended with status 99. The output is read to its
// end, so this returns only once no process the program left behind still holds it.
// The narrow form takes the command line in the ANSI code page, as CreateProcessA does.
SRun RunCaptured(const std::string& commandLine, DWORD timeoutMs);
SRun RunCaptured(const std::wstring& commandLine, DWORD timeoutMs);

// Runs commandLine with its standard output and error on a console of its own, as in a Command
// Prompt, and reads back what that console shows: its screen buffer, row after row, as UTF-8
// (a line longer than the console is wide goes on in the next row; tabs are spaces there).
// The calling process takes that console for the time of the run and has none afterwards.
SRun RunInConsole(const std::wstring& commandLine, DWORD timeoutMs);
