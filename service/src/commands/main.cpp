// tarvelo-suggest: the local keyword suggestion service of Tarvelo.
//
//   tarvelo-suggest [--db FILE] serve [--listen HOST[:PORT]] [--codepage CP] ...
//                                    [--token-file FILE] [--allow-host NAME]... [--allow-imports]
//   tarvelo-suggest serve --upstream URL [--token-file FILE] ...   the team's inventory at URL
//   tarvelo-suggest [--db FILE] import FILE... [--note TEXT] [--missing-as N] [--codepage CP]
//                                             [--language CODE]...
//                                             [--keyword-column N --count-column M]
//   tarvelo-suggest [--db FILE] query [--related | --groups | --questions] TERM...
//   tarvelo-suggest [--db FILE] relations FILE
//   tarvelo-suggest [--db FILE] stats
//   tarvelo-suggest [--db FILE] imports
//   tarvelo-suggest [--db FILE] forget ID
//   tarvelo-suggest [--db FILE] start-over [--yes]
//   tarvelo-suggest status [--listen HOST[:PORT]]
//   tarvelo-suggest token new FILE [--replace]
//   tarvelo-suggest drop [FILE...]       import into the user's own inventory (files dropped on
//                                        the program, or on its Start menu entry), or the team's
//                                        when the service on 8631 is in front of one; without
//                                        files, open the Import page in the browser
//   tarvelo-suggest                      in a Command Prompt: the help, with status 2
//
// Exit status: 0 done, 1 failed, 2 bad arguments (start-over: neither a terminal to ask on nor
// --yes; serve: beyond loopback without a token file; token new: the file is there), 3 (serve)
// something already listens there;
// status: 0 a service runs, 1 none does (nothing or another program listens), 4 a service runs
// but cannot read its inventory (the problem is printed).

#include "service/src/commands/AccessOptions.h"
#include "service/src/commands/CopyCommand.h"
#include "service/src/commands/ImportCommands.h"
#include "service/src/commands/MatchLists.h"
#include "service/src/commands/PlatformCommands.h"
#include "service/src/commands/TeamUpload.h"
#include "service/src/commands/TokenCommand.h"
#include "service/src/inventory/Import.h"
#include "service/src/inventory/Inventory.h"
#include "service/src/inventory/InventoryChoice.h"
#include "service/src/inventory/OpenInventory.h"
#include "service/src/text/KeywordCheck.h"
#include "service/src/platform/Platform.h"
#include "service/src/platform/ServiceLog.h"
#include "service/src/http/Client.h"
#include "service/src/http/Server.h"
#include "service/src/http/Service.h"
#include "service/src/http/Token.h"
#include "service/src/http/UpstreamProxy.h"
#include "service/src/text/Text.h"
#include "service/src/text/Variants.h"

#include <CLI/CLI.hpp>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sqlite3.h>
#include <thread>

using namespace tarvelo;

