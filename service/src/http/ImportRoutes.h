#pragma once

// Importing from the browser, the service's pages that change the inventory:
//
//   GET  /import                     the form: files, column numbers, a note
//   POST /import                     imports the uploaded files (multipart/form-data); with the
//                                    field answer=job it answers {"job":"ID"} at once and the
//                                    import runs on, else the page with its report
//   GET  /import/progress?job=ID     {"done":false,"label":...,"percent":N}, then
//                                    {"done":true,"status":N,"html":...}
//   GET  /imports                    the imports kept, each with Forget; Start over
//   POST /imports/forget             id: a page to confirm, then (confirm=yes) the import
//                                    taken back
//   POST /imports/start-over         a page to confirm, then (confirm=yes) the inventory emptied
//
// Every POST must come from the service's own pages (PostGuard.h); one change runs at a time.
// The imports go into the user's own inventory, never into the sample that comes with the
// program.

#include "service/src/http/ImportJob.h"
#include "service/src/http/Request.h"
#include "service/src/http/Service.h"

#include <string>

namespace tarvelo {

class CImportRoutes {
public:
    // dbPath and movesTo as CSuggestService has them; servedCodePage for the reports' count of
    // keywords it cannot write.
    CImportRoutes(std::string dbPath, std::string movesTo, std::string servedCodePage);

    const std::string& Token() const { return m_strToken; }
    // Where imports go: the user's own inventory (movesTo when set, else the file served).
    const std::string& Target() const { return m_strTarget; }
    // Where uploads are kept while they are imported; "" when no import may run here.
    std::string UploadFolder() const;
    // The size of a file that the server takes, for the form's words.
    void SetFileLimit(const std::string& limit) { m_strFileLimit = limit; }

    static bool IsPostPath(const std::string& path);
    // Whether path is one of these pages; if so, answer is its answer.
    bool Handle(const SHttpRequest& request, const std::string& path, const std::string& query,
                SAnswer& answer);
    // The refusal of a POST whose headers alone show it may not post, before its body is read.
    bool RefuseByHeaders(const SHttpRequest& request, SAnswer& answer) const;

private:
    bool IsSample(std::string& why) const;
    // True, with the words why, for an inventory kept on a database server, which keeps no
    // record of which import gave which count: its imports cannot be listed or taken back.
    bool KeepsNoSources(std::string& why) const;
    SAnswer Refusal(const std::string& origin, const std::string& why) const;
    SAnswer Page(int status, std::string body) const;
    SAnswer ImportForm() const;
    SAnswer PostImport(const SHttpRequest& request);
    SAnswer JobState(const std::string& query) const;
    SAnswer ImportsList() const;
    SAnswer Forget(const SHttpRequest& request);
    SAnswer StartOverPost(const SHttpRequest& request);

    std::string m_strTarget;
    std::string m_strShown; // as pages and the log show it: a URL without its password
    std::string m_strCodePage;
    std::string m_strToken;
    std::string m_strFileLimit = "256 MB";
    CJobRunner m_jobs;
};

} // namespace tarvelo
