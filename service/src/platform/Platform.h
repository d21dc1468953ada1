#pragma once

// What the service does differently on Linux (PlatformPosix.cpp) and on Windows
// (PlatformWindows.cpp): where its files live, sockets, starting in the background and
// stopping. The commands only Windows has are in commands/ (PlatformCommands.h).

#include <cstdint>
#include <string>
#include <vector>

namespace tarvelo::platform {

// Where the inventory lives unless --db names another: $XDG_DATA_HOME/tarvelo (or
// ~/.local/share/tarvelo), or %LOCALAPPDATA%\Tarvelo.
std::string DataDirectory();
// Where the sample inventory comes from, for messages: the make target that builds it, or the
// file the release package ships.
std::string SampleInventoryHint();
// The sample inventory that comes with the program, served when the user has none of their own
// yet: sample\wordnet.db beside tarvelo-suggest.exe on Windows; none ("") on Linux, where the
// sample is whatever --db names.
std::string SampleInventory();
// The code page served unless --codepage names one: on Windows the system's ANSI code page
// (GetACP(), the one tarvelo.exe sends its searches in), by number; on Linux 1252.
std::string SystemCodePage();
// The joining of a directory and a file name, with the platform's separator.
std::string InDirectory(const std::string& directory, const std::string& name);
// Where `serve --background` writes its pid and its output unless told: empty on Linux (the
// caller decides), %LOCALAPPDATA%\Tarvelo\tarvelo-suggest.pid and .log on Windows.
std::string DefaultPidFile();
std::string DefaultLogFile();

// Files. An identity names the file itself (device and inode, or creation time and file
// index), so a file put in place of another is told apart. False when there is no such file.
bool FileIdentity(const std::string& path, std::uint64_t& device, std::uint64_t& file);
// True when another program holds the file open without letting others read it (on Windows a
// sharing or lock violation; never on Linux, where reading is not locked).
bool HeldByAnotherProgram(const std::string& path);
enum class EMove { Moved, TargetExists, Failed };
// Moves a closed file to `to` only if nothing is there, in one step; why says a failure's reason.
EMove MoveIfAbsent(const std::string& from, const std::string& to, std::string& why);
// Moves a closed file over `to`, replacing what is there.
bool MoveReplacing(const std::string& from, const std::string& to, std::string& why);
// Writes bytes to a new file that only its owner may read or write (0600 whatever the umask;
// on Windows the ACL of its folder, which for the user's own folders is the user's), never
// over a file or a link that is there. False with the reason.
bool WriteNewOwnerOnlyFile(const std::string& path, const std::string& bytes, std::string& why);

// The arguments as UTF-8 (on Windows from the wide command line), and the standard streams set
// up to show UTF-8 text on a console (on Windows: WindowsConsole.h).
std::vector<std::string> Arguments(int argc, char** argv);
bool StderrIsTerminal();
bool StdinIsTerminal();
long ProcessId();

// n bytes from the system's cryptographic random source (getrandom, RtlGenRandom); throws
// std::runtime_error when it fails, which it does not once the system has started.
std::string RandomBytes(std::size_t n);

// The HTTP library's polling mode here.
unsigned ServerPollingFlags();

// Serving in the background. Called once everything is checked: in the program the user
// started it starts the background server and waits until it listens or fails, then returns
// that status (0: listening) and the server's pid; the caller then ends with that status. In
// the background server itself it returns -1, and serving goes on. The server's output goes
// to logFile (appended; empty: nowhere) once it listens (Linux) or from its start (Windows,
// where the starter then shows why it did not start).
int StartInBackground(const std::string& logFile, long& pid);
// The pid file: written without following a symbolic link (or, on Windows, another reparse
// point), and only over a regular file with no other name (hard link); on Linux readable by all and
// writable only by its owner whatever the umask. False with the reason.
bool WritePidFile(const std::string& path, long pid, std::string& why);
// Ends a background server StartInBackground started (whose pid file could not be written).
void StopBackground(long pid);

// In the background server, once it listens (status 0) or could not (status > 0): tells the
// waiting starter.
void ReportBackgroundStatus(int status, const std::string& logFile);

// Every page a thread builds takes and gives back a few hundred kilobytes: the server keeps
// freed memory for the next request instead of handing it back to the system each time.
void KeepFreedMemoryForTheNextRequest();

// The requests to stop serving: SIGINT and SIGTERM; on Windows Ctrl+C, Ctrl+Break, the console
// closing, logging off and shutting down (also without a console: a hidden window hears them),
// and `tarvelo-suggest stop` from another process. Create it before the
// server starts its threads.
class CStopRequests {
public:
    CStopRequests();
    ~CStopRequests();
    CStopRequests(const CStopRequests&) = delete;
    CStopRequests& operator=(const CStopRequests&) = delete;
    // Blocks until a stop is asked for; returns who asked, in words for the log.
    std::string Wait();
};

} // namespace tarvelo::platform