namespace {

// What --help and a bare `tarvelo-suggest` end with: the commands a user runs first.
constexpr char kFirstCommands[] =
    "Start with:\n"
    "  tarvelo-suggest import FILE...   load your keyword exports into your own inventory\n"
    "  tarvelo-suggest serve            answer Tarvelo's searches (Ctrl+C ends)\n"
    "  tarvelo-suggest query TERM       print the keywords a search for TERM finds\n"
    "  tarvelo-suggest stats            what your inventory holds\n"
    "On Windows, tarvelo-suggest install serves from every logon on (the installer does it).\n"
    "tarvelo-suggest COMMAND --help shows the options of a command.";

// The service's page for importing files in the browser.
constexpr char kImportPage[] = "http://127.0.0.1:8631/import";

// How many related keywords `query --related` prints.
constexpr std::size_t kRelatedRows = 50;

constexpr char kCodePageHelp[] =
    "The program's ANSI code page: 874, 932, 936, 949, 950, 1250-1258 (1252, CP1251, "
    "windows-1250) or UTF-8 (default: on Windows the system's, on Linux 1252)";

// Filled by the parser through references and then copied into Serve, which changes its own copy
// when it settles the pid and log files. For port and threads 0 means the option was not given.
struct SServeOptions {
    std::string listen = "127.0.0.1";
    int port = 0;
    std::optional<std::string> codePage; // unset: ChosenCodePage
    int threads = 0;
    bool background = false;
    std::string pidFile, logFile;
    SAccessOptions access;
    // The team's service whose pages this one serves (UpstreamProxy.h); the token of
    // access.tokenFile goes with every request to it.
    std::string upstream;
    bool tokenOverHttp = false;
};

// The client of the upstream the options name, or nullptr with the exit status (said why).
std::unique_ptr<CUpstreamClient> UpstreamOf(const SServeOptions& options, int& status) {
    // Set before the first check because each nullptr below is a mistake in the arguments. It is
    // still 2 when a client is returned, so the caller has to go by the pointer and not by the
    // status.
    status = 2;
    SUpstreamUrl url;
    std::string why, token;
    if (!ParseUpstreamUrl(options.upstream, url, why)) {
        std::cerr << "tarvelo-suggest: " << why << "\n";
        return nullptr;
    }
    // Without a token file token stays empty, which also passes the check on plain http below, as
    // there is nothing to give away.
    if (!options.access.tokenFile.empty()) {
        try {
            token = ReadTokenFile(options.access.tokenFile);
        } catch (const std::runtime_error& error) {
            std::cerr << "tarvelo-suggest: " << error.what() << "\n";
            return nullptr;
        }
    }
    // Over plain http anyone on the way reads the token: only to this computer, unless asked.
    if (!token.empty() && !IsLoopbackHost(url.HostHeader()) && !options.tokenOverHttp) {
        std::cerr << "tarvelo-suggest: not sending the token of " << options.access.tokenFile
                  << " over plain http to " << url.Text()
                  << ", where anyone on the network between can read it; give "
                     "--token-over-http to send it all the same\n";
        return nullptr;
    }
    return std::make_unique<CUpstreamClient>(url, token);
}

// printf's formatting, written through std::cout like all the program's output (on a Windows
// console that stream writes UTF-16).
[[gnu::format(printf, 1, 2)]] void Print(const char* format, ...) {
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    // vsnprintf returns the length the whole text needs without its NUL, even when it had to cut
    // it. So 1023 characters fit the array, while 1024 do not and are formatted a second time
    // below.
    const int length = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    if (length < static_cast<int>(sizeof text)) {
        std::cout << text;
        return;
    }
    std::string longer(static_cast<std::size_t>(length) + 1, '\0');
    // The first call has used up arguments, so the list is started anew before it is read again.
    // The string is one character longer than the text for the NUL vsnprintf writes, which
    // pop_back then takes off.
    va_start(arguments, format);
    std::vsnprintf(longer.data(), longer.size(), format, arguments);
    va_end(arguments);
    longer.pop_back();
    std::cout << longer;
}

// The code page given, or else the system's, or else (saying so) 1252: the system's may be
// none a Windows program has as its ANSI code page (an OEM one, 437, set by hand).
std::string ChosenCodePage(const std::optional<std::string>& given) {
    // A page that was given is passed on unchecked: Serve, Query and Import hand it to
    // CCodePage::ForPages themselves and end with status 2 when that throws.
    if (given)
        return *given;
    const std::string system = platform::SystemCodePage();
    try {
        // Called only to see whether it throws; the code page it makes is dropped.
        CCodePage::ForPages(system);
        return system;
    } catch (const std::invalid_argument&) {
        std::cerr << "tarvelo-suggest: the system's code page " << system
                  << " is none the service serves; serving 1252 (give --codepage to serve "
                     "another)\n";
        return "1252";
    }
}

// Writes the pid file, when one is asked for; false (and says why) when it cannot.
bool PidFileWritten(const std::string& path, long pid) {
    std::string why;
    // An empty path counts as written, which lets a service in the foreground go on without a pid
    // file.
    if (path.empty() || platform::WritePidFile(path, pid, why))
        return true;
    std::cerr << "tarvelo-suggest: cannot write the pid file " << path << " (" << why
              << "); not serving\n";
    return false;
}

// Removes the pid file at the end of serving, but only while it holds this process's id. Another
// service may have written its own id to the same path since, and that file has to stay. A file
// that is missing or does not start with a number is left alone too.
void RemovePidFileIfOurs(const std::string& path) {
    const std::filesystem::path file = std::filesystem::u8path(path);
    long pid = 0;
    {
        // The stream has a block of its own so that the file is closed before it is removed;
        // Windows does not delete a file a stream holds open.
        std::ifstream in(file);
        if (!(in >> pid) || pid != platform::ProcessId())
            return;
    }
    // With an error_code remove does not throw. The service has stopped by now, and a file left
    // behind does not change its exit status.
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

// CLI::ExistingFile, for UTF-8 names also on Windows.
const CLI::Validator kExistingFile(
    [](std::string& name) {
        // With an error_code a failed look-up gives a status to test instead of an exception. An
        // empty string returned means the name is accepted, another one is the message;
        // ImportDropped calls the validator outside the parser and reads the result the same way.
        std::error_code error;
        const auto status = std::filesystem::status(std::filesystem::u8path(name), error);
        if (!std::filesystem::exists(status))
            return "File does not exist: " + name;
        if (std::filesystem::is_directory(status))
            return "File is actually a directory: " + name;
        return std::string();
    },
    "FILE");

// Says what the server serves when it is the sample, and why the user's own is not served yet.
void SayWhySample(const SChosenInventory& chosen) {
    // Called when chosen.movesTo names an inventory that is not served yet. Three cases are told
    // apart: there is no file, the file opens and so is said to hold no keywords, or it cannot be
    // opened and the error's text replaces that wording.
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::u8path(chosen.movesTo), error)) {
        std::cerr << "tarvelo-suggest: no inventory of yours at " << chosen.movesTo
                  << " yet: serving the sample " << chosen.path
                  << " until your first import makes it\n";
        return;
    }
    std::string why = "holds no keywords yet";
    try {
        // Opened only to learn whether it can be read, and closed again at once.
        CInventory inventory(chosen.movesTo, CInventory::EMode::ReadOnly);
    } catch (const CInventoryError& failure) {
        why = std::string("cannot be read: ") + failure.what();
    }
    std::cerr << "tarvelo-suggest: your inventory " << chosen.movesTo << " " << why
              << "; serving the sample " << chosen.path << " until an import fills yours\n";
}

