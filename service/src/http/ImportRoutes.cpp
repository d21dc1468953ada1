/*
 * Answers the browser's requests about imports: the form and its upload, the polls for progress,
 * the list of imports, forgetting one and starting over. Handle() picks a handler by path and
 * method; the handler reads the form fields and returns either a page from ImportPages.cpp or, for
 * the page's script, JSON. Confirmed changes go through m_jobs, which takes one at a time, so an
 * import, a forget and a start over from this object can't overlap, and the one that comes second
 * gets status 409. Forget and start over first answer with a question and act only on confirm=yes.
 */
#include "service/src/http/ImportRoutes.h"

#include "service/src/http/ImportPages.h"
#include "service/src/http/Pages.h"
#include "service/src/http/PostGuard.h"
#include "service/src/inventory/Import.h"
#include "service/src/inventory/Imports.h"
#include "service/src/inventory/Inventory.h"
#include "service/src/inventory/InventoryChoice.h"
#include "service/src/inventory/OpenInventory.h"
#include "service/src/platform/ServiceLog.h"
#include "service/src/text/Text.h"

#include <filesystem>
#include <memory>

namespace tarvelo {
namespace {

// Uses the same constant as the page heads, so the HTTP header and the page name one charset.
const std::string kHtml = std::string("text/html; charset=") + kBrowserCharset;

// A field the form did not send reads as an empty one, so callers need only one test for both.
std::string Field(const SHttpRequest& request, const std::string& name) {
    const auto found = request.fields.find(name);
    return found == request.fields.end() ? std::string() : found->second;
}

// For " 12 " the first kept character is at 1 and the last at 2, so 2 - 1 + 1 = 2 characters are
// taken. Text of nothing but white space gives an empty string.
std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    return first == std::string::npos
               ? std::string()
               : text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// A column number of the form: empty (found by the header row), or 1 to 1000.
bool ReadColumn(const std::string& typed, const char* what, std::optional<std::size_t>& column,
                std::string& why) {
    const std::string text = Trimmed(typed);
    // Leaves column without a value, which is how the options say that no number was given.
    if (text.empty())
        return true;
    // The order matters: the length and digit tests come first, so std::stoul() sees at most four
    // digits and can neither throw nor overflow. "0" and "1001" fail the range, "0007" is taken as
    // 7, and "-1" or "2.5" fail on their characters.
    if (text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos ||
        std::stoul(text) < 1 || std::stoul(text) > 1000) {
        why = std::string("The ") + what +
              " column must be a number from 1 (the first column) "
              "to 1000, or empty; it was \"" +
              text + "\".";
        return false;
    }
    column = std::stoul(text);
    return true;
}

std::string Plural(std::size_t n, const char* one, const char* many) {
    return GroupDigits(static_cast<std::int64_t>(n)) + " " + (n == 1 ? one : many);
}

// The import of the uploaded files at paths into target: its report, or why nothing was
// imported, as part of a page; a line in the log either way. The job holds the uploads until it
// has read them, and lets them go as it ends.
FJob ImportJob(std::shared_ptr<CUploadFiles> uploads, std::vector<std::string> paths,
               SImportOptions options, std::string target) {
    // Captures copies, since a job started in the background outlives the call that made it. It is
    // mutable so that it can let go of its own hold on uploads at the end, which also means one
    // such job is good for one run.
    return [uploads, paths, options, target](CProgress& progress, std::string& html) mutable {
        const std::string files = Plural(paths.size(), "file", "files");
        const std::string shown = ShownInventory(target); // a URL without its password
        int status = 200;
        try {
            const SImportResult result = ImportFiles(target, paths, options, progress);
            // The first number is the sum of the other two: 120 new and 30 updated are logged as
            // 150 keywords.
            LogEvent("imported " + files + " into " + shown + ": " +
                     GroupDigits(result.added + result.updated) + " keywords (" +
                     GroupDigits(result.added) + " new, " + GroupDigits(result.updated) +
                     " updated)");
            html = ImportReport(result, shown);
        } catch (const CImportError& error) {
            // A CImportError becomes a 400 with its own sentence; the handler after it turns other
            // standard exceptions into a 500. Both are caught here, so the failure gets its line
            // in the log and the user a full refusal.
            LogEvent("import of " + files + " into " + shown + " failed: " + error.what());
            html = ImportRefused(error.what());
            status = 400;
        } catch (const std::exception& error) {
            LogEvent("import of " + files + " into " + shown + " failed: " + error.what());
            html = ImportRefused(std::string("The import failed: ") + error.what());
            status = 500;
        }
        // Reached after success and after either failure above, so a failed import does not hold
        // on to its uploads.
        uploads.reset();
        return status;
    };
}

} // namespace

// movesTo wins over dbPath when it is not empty. Members are initialised in the order the class
// declares them, so m_strTarget has to be declared before m_strShown, which is computed from it.
// The token is made once and serves this object's forms as long as it lives.
CImportRoutes::CImportRoutes(std::string dbPath, std::string movesTo, std::string servedCodePage)
    : m_strTarget(movesTo.empty() ? std::move(dbPath) : std::move(movesTo)),
      m_strShown(ShownInventory(m_strTarget)), m_strCodePage(std::move(servedCodePage)),
      m_strToken(NewPostToken()) {}

// Fills why only when it returns true, so a caller can go on using the same string for later
// checks.
bool CImportRoutes::IsSample(std::string& why) const {
    if (!IsProgramSample(m_strTarget))
        return false;
    why = "This service serves the sample inventory that comes with the program, which is never "
          "changed: start it on your own inventory (tarvelo-suggest --db FILE serve) to import "
          "into that.";
    return true;
}

// An empty result means that uploads have no place to go, as the sample inventory takes none.
// Otherwise "data/words.db" gives "data/uploads".
std::string CImportRoutes::UploadFolder() const {
    std::string why;
    if (IsSample(why))
        return std::string();
    // An inventory kept on a database server has no folder: uploads wait beside the user's own.
    const std::filesystem::path folder =
        std::filesystem::u8path(IsServerInventory(m_strTarget) ? CInventory::DefaultPath()
                                                               : m_strTarget)
            .parent_path();
    // A bare file name such as "words.db" has no parent path; "." keeps the result from becoming
    // "/uploads" at the root of the disk.
    return (folder.empty() ? std::filesystem::path(".") : folder).u8string() + "/uploads";
}

// The paths for which Handle() asks MayPost() before it picks a handler. A new path that takes a
// form has to be added here as well as there.
bool CImportRoutes::IsPostPath(const std::string& path) {
    return path == "/import" || path == "/imports/forget" || path == "/imports/start-over";
}

SAnswer CImportRoutes::Page(int status, std::string body) const {
    SAnswer answer;
    answer.status = status;
    answer.contentType = kHtml;
    answer.body = std::move(body);
    return answer;
}

// Shared by both checks, the one on the headers and the one with the token, so they log and answer
// alike with a 403.
SAnswer CImportRoutes::Refusal(const std::string& origin, const std::string& why) const {
    LogEvent("refused an import from origin " + origin + ": " + why);
    return Page(403, ImportsRefusedPage("Refused", why));
}

// Judges by the headers alone and does not look at the token, which Handle() checks later. Returns
// true when the request is refused, and only then sets answer.
bool CImportRoutes::RefuseByHeaders(const SHttpRequest& request, SAnswer& answer) const {
    std::string why, origin;
    if (HeadersMayPost(request, why, origin))
        return false;
    answer = Refusal(origin, why);
    return true;
}

// Returns true when answer has been set, refusals included. False means that the path and method
// belong to no handler here, as with a GET of /imports/forget, and answer is left as it was.
bool CImportRoutes::Handle(const SHttpRequest& request, const std::string& path,
                           const std::string& query, SAnswer& answer) {
    const bool post = request.method == "POST";
    if (post && IsPostPath(path)) {
        std::string why, origin;
        if (!MayPost(request, m_strToken, why, origin)) {
            answer = Refusal(origin, why);
            return true;
        }
    }
    if (path == "/import" || path == "/import/")
        answer = post ? PostImport(request) : ImportForm();
    else if (path == "/import/progress" && !post)
        answer = JobState(query);
    else if ((path == "/imports" || path == "/imports/") && !post)
        answer = ImportsList();
    else if (path == "/imports/forget" && post)
        answer = Forget(request);
    else if (path == "/imports/start-over" && post)
        answer = StartOverPost(request);
    else
        return false;
    return true;
}

// On the sample inventory the form is still shown, with the reason why it takes nothing in the
// result box below it.
SAnswer CImportRoutes::ImportForm() const {
    std::string why;
    return Page(200, ImportPage(m_strToken, m_strShown, m_strFileLimit,
                                IsSample(why) ? ImportRefused(why) : std::string()));
}

SAnswer CImportRoutes::PostImport(const SHttpRequest& request) {
    // The page's script adds this field; a form posted without JavaScript lacks it and gets the
    // finished page instead of a job id.
    const bool job = Field(request, "answer") == "job";
    // Answers with a whole page even when a job was asked for: the script finds that it is not
    // JSON and shows it as the page.
    const auto refused = [&](int status, const std::string& why) {
        LogEvent("import into " + m_strShown + " refused: " + why);
        return Page(status, ImportPage(m_strToken, m_strShown, m_strFileLimit, ImportRefused(why)));
    };
    std::string why;
    if (IsSample(why))
        return refused(403, why);
    SImportOptions options;
    options.progress = SImportOptions::EProgress::Never;
    options.servedCodePage = m_strCodePage;
    options.note = Trimmed(Field(request, "note"));
    // Stops at the first column that can't be read, so why speaks of that one.
    if (!ReadColumn(Field(request, "keyword-column"), "keyword", options.keywordColumn, why) ||
        !ReadColumn(Field(request, "count-column"), "count", options.countColumn, why))
        return refused(400, why);
    std::vector<std::string> paths;
    // Paths and names grow together, so names[i] is the user's name for the file at paths[i]. A
    // skipped file must be left out of both.
    for (const SUploadedFile& file : request.files) {
        if (file.field != "files" || file.tempPath.empty())
            continue;
        paths.push_back(file.tempPath);
        options.names.push_back(file.name);
    }
    if (paths.empty())
        return refused(400, "No file was chosen: choose one or more keyword exports.");

    // The job gets its own share of the uploads and its own copy of the target, so it needs
    // nothing of the request once it has started.
    FJob import = ImportJob(request.uploads, std::move(paths), std::move(options), m_strTarget);
    const std::string busy = "Another import runs; wait for it to end, then send the form again.";
    if (job) {
        std::string id;
        if (!m_jobs.Start(std::move(import), id))
            return refused(409, busy);
        SAnswer answer;
        answer.contentType = "application/json";
        answer.body = "{\"job\":" + JsonString(id) + "}";
        return answer;
    }
    int status = 0;
    std::string html;
    // Blocks this request until the import has ended; the import's 200, 400 or 500 then becomes
    // the status of the page.
    if (!m_jobs.RunHere(import, status, html))
        return refused(409, busy);
    return Page(status, ImportPage(m_strToken, m_strShown, m_strFileLimit, html));
}

SAnswer CImportRoutes::JobState(const std::string& query) const {
    SAnswer answer;
    answer.contentType = "application/json";
    SJobState state;
    // Takes all that follows "job=" as the id, so the id must be the only parameter. It needs no
    // URL decoding, being 16 hex digits from 8 random bytes. Any other query gives an empty id,
    // which State() refuses, and so a 404.
    const std::string id = query.rfind("job=", 0) == 0 ? query.substr(4) : std::string();
    if (!m_jobs.State(id, state)) {
        answer.status = 404;
        answer.body = "{\"error\":\"no such import\"}";
        return answer;
    }
    // The import's own status travels inside the JSON, apart from the status of this answer. Texts
    // go through JsonString(); the numbers are written bare.
    if (state.done)
        answer.body = "{\"done\":true,\"status\":" + std::to_string(state.status) +
                      ",\"html\":" + JsonString(state.html) + "}";
    else
        answer.body = "{\"done\":false,\"label\":" + JsonString(state.label) +
                      ",\"percent\":" + std::to_string(state.percent) + "}";
    return answer;
}

// Asked before the target is treated as a file, as the handlers below do when they look for it and
// open it.
bool CImportRoutes::KeepsNoSources(std::string& why) const {
    if (!IsServerInventory(m_strTarget))
        return false;
    why = "Imports, Forget and Start over work on SQLite inventories: an inventory kept in "
          "PostgreSQL keeps no record of which import gave which count.";
    return true;
}

SAnswer CImportRoutes::ImportsList() const {
    std::string why;
    if (KeepsNoSources(why))
        return Page(200, ImportsRefusedPage("No imports to list", why));
    std::vector<SImportRecord> records;
    // A file that does not exist yet simply has no imports, so the page shows an empty list
    // instead of an error.
    if (FileExists(m_strTarget)) {
        CInventory inventory(m_strTarget, CInventory::EMode::ReadOnly);
        records = ListImports(inventory);
    }
    return Page(200, ImportsPage(records, m_strToken, m_strShown));
}

SAnswer CImportRoutes::Forget(const SHttpRequest& request) {
    std::string why;
    if (KeepsNoSources(why))
        return Page(403, ImportsRefusedPage("Nothing was forgotten", why));
    const std::string idText = Trimmed(Field(request, "id"));
    // At most 18 digits, so the largest id, 999,999,999,999,999,999, is below 2^63 and
    // std::stoll() can't throw for range. The digit test also refuses a sign.
    if (idText.empty() || idText.size() > 18 ||
        idText.find_first_not_of("0123456789") != std::string::npos)
        return Page(400, ImportsRefusedPage("Nothing was forgotten",
                                            "The form named no import to forget."));
    const std::int64_t id = std::stoll(idText);
    if (Field(request, "confirm") != "yes") {
        std::vector<SImportRecord> records;
        if (FileExists(m_strTarget)) {
            CInventory inventory(m_strTarget, CInventory::EMode::ReadOnly);
            records = ListImports(inventory);
        }
        // Points into records, which therefore has to live until the page is built. It stays null
        // when no import has this id, and the question then names only the number.
        const SImportRecord* record = nullptr;
        for (const SImportRecord& candidate : records)
            if (candidate.id == id)
                record = &candidate;
        return Page(200, ForgetConfirmPage(id, record, m_strToken));
    }
    const std::string target = m_strTarget;
    int status = 0;
    std::string html;
    // The job may capture locals by reference because RunHere() runs it on this thread and returns
    // only after it has ended. With Start() these references would dangle.
    const bool ran = m_jobs.RunHere(
        [&](CProgress& progress, std::string& page) {
            try {
                const SForgetResult result = ForgetImport(target, id, progress);
                LogEvent("forgot import " + idText + " of " + target + ": " +
                         GroupDigits(result.removed) + " keywords removed, " +
                         GroupDigits(result.restored) + " restored");
                page = ForgetDonePage(result);
                return 200;
            } catch (const CImportError& error) {
                // Only a CImportError is answered here. Another standard exception goes on to
                // CJobRunner::Run(), which ends the job with status 500.
                LogEvent("forgetting import " + idText + " of " + target +
                         " failed: " + error.what());
                page = ImportsRefusedPage("Nothing was forgotten", error.what());
                return 400;
            }
        },
        status, html);
    // Has to come before status and html are used: when the job did not run they are still 0 and
    // empty.
    if (!ran)
        return Page(409, ImportsRefusedPage("Nothing was forgotten",
                                            "An import runs; wait for it to end."));
    return Page(status, html);
}

SAnswer CImportRoutes::StartOverPost(const SHttpRequest& request) {
    std::string why;
    // The sample is asked about first, and the second check is skipped when it answers true, so
    // why holds the sentence of the check that refused.
    if (IsSample(why) || KeepsNoSources(why))
        return Page(403, ImportsRefusedPage("Nothing was emptied", why));
    if (Field(request, "confirm") != "yes") {
        // Stays 0 when there is no file yet. Otherwise the inventory is opened read-only for the
        // count and closed again at the end of that statement, before the question is shown.
        std::int64_t keywords = 0;
        if (FileExists(m_strTarget))
            keywords = CInventory(m_strTarget, CInventory::EMode::ReadOnly).Stats().keywords;
        return Page(200, StartOverConfirmPage(keywords, m_strShown, m_strToken));
    }
    const std::string target = m_strTarget;
    int status = 0;
    std::string html;
    // Starting over shows no progress, so the job leaves its CProgress unnamed. It still goes
    // through the runner, which keeps it from emptying the inventory while an import writes to it.
    const bool ran = m_jobs.RunHere(
        [&](CProgress&, std::string& page) {
            try {
                const SStartOverResult result = StartOver(target);
                LogEvent("started " + target + " over: its " + GroupDigits(result.keywordsBefore) +
                         " keywords are kept in " + result.copyPath);
                page = StartOverDonePage(result, target);
                return 200;
            } catch (const CImportError& error) {
                LogEvent("starting " + target + " over failed: " + error.what());
                page = ImportsRefusedPage("Nothing was emptied", error.what());
                return 400;
            }
        },
        status, html);
    if (!ran)
        return Page(
            409, ImportsRefusedPage("Nothing was emptied", "An import runs; wait for it to end."));
    return Page(status, html);
}

} // namespace tarvelo
