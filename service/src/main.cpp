// tarvelo-suggest: the local keyword suggestion service of Tarvelo.
//
//   tarvelo-suggest [--db FILE] serve [--listen HOST[:PORT]] [--codepage CP] ...
//   tarvelo-suggest [--db FILE] import FILE... [--note TEXT] [--missing-as N]
//   tarvelo-suggest [--db FILE] query TERM...
//   tarvelo-suggest [--db FILE] stats
//
// Exit status: 0 done, 1 failed, 2 bad arguments, 3 (serve) something already listens there.

#include "service/src/Import.h"
#include "service/src/Inventory.h"
#include "service/src/Server.h"
#include "service/src/Service.h"
#include "service/src/Text.h"

#include <CLI/CLI.hpp>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <malloc.h>
#include <pthread.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace tarvelo;

namespace {

// The help text of --port names this number too; change both together.
constexpr int kDefaultPort = 8631;

// A port or thread count of 0 means not given. The listen address and code page set here are also
// what the help shows as defaults, so they must be in place before main adds the options.
struct SServeOptions {
    std::string listen = "127.0.0.1";
    int port = 0;
    std::string codePage = "1252";
    int threads = 0;
    bool background = false;
    std::string pidFile, logFile;
};

// Every page a thread builds takes and gives back a few hundred kilobytes. By default glibc
// hands such memory back to the system after each request (madvise, mprotect), and each
// time every other thread's CPU must flush its address cache: with many threads that cost
// more than the pages. The server keeps what it had instead, up to these bounds. SQLite's
// memory statistics, one lock for every allocation of every thread, are not needed either.
void KeepFreedMemoryForTheNextRequest() {
    // SQLite takes this setting only before it is initialized, so Serve calls this function before
    // it opens its first inventory.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
#ifdef __GLIBC__
    // The bounds are 256, 64 and 32 MiB. Blocks of a few hundred kilobytes lie far below the last,
    // so they come from the heap and not from a mapping of their own. Setting any of them also
    // stops glibc from adjusting the mapping threshold itself.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_TOP_PAD, 64 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
#endif
}

// The pid file: written without following a symbolic link, readable by all and writable only
// by its owner whatever the umask, and only over a regular file. False with the reason.
bool WritePidFile(const std::string& path, pid_t pid, std::string& why) {
    // There is no O_TRUNC on purpose: what stands there is cut only after fstat has shown a
    // regular file. O_NOFOLLOW makes a symbolic link fail with ELOOP.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
        return false;
    }
    struct stat st {};
    const std::string text = std::to_string(pid) + "\n";
    bool written = fstat(fd, &st) == 0;
    // If fstat failed, this branch is passed over and the next one is taken at its first test, so
    // errno is still the one fstat set. The fchmod there is needed because the mode given to open
    // is cut by the umask and does not touch a file that already exists.
    if (written && !S_ISREG(st.st_mode)) {
        why = "it is not a regular file";
        written = false;
    } else if (!written || fchmod(fd, 0644) != 0 || ftruncate(fd, 0) != 0 ||
               write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        // Read before close, which may set errno anew.
        why = std::strerror(errno);
        written = false;
    }
    close(fd);
    return written;
}

// The file may have been rewritten by another server since, so it goes only while it holds this
// process's id. That also fits a background server: the id the parent wrote is the child's own. A
// missing or unreadable file is left alone.
void RemovePidFileIfOurs(const std::string& path) {
    std::ifstream in(path);
    long pid = 0;
    if (in >> pid && pid == getpid())
        std::remove(path.c_str());
}