// Runs the service from its options to its end. Address, access rules, code page and upstream are
// checked first (status 2), then the inventory (1) and the port (3). All this comes before a
// background process is started, so these mistakes are told by the command the user typed. After
// that follow the binding, the pid file in the foreground, and the run until a stop is asked for.
// options is a copy because the default pid and log paths are filled in here.
int Serve(const SChosenInventory& chosen, SServeOptions options) {
    const std::string& dbPath = chosen.path;
    std::string host;
    int port = 0;
    // The port handed over beside the address is --port when it was given. The option takes 1 to
    // 65535, so 0 can only mean it was not, and kDefaultPort takes its place.
    if (!ParseListen(options.listen, options.port > 0 ? options.port : kDefaultPort, host, port)) {
        std::cerr << "tarvelo-suggest: " << ListenMistake(options.listen) << "\n";
        return 2;
    }
    const std::string shownHost = UrlHost(host);
    SAccessRules access;
    if (std::string why; !AccessRulesFor(options.access, host, access, why)) {
        std::cerr << "tarvelo-suggest: " << why << "; not serving\n";
        return 2;
    }
    std::unique_ptr<CCodePage> codePage;
    // ChosenCodePage has already replaced a system code page that does not work, so a page refused
    // here is one the user named, hence status 2.
    try {
        codePage =
            std::make_unique<CCodePage>(CCodePage::ForPages(ChosenCodePage(options.codePage)));
    } catch (const std::exception& error) {
        std::cerr << "tarvelo-suggest: " << error.what() << "\n";
        return 2;
    }
    // Before SQLite starts: its memory statistics, one lock for every allocation of every
    // thread, are not needed.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    platform::KeepFreedMemoryForTheNextRequest();
    std::unique_ptr<CUpstreamClient> upstream;
    if (!options.upstream.empty()) {
        int status = 0;
        if (!(upstream = UpstreamOf(options, status)))
            return status;
    }
    std::int64_t keywords = 0;
    // Opening the inventory here finds an unreadable one before anything listens. The object is a
    // temporary, gone at the end of its statement; the service made further down is given the path
    // and not this connection. With an upstream the step is skipped.
    try {
        if (!upstream)
            keywords = OpenInventory(dbPath, CInventory::EMode::ReadOnly)->Stats().keywords;
    } catch (const CInventoryError& error) {
        std::cerr << "tarvelo-suggest: " << error.what() << "\n";
        return 1;
    }
    const std::string served =
        upstream ? "the team's inventory at " + upstream->Url().Text()
                 : GroupDigits(keywords) + " keywords of " + ShownInventory(dbPath);
    // movesTo is set when the sample stands in for the user's inventory, and SayWhySample explains
    // that. The other hint is for an inventory served in its own right that has 0 keywords.
    if (!upstream && !chosen.movesTo.empty())
        SayWhySample(chosen);
    else if (!upstream && keywords == 0)
        std::cerr << "tarvelo-suggest: the inventory " << ShownInventory(dbPath)
                  << " holds no keywords yet, so every page will be empty; load some with "
                     "`tarvelo-suggest import FILE...`\n";
    // An early look, so that a second start ends with 3 before a background process is made. It
    // reserves nothing: another program can still take the port before Bind, so a failing Bind
    // looks again.
    if (SomethingListens(host, port)) {
        std::cerr << "tarvelo-suggest: something already listens on " << shownHost << ":" << port
                  << "; not starting another server\n";
        return 3;
    }
    const std::string where = "http://" + shownHost + ":" + std::to_string(port);
    if (options.background) {
        if (options.pidFile.empty())
            options.pidFile = platform::DefaultPidFile();
        if (options.logFile.empty())
            options.logFile = platform::DefaultLogFile();
        long child = 0;
        // 0 or more means this is the process that asked for the background one: it returns a
        // failure as its own status, or writes the pid file and returns 0. Below 0 this process is
        // the one to serve and goes on past the block, with options.background still set so that
        // it reports its status later.
        const int status = platform::StartInBackground(options.logFile, child);
        if (status >= 0) {
            if (status != 0)
                return status;
            // The starter writes the file with the child's id. When it cannot, it stops the child
            // again before returning 1, so that a start told as failed does not leave a service
            // behind.
            if (!PidFileWritten(options.pidFile, child)) {
                platform::StopBackground(child);
                return 1;
            }
            std::cout << "tarvelo-suggest: serving " << served << " on " << where << " in "
                      << codePage->Label() << " (pid " << child << ")\n";
            return 0;
        }
    }
    // Declared before the service and the server and so destroyed after them; the stopper thread
    // below waits on it.
    platform::CStopRequests stopRequests;
    CSuggestService service(upstream ? std::string() : dbPath, *codePage,
                            upstream ? std::string() : chosen.movesTo);
    service.SetAccessRules(access);
    CHttpServer server(service, options.threads);
    CUpstreamCache cache;
    std::unique_ptr<CUpstreamProxy> proxy;
    if (upstream) {
        // The server gets a plain pointer, so the proxy stays owned by this function, and it has
        // to last until Run has returned.
        proxy = std::make_unique<CUpstreamProxy>(service, *upstream, cache);
        server.SetUpstream(proxy.get());
    }
    if (server.Bind(host, port) < 0) {
        // Asked again to tell the reasons apart: 3 when something listens on the port by now, 1
        // for another failure, such as an address this computer does not have. In the background
        // the status is reported as well as returned, because the starter has its own status to
        // give.
        const bool inUse = SomethingListens(host, port);
        std::cerr << "tarvelo-suggest: cannot listen on " << shownHost << ":" << port
                  << (inUse ? ": something already listens there" : "") << "\n";
        const int status = inUse ? 3 : 1;
        if (options.background)
            platform::ReportBackgroundStatus(status, options.logFile);
        return status;
    }
    // Success is reported only now that Bind has worked, so a background start does not announce a
    // service that is not listening. In the foreground this process writes the pid file itself; in
    // the background the starter does it.
    if (options.background) {
        platform::ReportBackgroundStatus(0, options.logFile);
        LogToFile(options.logFile);
    } else {
        if (!PidFileWritten(options.pidFile, platform::ProcessId()))
            return 1;
        std::cout << "tarvelo-suggest: serving " << served << " on " << where << " in "
                  << codePage->Label() << " (Ctrl+C ends)\n"
                  << std::flush;
    }
    LogEvent("started: serving " + served +
             (chosen.movesTo.empty() || upstream
                  ? ""
                  : " (the sample, until " + chosen.movesTo + " holds keywords)") +
             " on " + where + " in " + codePage->Label() + " (pid " +
             std::to_string(platform::ProcessId()) + ")" +
             (access.token.empty() ? "" : "; other computers must send the token"));
    std::string why;
    // Run keeps this thread busy, so a second one waits for the request to stop and calls Stop,
    // which ends Run. why is written there and read here only after join, so the two threads do
    // not use it at the same time.
    std::thread stopper([&] {
        why = stopRequests.Wait();
        server.Stop();
    });
    const bool ran = server.Run();
    stopper.join();
    // The server's connections only read, so none of them could empty the log an import
    // left; with them closed, a writer's connection does.
    if (!upstream)
        EmptyLog(service.ServedPath());
    if (!options.pidFile.empty())
        RemovePidFileIfOurs(options.pidFile);
    LogEvent("stopped: asked by " + why + (ran ? "" : "; the server had failed"));
    // Ending because someone asked is the normal end and gives 0; a run that failed gives 1.
    return ran ? 0 : 1;
}