// Bad arguments, an inventory that cannot be read and a busy address are found before the fork,
// while messages still reach the caller directly. The service, the server and the stopping thread
// come after it, because a fork carries over only the thread that calls it.
int Serve(const std::string& dbPath, const SServeOptions& options) {
    std::string host;
    int port = 0;
    if (!ParseListen(options.listen, options.port > 0 ? options.port : kDefaultPort, host, port)) {
        std::cerr << "tarvelo-suggest: --listen wants HOST, HOST:PORT or [IPv6]:PORT, not \""
                  << options.listen << "\"\n";
        return 2;
    }
    // An IPv6 address gets brackets so that its colons are not mixed up with the one before the
    // port: ::1 is shown as [::1]:8631.
    const std::string shownHost = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    std::unique_ptr<CCodePage> codePage;
    try {
        // Held by pointer so that it can be made inside the try and still outlive it, as the
        // service uses it until Serve returns.
        codePage = std::make_unique<CCodePage>(options.codePage);
    } catch (const std::exception& error) {
        std::cerr << "tarvelo-suggest: " << error.what() << "\n";
        return 2;
    }
    KeepFreedMemoryForTheNextRequest();
    std::int64_t keywords = 0;
    try {
        // Closed again at the end of the try: an SQLite connection must not be carried across the
        // fork below. The service is given the path, not this connection.
        CInventory inventory(dbPath, CInventory::EMode::ReadOnly);
        keywords = inventory.Stats().keywords;
    } catch (const CInventoryError& error) {
        std::cerr << "tarvelo-suggest: " << error.what() << "\n";
        return 1;
    }
    // Only a warning: an empty inventory is served all the same.
    if (keywords == 0)
        std::cerr << "tarvelo-suggest: the inventory " << dbPath
                  << " holds no keywords yet, so every page will be empty; load some with "
                     "`tarvelo-suggest import FILE...`\n";
    if (SomethingListens(host, port)) {
        std::cerr << "tarvelo-suggest: something already listens on " << shownHost << ":" << port
                  << "; not starting another server\n";
        return 3;
    }
    const std::string where = "http://" + shownHost + ":" + std::to_string(port);
    // In the background: the child starts the server and tells the parent through a pipe
    // whether it listens; the parent then writes the pid file and returns.
    int ready[2] = {-1, -1};
    if (options.background) {
        if (pipe(ready) != 0) {
            std::cerr << "tarvelo-suggest: cannot start in the background: " << std::strerror(errno)
                      << "\n";
            return 1;
        }
        // Text still in the buffer would be copied by the fork and printed by both processes.
        std::cout.flush();
        const pid_t child = fork();
        if (child < 0) {
            std::cerr << "tarvelo-suggest: cannot start in the background: " << std::strerror(errno)
                      << "\n";
            return 1;
        }
        if (child > 0) {
            // The parent must give up its own writing end. Otherwise the read below would never
            // see the end of the pipe if the child died without a report; as it is, the read
            // returns 0 and the status becomes 1.
            close(ready[1]);
            char status = 1;
            if (read(ready[0], &status, 1) != 1)
                status = 1;
            close(ready[0]);
            // The child has already printed its reason, so its status (1, or 3 for a busy address)
            // is simply passed on.
            if (status != 0)
                return status;
            std::string why;
            if (!options.pidFile.empty() && !WritePidFile(options.pidFile, child, why)) {
                // A server whose pid file was asked for but cannot be written is not left running.
                // The child has SIGTERM blocked, so the signal waits until its stopping thread
                // takes it and ends the server in order.
                kill(child, SIGTERM);
                std::cerr << "tarvelo-suggest: cannot write the pid file " << options.pidFile
                          << " (" << why << "); not serving\n";
                return 1;
            }
            std::cout << "tarvelo-suggest: serving " << GroupDigits(keywords) << " keywords of "
                      << dbPath << " on " << where << " (pid " << child << ")\n";
            return 0;
        }
        close(ready[0]);
        // A session of its own takes the child off the terminal, whose Ctrl+C and hangup then no
        // longer reach it. The working directory is kept, so relative paths still lead to the same
        // files.
        setsid();
    }
    // Tells the waiting parent once: the end is closed and set to -1, so a later call writes
    // nothing. In the foreground it is -1 from the start. The status is returned as well, to serve
    // as the exit status.
    const auto report = [&](char status) {
        if (ready[1] >= 0) {
            (void)!write(ready[1], &status, 1);
            close(ready[1]);
            ready[1] = -1;
        }
        return static_cast<int>(status);
    };
    // SIGINT and SIGTERM end the server through a thread of its own; every thread the server
    // starts inherits the blocked mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // This must come before the server and the stopping thread are made, since a thread takes its
    // mask from the one that starts it. In a thread with the signals unblocked, their default
    // action would end the process at once, with the pid file left behind.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // By default, writing to a connection the client has closed would end the whole process;
    // ignored, the write fails with EPIPE instead.
    std::signal(SIGPIPE, SIG_IGN);

    // Declared before the server that is given it, so it is destroyed after the server.
    const CSuggestService service(dbPath, *codePage);
    CHttpServer server(service, options.threads);
    if (server.Bind(host, port) < 0) {
        // Another process may have taken the address since the first look, so it is asked again to
        // tell status 3 from any other failure.
        const bool inUse = SomethingListens(host, port);
        std::cerr << "tarvelo-suggest: cannot listen on " << shownHost << ":" << port
                  << (inUse ? ": something already listens there" : "") << "\n";
        return report(inUse ? 3 : 1);
    }
    if (options.background) {
        const int null = open("/dev/null", O_RDWR);
        // Without a log file, or with one that cannot be opened, output goes to /dev/null. Until
        // here the child still writes to the caller's terminal, so a failed Bind is seen there.
        const int log = options.logFile.empty()
                            ? null
                            : open(options.logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        dup2(null, 0);
        dup2(log >= 0 ? log : null, 1);
        dup2(log >= 0 ? log : null, 2);
        // Sent only once the address is bound: on this 0 the parent writes the pid file and says
        // that the server is up.
        report(0);
    } else {
        std::string why;
        // In the foreground no parent does this, so the process writes its own id.
        if (!options.pidFile.empty() && !WritePidFile(options.pidFile, getpid(), why)) {
            std::cerr << "tarvelo-suggest: cannot write the pid file " << options.pidFile << " ("
                      << why << "); not serving\n";
            // Returning here is possible because the stopping thread does not exist yet; a
            // std::thread destroyed before it is joined ends the program.
            return 1;
        }
        std::cout << "tarvelo-suggest: serving " << GroupDigits(keywords) << " keywords of "
                  << dbPath << " on " << where << " (Ctrl+C ends)\n"
                  << std::flush;
    }
    std::thread stopper([&] {
        int signal = 0;
        // Takes a blocked signal as a return value instead of through a handler, so Stop is called
        // from an ordinary thread and is not bound by the limits on signal handlers.
        sigwait(&stopSignals, &signal);
        server.Stop();
    });
    const bool ran = server.Run();
    // The thread uses server and stopSignals by reference, so it must be over before they go out
    // of scope.
    stopper.join();
    if (!options.pidFile.empty())
        RemovePidFileIfOurs(options.pidFile);
    return ran ? 0 : 1;
}

// A null progress means no bar. Left to itself, the bar needs standard error on a terminal and at
// least 1 MiB (1048576 bytes) of files; with Always neither matters.
int Import(const std::string& dbPath, const std::vector<std::string>& files,
           const SImportOptions& options) {
    std::ostream* progress = nullptr;
    if (options.progress == SImportOptions::EProgress::Always ||
        (options.progress == SImportOptions::EProgress::Auto && isatty(2))) {
        std::int64_t bytes = 0;
        for (const std::string& file : files) {
            struct stat st {};
            // A file that stat cannot read adds nothing to the sum; the import itself deals with
            // it.
            if (stat(file.c_str(), &st) == 0)
                bytes += st.st_size;
        }
        if (bytes >= (1 << 20) || options.progress == SImportOptions::EProgress::Always)
            progress = &std::cerr;
    }
    try {
        const SImportResult result = ImportFiles(dbPath, files, options, progress);
        std::cout << FormatReport(result);
        std::int64_t rows = 0;
        for (const SFileReport& file : result.files)
            rows += file.rowsRead;
        // The rate is rows over seconds: 5000 rows in 0.25 s give 20000. The lower bound of a
        // microsecond keeps an import too short to measure from dividing by zero.
        std::printf(
            "imported into %s in %.2f s (%s rows/s)\n", dbPath.c_str(), result.seconds,
            GroupDigits(static_cast<std::int64_t>(rows / std::max(result.seconds, 1e-6))).c_str());
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "tarvelo-suggest: import failed, the inventory is unchanged: " << error.what()
                  << "\n";
        return 1;
    }
}

// Runs the lookup through CSuggestService, as the server does, so the rows follow the same code
// page. Rows go to standard output separated by tabs, notices to standard error, so the output can
// be piped.
int Query(const std::string& dbPath, const std::vector<std::string>& words,
          const std::string& codePageName) {
    std::string term;
    for (const std::string& word : words)
        term += (term.empty() ? "" : " ") + word;
    try {
        const CCodePage codePage(codePageName);
        const CSuggestService service(dbPath, codePage);
        CInventory inventory(dbPath, CInventory::EMode::ReadOnly);
        std::string bytes;
        // A term the code page cannot write is looked up with its UTF-8 bytes instead of being
        // refused.
        if (!codePage.FromUtf8(term, bytes))
            bytes = term;
        SSuggestion suggestion = service.Suggest(inventory, bytes, term);
        service.RenderPage(suggestion);
        std::cout << "seed\t" << suggestion.seedUtf8 << "\t" << suggestion.seedCount
                  << (suggestion.seedFound ? "" : "\t(not in the inventory)") << "\n";
        int rank = 0;
        for (const SSuggestionRow& row : suggestion.rows)
            std::cout << ++rank << "\t" << row.keyword << "\t" << row.count << "\n";
        if (suggestion.cutShort)
            std::cerr << "tarvelo-suggest: the lookup stopped after " << kMaxRefused
                      << " matching keywords the code page " << codePage.Label()
                      << " cannot write; rows ranked below them are not shown\n";
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "tarvelo-suggest: " << error.what() << "\n";
        return 1;
    }
}

int Stats(const std::string& dbPath) {
    try {
        CInventory inventory(dbPath, CInventory::EMode::ReadOnly);
        const SStats stats = inventory.Stats();
        // Megabytes are decimal here: 2500000 bytes print as 2.5 MB.
        std::printf("inventory: %s (%.1f MB)\n", stats.path.c_str(), stats.fileBytes / 1e6);
        std::printf("keywords:  %s, %s of them with count 0\n", GroupDigits(stats.keywords).c_str(),
                    GroupDigits(stats.zeroCounts).c_str());
        std::printf("counts:    %s in all; highest: \"%s\" with %s\n",
                    GroupDigits(stats.totalCount).c_str(), stats.highestKeyword.c_str(),
                    GroupDigits(stats.highestCount).c_str());
        std::printf(
            "imports (where the keywords came from; later imports replace earlier counts):\n");
        // Stays false with no imports at all too, so the general explanation below is printed then
        // as well.
        bool anyNote = false;
        for (const SImportLogEntry& entry : stats.imports) {
            std::printf("  %s  %s\n      %s\n      %s rows, %s refused, %s skipped\n",
                        entry.importedAt.c_str(), entry.file.c_str(), entry.format.c_str(),
                        GroupDigits(entry.rows).c_str(), GroupDigits(entry.refused).c_str(),
                        GroupDigits(entry.skipped).c_str());
            if (!entry.note.empty()) {
                std::printf("      what the counts are: %s\n", entry.note.c_str());
                anyNote = true;
            }
        }
        if (stats.imports.empty())
            std::printf("  none yet\n");
        if (!anyNote)
            std::printf(
                "what the counts are: the count column of each file above (for Keyword Planner "
                "files, average monthly searches).\n");
        // The command shown names --db when this is not the default inventory, so that copying it
        // loads into the one just described. The joined string is a temporary, which lives until
        // printf has returned.
        std::printf(
            "load real data: tarvelo-suggest%s import FILE... (Google Keyword Planner, Semrush, "
            "Ahrefs, Search Console, CSV/TSV with keyword and count columns)\n",
            dbPath == CInventory::DefaultPath() ? "" : (" --db " + dbPath).c_str());
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "tarvelo-suggest: " << error.what() << "\n";
        return 1;
    }
}

} // namespace