// Who may use the service, as its status page says (services before these lines say nothing).
void PrintAccess(std::map<std::string, std::string>& fields) {
    // operator[] adds a missing name with an empty value, so a line the service did not send and
    // one it left empty read the same, here and in Status. It also is why fields cannot be const.
    if (fields["token"].empty())
        return;
    std::cout << "  token: "
              << (fields["token"] == "required" ? "required of other computers' requests"
                                                : "none (this computer only)")
              << "\n  allowed hosts: "
              << (fields["allowed-hosts"].empty() ? "none besides loopback"
                                                  : fields["allowed-hosts"])
              << "\n  imports from other hosts: "
              << (fields["imports-from-other-hosts"] == "yes" ? "allowed" : "refused") << "\n";
}

// `status`: a Tarvelo service answers, but its pages fail (its inventory gone or unreadable).
constexpr int kStatusServiceHasAProblem = 4;

// Whether a Tarvelo service answers at the address, and what it serves (its /status page).
int Status(const std::string& listen) {
    std::string host;
    int port = 0;
    if (!ParseListen(listen, kDefaultPort, host, port)) {
        std::cerr << "tarvelo-suggest: " << ListenMistake(listen) << "\n";
        return 2;
    }
    const std::string where = "http://" + UrlHost(host) + ":" + std::to_string(port);
    std::map<std::string, std::string> fields;
    // Both other answers return 1 from inside the switch, so the code after it can count on a
    // Tarvelo service having answered.
    switch (AskStatus(host, port, fields)) {
    case EListener::Nothing:
        std::cout << "tarvelo-suggest: no service runs on " << where << "\n";
        return 1;
    case EListener::Other:
        std::cout << "tarvelo-suggest: something that is no Tarvelo service listens on " << where
                  << "\n";
        return 1;
    case EListener::Tarvelo:
        break;
    }
    std::cout << "tarvelo-suggest: a service runs on " << where << " (pid " << fields["pid"]
              << ")\n";
    if (!fields["upstream"].empty())
        std::cout << "  upstream: " << fields["upstream"] << " (the team's service)\n";
    std::cout << "  inventory: " << fields["inventory"];
    // The inventory line has no line end yet, and each of the two ways supplies it. With a problem
    // the keyword count, the languages and the access lines are left out, and the status is not 0
    // although a service answered.
    if (!fields["problem"].empty()) {
        // Ours, but it cannot serve its pages now.
        std::cout << "\n  problem: " << fields["problem"] << "\n  code page: " << fields["codepage"]
                  << "\n";
        return kStatusServiceHasAProblem;
    }
    // atoll gives 0 for a missing or unreadable number, so the line is printed in that case too.
    std::cout << " (" << GroupDigits(std::atoll(fields["keywords"].c_str())) << " keywords)\n"
              << "  code page: " << fields["codepage"] << "\n";
    if (!fields["languages"].empty())
        std::cout << "  languages: " << fields["languages"] << "\n";
    PrintAccess(fields);
    return 0;
}

int Import(const std::string& dbPath, const std::vector<std::string>& files,
           const SImportOptions& options) {
    // Checked before the files are looked at, so a mistyped code page gives 2 with nothing
    // imported. The page made here is dropped; ImportFiles gets the name in options.
    try {
        CCodePage::ForPages(options.servedCodePage);
    } catch (const std::exception& error) {
        std::cerr << "tarvelo-suggest: " << error.what() << "\n";
        return 2;
    }
    std::ostream* progress = nullptr;
    // Always shows the bar. Auto needs a terminal and files of at least 1 << 20 = 1,048,576 bytes
    // together, so an export of 300,000 bytes gets none. Never leaves progress null.
    if (options.progress == SImportOptions::EProgress::Always ||
        (options.progress == SImportOptions::EProgress::Auto && platform::StderrIsTerminal())) {
        std::uintmax_t bytes = 0;
        for (const std::string& file : files) {
            std::error_code error;
            // On failure file_size returns the largest value of its type, which would spoil the
            // sum, so a size is added only when there was no error. The file still goes to
            // ImportFiles with the others.
            const std::uintmax_t size =
                std::filesystem::file_size(std::filesystem::u8path(file), error);
            if (!error)
                bytes += size;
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
        // The speed is reckoned from the rows read, not those stored: 50,000 rows in 2.5 s give
        // 20,000 rows/s. The lower bound of a microsecond keeps a measured time of 0 from being
        // divided by.
        Print(
            "imported into %s in %.2f s (%s rows/s)\n", ShownInventory(dbPath).c_str(),
            result.seconds,
            GroupDigits(static_cast<std::int64_t>(rows / std::max(result.seconds, 1e-6))).c_str());
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "tarvelo-suggest: import failed, the inventory is unchanged: " << error.what()
                  << "\n";
        return 1;
    }
}

// Files dropped on the program (or on its Start menu entry "Import keywords into Tarvelo"):
// imported into the user's own inventory, the one the logon's service serves, with the report
// `import` prints; the window it runs in stays open until a key is pressed.
int ImportDropped(const std::vector<std::string>& files) {
    // status decides the way through: a bad file sets it to 2, which skips the question to the
    // service and both kinds of import, yet the wait for a key at the end is still reached.
    int status = 0;
    // The names are checked before the first import, and each bad one is told, so the user sees
    // them together. One bad file keeps the others from being imported too. name is a copy because
    // the validator's function takes a string it may write to.
    for (const std::string& file : files) {
        std::string name = file;
        if (const std::string why = kExistingFile(name); !why.empty()) {
            std::cerr << "tarvelo-suggest: nothing was imported: " << why << "\n";
            status = 2;
        }
    }
    // A service in front of a team's takes them to the team's inventory.
    const std::string team = status == 0 ? UpstreamOfService("127.0.0.1", kDefaultPort) : "";
    // team is filled only when the files passed the check and the service on this computer names
    // an upstream. Otherwise, with status still 0, the files go into the user's own inventory.
    if (!team.empty()) {
        std::cout << "Importing into the team's inventory at " << team
                  << " through the Tarvelo service on this PC\n\n"
                  << std::flush;
        status = UploadThroughService("127.0.0.1", kDefaultPort, files);
    } else if (status == 0) {
        std::cout << "Importing into your own inventory " << CInventory::DefaultPath() << "\n\n"
                  << std::flush;
        SImportOptions options;
        // Dropping files leaves no room for --codepage, so this is the system's page or 1252.
        options.servedCodePage = ChosenCodePage(std::nullopt);
        status = Import(CInventory::DefaultPath(), files, options);
        if (status == 0)
            std::cout << "\nThe Tarvelo service the installer set up serves them now: search "
                         "them in Tarvelo.\n";
    }
    // Reached after a failure as well as after success, so a window opened for this run does not
    // close before its message is read.
    platform::WaitForAKeyIfAlone();
    return status;
}

// The words of a term given as several arguments, parted by spaces.
std::string JoinedTerm(const std::vector<std::string>& words) {
    std::string term;
    for (const std::string& word : words)
        term += (term.empty() ? "" : " ") + word;
    return term;
}

// Looks the term up through CSuggestService, the class Serve answers with, but without a server or
// a port. Rows go to standard output, and what was left out goes to standard error.
int Query(const std::string& dbPath, const std::vector<std::string>& words,
          const std::optional<std::string>& codePageName) {
    const std::string term = JoinedTerm(words);
    std::unique_ptr<CCodePage> page;
    try {
        page = std::make_unique<CCodePage>(CCodePage::ForPages(ChosenCodePage(codePageName)));
    } catch (const std::exception& error) {
        std::cerr << "tarvelo-suggest: " << error.what() << "\n";
        return 2;
    }
    const CCodePage& codePage = *page;
    try {
        CSuggestService service(dbPath, codePage);
        const std::unique_ptr<CInventory> opened =
            OpenInventory(dbPath, CInventory::EMode::ReadOnly);
        CInventory& inventory = *opened;
        std::string bytes;
        // Suggest takes the term both as bytes of the code page and as UTF-8. When the code page
        // cannot write the term, its UTF-8 bytes are used for the first as well.
        if (!codePage.FromUtf8(term, bytes))
            bytes = term;
        SSuggestion suggestion = service.Suggest(inventory, bytes, term);
        // The rendered page is not printed here. The rows and the counters below are read from
        // suggestion after this call, so it stays ahead of the printing.
        service.RenderPage(suggestion);
        std::cout << "seed\t" << suggestion.seedUtf8 << "\t" << suggestion.seedCount
                  << (suggestion.seedFound ? "" : "\t(not in the inventory)") << "\n";
        int rank = 0;
        for (const SSuggestionRow& row : suggestion.rows)
            std::cout << ++rank << "\t" << row.keyword << "\t" << row.count << "\n";
        // The words follow the number: 1 gives `keyword was` and `it`, 2 gives `keywords were` and
        // `them`. That the lookup stopped is added here only when turnedDown is 0; otherwise the
        // next message tells it, so it is not said twice.
        if (suggestion.leftOut > 0)
            std::cerr << "tarvelo-suggest: " << suggestion.leftOut
                      << (suggestion.leftOut == 1 ? " matching keyword was"
                                                  : " matching keywords were")
                      << " left out: the code page " << codePage.Label() << " cannot write "
                      << (suggestion.leftOut == 1 ? "it" : "them")
                      << (suggestion.cutShort && suggestion.turnedDown == 0
                              ? "; the lookup stopped there, so more keywords may have these words"
                              : "")
                      << "\n";
        if (suggestion.cutShort && suggestion.turnedDown > 0)
            std::cerr << "tarvelo-suggest: the lookup stopped after " << kMaxRefused
                      << " keywords it had to leave out (" << suggestion.turnedDown
                      << " with the words of a phrase but not the phrase); rows ranked below "
                         "them are not shown\n";
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "tarvelo-suggest: " << error.what() << "\n";
        return 1;
    }
}

// The keywords related to the term (Related.h): rank, keyword, count and relatedness.
int QueryRelated(const std::string& dbPath, const std::vector<std::string>& words) {
    std::string term;
    for (const std::string& word : words)
        term += (term.empty() ? "" : " ") + word;
    try {
        const std::unique_ptr<CInventory> opened =
            OpenInventory(dbPath, CInventory::EMode::ReadOnly);
        CInventory& inventory = *opened;
        const std::vector<SRelatedKeyword> rows = inventory.RelatedKeywords(term, kRelatedRows);
        int rank = 0;
        char relatedness[32];
        for (const SRelatedKeyword& row : rows) {
            // Three decimals, so 0.66667 is shown as 0.667. Formatting into a buffer leaves the
            // number format of std::cout as it was.
            std::snprintf(relatedness, sizeof relatedness, "%.3f", row.relatedness);
            std::cout << ++rank << "\t" << row.keyword << "\t" << row.count << "\t" << relatedness
                      << "\n";
        }
        // Finding nothing is no failure: standard output stays empty, the remark goes to standard
        // error and the status is 0.
        if (rows.empty())
            std::cerr << "tarvelo-suggest: no related keywords for \"" << term << "\"\n";
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "tarvelo-suggest: " << error.what() << "\n";
        return 1;
    }
}

// Relations between keywords from a file (Related.h), in place of those the inventory held.
int Relations(const std::string& dbPath, const std::string& file) {
    // Opened here so that an unreadable file gets a message of its own before the inventory is
    // touched. Binary mode keeps Windows from changing the line ends on the way in, and u8path
    // takes the name as UTF-8.
    std::ifstream in(std::filesystem::u8path(file), std::ios::binary);
    if (!in) {
        std::cerr << "tarvelo-suggest: cannot read " << file << "\n";
        return 1;
    }
    try {
        const std::size_t lines = LoadRelations(dbPath, in);
        std::cout << file << ": " << GroupDigits(static_cast<std::int64_t>(lines))
                  << " relations stored\n";
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "tarvelo-suggest: relations failed, the inventory is unchanged: " << file
                  << ": " << error.what() << "\n";
        return 1;
    }
}

int Stats(const std::string& dbPath) {
    try {
        const std::unique_ptr<CInventory> opened =
            OpenInventory(dbPath, CInventory::EMode::ReadOnly);
        CInventory& inventory = *opened;
        const SStats stats = inventory.Stats();
        // Megabytes of 1,000,000 bytes: a file of 12,340,000 bytes is shown as 12.3 MB.
        Print("inventory: %s (%.1f MB)\n", stats.path.c_str(), stats.fileBytes / 1e6);
        Print("keywords:  %s, %s of them with count 0\n", GroupDigits(stats.keywords).c_str(),
              GroupDigits(stats.zeroCounts).c_str());
        Print("counts:    %s in all; highest: \"%s\" with %s\n",
              GroupDigits(stats.totalCount).c_str(), stats.highestKeyword.c_str(),
              GroupDigits(stats.highestCount).c_str());
        // The two lines go together: when no language is known, the stemmers are not printed
        // either.
        if (!stats.languages.empty())
            Print("languages: %s (of the Latin-script keywords; the other scripts say theirs)\n"
                  "stemmers:  %s\n",
                  stats.languages.c_str(), stats.wordSignature.c_str());
        Print("imports (where the keywords came from; later imports replace earlier counts):\n");
        // Remembers whether an import has a note of its own. When none has, the general
        // explanation after the list is printed instead.
        bool anyNote = false;
        for (const SImportLogEntry& entry : stats.imports) {
            Print("  %s  %s\n      %s\n      %s rows, %s refused, %s skipped\n",
                  entry.importedAt.c_str(), entry.file.c_str(), entry.format.c_str(),
                  GroupDigits(entry.rows).c_str(), GroupDigits(entry.refused).c_str(),
                  GroupDigits(entry.skipped).c_str());
            if (!entry.note.empty()) {
                Print("      what the counts are: %s\n", entry.note.c_str());
                anyNote = true;
            }
        }
        if (stats.imports.empty())
            Print("  none yet\n");
        if (!anyNote)
            Print("what the counts are: the count column of each file above (for Keyword Planner "
                  "files, average monthly searches).\n");
        if (!stats.refused.empty())
            Print("kept aside: %s keywords of earlier imports that these rules cannot store, as "
                  "they were:\n",
                  GroupDigits(static_cast<std::int64_t>(stats.refused.size())).c_str());
        for (const SRefusedKeyword& row : stats.refused)
            Print("  %s  \"%s\" (count %s): %s\n", row.refusedAt.c_str(),
                  Printable(row.keyword).c_str(), GroupDigits(row.count).c_str(),
                  row.reason.c_str());
        // --db is named only when the inventory is not the default one, so the command as printed
        // loads into the inventory just described. The string built for it is a temporary that
        // lasts until Print returns.
        Print("load real data: tarvelo-suggest%s import FILE... (Google Keyword Planner, Semrush, "
              "Ahrefs, Search Console, CSV/TSV with keyword and count columns)\n",
              dbPath == CInventory::DefaultPath() ? ""
                                                  : (" --db " + ShownInventory(dbPath)).c_str());
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "tarvelo-suggest: " << error.what() << "\n";
        return 1;
    }
}

} // namespace