// The options write straight into the local variables here, which must therefore outlive the
// parse. Nothing runs until it is over; the chosen subcommand then gives the exit status.
int main(int argc, char** argv) {
    CLI::App app{"tarvelo-suggest: the local keyword suggestion service of Tarvelo"};
    app.require_subcommand(1);
    // Lets --db stand after the subcommand as well as before it. Subcommands take this setting
    // over when they are added, so it must come first.
    app.fallthrough();
    std::string dbPath = CInventory::DefaultPath();
    app.add_option("--db", dbPath, "The inventory database file")->capture_default_str();

    SServeOptions serve;
    CLI::App* serveCommand = app.add_subcommand("serve", "Answer suggestion requests over HTTP");
    serveCommand
        ->add_option("--listen", serve.listen,
                     "Address to listen on, HOST or HOST:PORT (loopback only unless told)")
        ->capture_default_str();
    // No default is captured, since the 0 it holds means not given and would mislead in the help.
    serveCommand->add_option("--port", serve.port, "Port (default 8631)");
    serveCommand
        ->add_option("--codepage", serve.codePage,
                     "The program's ANSI code page: 1252, CP1251, windows-1250, ISO-8859-15, ...")
        ->capture_default_str();
    // The range is checked on a given value only, so the 0 for the default number passes while an
    // explicit 0 is refused.
    serveCommand
        ->add_option("--threads", serve.threads, "Server threads (default: one per processor)")
        ->check(CLI::Range(1, 1024));
    serveCommand->add_flag("--background", serve.background,
                           "Start serving in the background once listening, then return");
    serveCommand->add_option("--pid-file", serve.pidFile, "Write the server's process id here");
    serveCommand->add_option("--log", serve.logFile, "With --background: append output here");

    std::vector<std::string> files;
    SImportOptions importOptions;
    // -1 stands for not given. The option takes no negative number, so 0 remains a count the user
    // can ask for.
    std::int64_t missingAs = -1;
    bool progress = false, noProgress = false;
    CLI::App* importCommand =
        app.add_subcommand("import", "Load keyword inventories (all or nothing)");
    // Each path is checked while parsing, so a missing file ends with status 2 before the
    // inventory is touched.
    importCommand
        ->add_option("files", files,
                     "Keyword Planner, Semrush, Ahrefs, Search Console, CSV or TSV files")
        ->required()
        ->check(CLI::ExistingFile);
    importCommand->add_option("--note", importOptions.note,
                              "What the counts of these files are (shown by stats)");
    importCommand
        ->add_option("--missing-as", missingAs,
                     "Keep rows without data (\"--\") with this count instead of skipping them")
        ->check(CLI::NonNegativeNumber);
    importCommand->add_flag("--progress", progress,
                            "Show the progress bar even when not on a terminal");
    importCommand->add_flag("--no-progress", noProgress, "Never show the progress bar");

    std::vector<std::string> words;
    std::string queryCodePage = "1252";
    CLI::App* queryCommand = app.add_subcommand("query", "Print the rows a lookup of TERM gets");
    queryCommand->add_option("term", words, "The keyword (several words may be given)")->required();
    queryCommand->add_option("--codepage", queryCodePage, "The code page the page is sent in")
        ->capture_default_str();

    CLI::App* statsCommand =
        app.add_subcommand("stats", "What the inventory holds and where it came from");

    try {
        // Asking for help arrives as a ParseError too; exit prints the text and returns 0 for it.
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // CLI11 has a status of its own for each kind of mistake; ours is 2 for all of them.
        return app.exit(error) == 0 ? 0 : 2;
    }
    // A subcommand converts to true when it was named on the command line.
    if (*serveCommand)
        return Serve(dbPath, serve);
    if (*importCommand) {
        if (missingAs >= 0)
            importOptions.missingAs = missingAs;
        // With both flags given, --progress wins.
        importOptions.progress = progress     ? SImportOptions::EProgress::Always
                                 : noProgress ? SImportOptions::EProgress::Never
                                              : SImportOptions::EProgress::Auto;
        return Import(dbPath, files, importOptions);
    }
    if (*queryCommand)
        return Query(dbPath, words, queryCodePage);
    if (*statsCommand)
        return Stats(dbPath);
    // The parse demands exactly one subcommand, so one of the branches above has returned by now.
    return 2;
}