// Finds out how the program was started, then parses, then runs one command. A double-click and
// dropped files are dealt with before the parser, which would take them for mistakes. The parser
// writes to the variables below through references, so they are declared in this function, ahead
// of the parse, and read only after it. The commands are then tested in turn, and the one given
// returns its exit status.
int main(int argc, char** argv) {
    std::vector<std::string> arguments = platform::Arguments(argc, argv);
    // A single argument is the program's name. A negative status means it was no double-click; the
    // help for that case is printed further down, once the parser knows the commands.
    if (arguments.size() == 1) {
        const int status = platform::RunDoubleClicked();
        if (status >= 0)
            return status;
    }
    // The paths stand where a command would, so they must not reach app.parse. The first element,
    // the program's name, is left off.
    if (platform::DroppedOnTheProgram(arguments))
        return ImportDropped({arguments.begin() + 1, arguments.end()});
    CLI::App app{"tarvelo-suggest: the local keyword suggestion service of Tarvelo",
                 "tarvelo-suggest"};
    // Exactly one command has to be given; none or two make the parse fail.
    app.require_subcommand(1);
    app.get_formatter()->label("SUBCOMMAND", "COMMAND");
    app.footer(kFirstCommands);
    // Lets a command pass options it does not know on to app, so `stats --db FILE` works as well
    // as `--db FILE stats`. Commands take this setting over when they are added, so it has to come
    // before the first add_subcommand.
    app.fallthrough();
    std::string dbPath = CInventory::DefaultPath();
    // Kept for its count: dbPath has a value either way, so only count tells whether --db was
    // given. That matters for the choice of the sample and for the clash with --upstream.
    const CLI::Option* dbOption =
        app.add_option("--db", dbPath,
                       "The inventory database file (serve and install on Windows: without "
                       "it, the sample beside the program until yours holds keywords; not with "
                       "--upstream, which serves the team's)")
            ->capture_default_str();

    SServeOptions serve;
    CLI::App* serveCommand = app.add_subcommand("serve", "Answer suggestion requests over HTTP");
    serveCommand
        ->add_option("--listen", serve.listen,
                     "Address to listen on, HOST or HOST:PORT (loopback only unless told)")
        ->capture_default_str();
    serveCommand->add_option("--port", serve.port, "Port (default 8631)")
        ->check(CLI::Range(1, 65535));
    // The field is an optional, so that no page given stays different from a page named, and
    // ChosenCodePage can then pick one.
    serveCommand->add_option("--codepage", serve.codePage, kCodePageHelp);
    serveCommand
        ->add_option("--threads", serve.threads, "Server threads (default: one per processor)")
        ->check(CLI::Range(1, 1024));
    serveCommand->add_flag("--background", serve.background,
                           "Start serving in the background once listening, then return");
    serveCommand->add_option("--pid-file", serve.pidFile, "Write the server's process id here");
    serveCommand->add_option("--log", serve.logFile, "With --background: append output here");
    // Has to come before --token-over-http is added below, because get_option throws when
    // --token-file is not there yet.
    AddAccessOptions(*serveCommand, serve.access);
    CLI::Option* upstreamOption = serveCommand->add_option(
        "--upstream", serve.upstream,
        "Serve the team's inventory from the service at this http:// URL instead of one here "
        "(not with --db): every page, imports too; answers kept 60 s (at most 1000 pages, "
        "16 MB); a request the team's service has not answered within 10 s fails. The token of "
        "--token-file goes with every request to it");
    serveCommand
        ->add_flag("--token-over-http", serve.tokenOverHttp,
                   "With --upstream and --token-file: send the token also to an upstream on "
                   "another computer, which plain http lets anyone on the network read")
        ->needs(serveCommand->get_option("--token-file"))
        ->needs(upstreamOption);

    std::vector<std::string> files;
    SImportOptions importOptions;
    // -1 stands for not given: the option refuses negative numbers, and 0 remains a count the user
    // can ask for. The two column numbers below use 0 in the same way, as columns are counted from
    // 1.
    std::int64_t missingAs = -1;
    bool progress = false, noProgress = false;
    CLI::App* importCommand =
        app.add_subcommand("import", "Load keyword inventories (all or nothing)");
    // Not marked as required, because --from takes the place of files. An empty list is refused
    // after the parse instead, when --from is not given either.
    importCommand
        ->add_option("files", files,
                     "Keyword Planner, Semrush, Ahrefs, Search Console, CSV or TSV files")
        ->check(kExistingFile);
    std::string copyFrom;
    importCommand->add_option("--from", copyFrom,
                              "sqlite:FILE: copy that SQLite inventory into the empty PostgreSQL "
                              "one --db names, in place of files");
    importCommand->add_option("--note", importOptions.note,
                              "What the counts of these files are (shown by stats)");
    importCommand
        ->add_option("--missing-as", missingAs,
                     "Keep rows without data (\"--\") with this count instead of skipping them")
        ->check(CLI::NonNegativeNumber);
    std::size_t keywordColumn = 0, countColumn = 0;
    CLI::Option* keywordColumnOption =
        importCommand
            ->add_option("--keyword-column", keywordColumn,
                         "The column that holds the keywords, counted from 1, for files whose "
                         "header names it as no tool does (with --count-column)")
            ->check(CLI::PositiveNumber);
    // needs makes the parser refuse a count column without a keyword column, which is why the
    // option above is kept in a variable.
    importCommand
        ->add_option("--count-column", countColumn,
                     "The column that holds the counts, counted from 1 (with --keyword-column); "
                     "a first row whose count is no number is skipped as the header")
        ->check(CLI::PositiveNumber)
        ->needs(keywordColumnOption);
    // The validator returns an empty string for a code it takes and the message for one it
    // refuses, so an unknown language ends the parse before a file is read.
    importCommand
        ->add_option("--language", importOptions.languages,
                     "A language of the keywords in Latin script (ISO 639-1: en, de, fr, es, "
                     "...), for their close variants; several allowed (default: guessed)")
        ->check(CLI::Validator(
            [](std::string& code) {
                return IsLatinStemmerLanguage(code)
                           ? std::string()
                           : "no stemmer for the language \"" + code + "\" (ISO 639-1, such as en)";
            },
            "CODE"));
    importCommand->add_flag("--progress", progress,
                            "Show the progress bar even when not on a terminal");
    importCommand->add_flag("--no-progress", noProgress, "Never show the progress bar");
    std::optional<std::string> importCodePage;
    importCommand->add_option("--codepage", importCodePage,
                              "The code page served, for the count of keywords it cannot show "
                              "(default: as serve)");

    std::vector<std::string> words;
    std::optional<std::string> queryCodePage;
    CLI::App* queryCommand = app.add_subcommand("query", "Print the rows a lookup of TERM gets");
    queryCommand
        ->add_option("term", words,
                     "The keyword (several words may be given; after -- when one starts with "
                     "a -, as in: query -- coffee -decaf)")
        ->required();
    queryCommand->add_option("--codepage", queryCodePage, kCodePageHelp);
    bool related = false;
    CLI::Option* relatedFlag = queryCommand->add_flag("--related", related,
                           "Print the keywords related to TERM that hold none of its words "
                           "(rank, keyword, count, relatedness)");

    std::string relationsFile;
    CLI::App* relationsCommand = app.add_subcommand(
        "relations", "Load relations between keywords, such as the sample's from WordNet");
    relationsCommand
        ->add_option("file", relationsFile,
                     "Lines member<TAB>GROUP<TAB>KEYWORD and link<TAB>GROUP<TAB>GROUP<TAB>SCORE")
        ->required()
        ->check(kExistingFile);
    bool groups = false, questions = false;
    CLI::Option* groupsFlag = queryCommand->add_flag(
        "--groups", groups,
        "Print the words that come with TERM among every match: word, keywords, summed count");
    // This flag excludes both others, and the line after it closes the third pair. At most one of
    // --related, --groups and --questions is set, so the order in which they are tested after the
    // parse does not matter.
    queryCommand
        ->add_flag("--questions", questions,
                   "Print the questions among every match of TERM with their counts, best first")
        ->excludes(groupsFlag)
        ->excludes(relatedFlag);
    groupsFlag->excludes(relatedFlag);

    CLI::App* statsCommand =
        app.add_subcommand("stats", "What the inventory holds and where it came from");
    CLI::App* importsCommand =
        app.add_subcommand("imports", "The imports the inventory holds, newest first");
    std::int64_t forgetId = 0;
    CLI::App* forgetCommand = app.add_subcommand(
        "forget", "Take an import back: the counts it replaced come back (all or nothing)");
    forgetCommand->add_option("id", forgetId, "The import's id, as `imports` lists it")
        ->required();
    bool startOverYes = false;
    CLI::App* startOverCommand = app.add_subcommand(
        "start-over", "Empty the inventory, keeping a copy of it beside it");
    startOverCommand->add_flag("--yes", startOverYes, "Do not ask first");
    std::string statusListen = "127.0.0.1";
    CLI::App* statusCommand =
        app.add_subcommand("status", "Whether a service runs, and what it serves");
    statusCommand
        ->add_option("--listen", statusListen, "The address to ask, HOST or HOST:PORT (port 8631)")
        ->capture_default_str();
    std::vector<std::string> dropped;
    CLI::App* dropCommand = app.add_subcommand(
        "drop", "Import files dropped on the program into your own inventory, or the team's "
                "when the service is in front of one (serve --upstream) (without files: open "
                "the Import page)");
    // No check of the names here, unlike for import: ImportDropped makes it and then waits for a
    // key, whereas a parse error would end the program at once.
    dropCommand->add_option("files", dropped, "The files to import");
    STokenOptions tokenOptions;
    // The returned `new` is what gets tested after the parse. `token` without it does not get that
    // far, as the parse fails.
    const CLI::App* tokenNewCommand = AddTokenCommand(app, tokenOptions);
    platform::AddCommands(app, dbPath);
    // With an empty filter get_subcommands gives the commands that were added, not just those
    // parsed. The loop follows AddCommands so that the platform's own commands come under the same
    // heading in the help.
    for (CLI::App* command : app.get_subcommands({}))
        command->group("Commands");
    if (arguments.size() == 1) {
        // In a Command Prompt (or a script) with nothing to do: what to type.
        std::cerr << app.help();
        return 2;
    }

    try {
        // CLI11 takes the arguments last first, without the program's name.
        std::vector<std::string> reversed(arguments.rbegin(), arguments.rend() - 1);
        // For `tarvelo-suggest query coffee` reversed holds coffee, then query: rend() - 1 stops
        // short of the program's name. A request for --help arrives as a ParseError too, and its
        // status 0 is kept.
        app.parse(reversed);
    } catch (const CLI::ParseError& error) {
        // CLI11 has a status of its own for each kind of mistake; ours is 2 for all of them.
        return app.exit(error) == 0 ? 0 : 2;
    }
    // A command used as a condition is true when it was given. --db is tested by its count, since
    // dbPath holds the default path even without it.
    if (*serveCommand && !serve.upstream.empty() && dbOption->count() > 0) {
        std::cerr << "tarvelo-suggest: --db and --upstream together: a service in front of the "
                     "team's (--upstream) has no inventory of its own; give one of them\n";
        return 2;
    }
    if (*serveCommand && !serve.upstream.empty())
        return Serve(SChosenInventory{}, serve);
    if (*serveCommand)
        return Serve(ChooseInventory(dbPath, dbOption->count() > 0), serve);
    // Tested before the check for files, which would refuse a copy for having none. With files
    // besides, the comma expression prints the message and yields 2.
    if (*importCommand && !copyFrom.empty())
        return files.empty() ? CopyInventory(dbPath, copyFrom)
                             : (std::cerr << "tarvelo-suggest: --from copies a whole inventory, "
                                             "with no files besides\n",
                                2);
    if (*importCommand && files.empty()) {
        std::cerr << "tarvelo-suggest: import: give the files to import\n";
        return 2;
    }
    if (*importCommand) {
        // Only values that were given are passed on; for the others importOptions keeps its own
        // defaults.
        if (missingAs >= 0)
            importOptions.missingAs = missingAs;
        if (keywordColumn > 0)
            importOptions.keywordColumn = keywordColumn;
        if (countColumn > 0)
            importOptions.countColumn = countColumn;
        // --progress wins when both flags are given.
        importOptions.progress = progress     ? SImportOptions::EProgress::Always
                                 : noProgress ? SImportOptions::EProgress::Never
                                              : SImportOptions::EProgress::Auto;
        // The default is settled here, so Import receives the name of a page in either case and
        // has only to check it.
        importOptions.servedCodePage = ChosenCodePage(importCodePage);
        return Import(dbPath, files, importOptions);
    }
    if (*dropCommand)
        return dropped.empty() ? platform::OpenInBrowser(kImportPage) : ImportDropped(dropped);
    // Both functions take the same arguments, so one is picked and called in a single expression.
    // The code page of --codepage does not reach these lists or the related keywords; it serves
    // the plain lookup in Query.
    if (*queryCommand && (groups || questions))
        return (groups ? PrintGroups : PrintQuestions)(dbPath, JoinedTerm(words));
    if (*queryCommand)
        return related ? QueryRelated(dbPath, words) : Query(dbPath, words, queryCodePage);
    if (*relationsCommand)
        return Relations(dbPath, relationsFile);
    if (*statsCommand)
        return Stats(dbPath);
    if (*importsCommand)
        return PrintImports(dbPath);
    if (*forgetCommand)
        return Forget(dbPath, forgetId);
    if (*startOverCommand)
        return StartOverCommand(dbPath, startOverYes);
    if (*statusCommand)
        return Status(statusListen);
    if (*tokenNewCommand)
        return NewToken(tokenOptions);
    // What remains here are the platform's own commands. A negative status says that none of them
    // was given, which is answered like bad arguments with 2.
    const int status = platform::RunCommand();
    return status >= 0 ? status : 2;
}
