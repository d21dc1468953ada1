/*
 * Builds the HTML of the import pages from values the caller has already worked out; nothing here
 * reads or changes an inventory. Two kinds of text come out: whole pages, which start with
 * PageHeadWith() and end with kTail, and the parts from ImportReport() and ImportRefused(), which
 * ImportPage() places in its result box or the page's script puts there after a poll. Plain text
 * goes through EscapeHtml() where it is joined in, while parts that are already HTML are joined as
 * they are. The forms name the fields that the handlers in ImportRoutes.cpp read.
 */
#include "service/src/http/ImportPages.h"

#include "service/src/http/Pages.h"
#include "service/src/inventory/Import.h"
#include "service/src/text/Text.h"

#include <filesystem>

namespace tarvelo {
namespace {

// Ends a whole page. The parts leave it out, since they land inside a page that already has its
// own end.
const char kTail[] = "</body>\n</html>\n";

// The p.refused rule also styles messages made elsewhere: by the script below and by
// CJobRunner::Run() when a job throws.
const char kImportStyle[] = "<style>\n"
                            "progress{width:30em;height:1.2em}\n"
                            "p.refused{color:#a00000;font-weight:bold}\n"
                            "form.inline{display:inline;margin:0}\n"
                            "pre{padding:0.6em;white-space:pre-wrap}\n"
                            "</style>\n";

// Without JavaScript the form posts and the answer is this page with its report. With it, the
// page sends the files itself to show the upload's progress, then polls the import's own.
const char kImportScript[] = R"js(<script>
(function () {
  var form = document.getElementById('import');
  if (!window.FormData || !window.XMLHttpRequest) return;
  var box = document.getElementById('progress'), bar = document.getElementById('bar');
  var stage = document.getElementById('stage'), result = document.getElementById('result');
  var button = form.querySelector('input[type=submit]');
  function finish(html) {
    box.hidden = true;
    button.disabled = false;
    result.innerHTML = html;
  }
  function poll(job) {
    var request = new XMLHttpRequest();
    request.open('GET', '/import/progress?job=' + encodeURIComponent(job));
    request.onload = function () {
      var state = JSON.parse(request.responseText);
      if (state.done) { finish(state.html); return; }
      stage.textContent = state.label ? 'Importing: ' + state.label : 'Importing';
      bar.value = state.percent;
      setTimeout(function () { poll(job); }, 200);
    };
    request.onerror = function () {
      finish('<p class="refused">The service stopped answering while it imported.</p>');
    };
    request.send();
  }
  form.addEventListener('submit', function (event) {
    event.preventDefault();
    var data = new FormData(form);
    data.append('answer', 'job');
    box.hidden = false;
    button.disabled = true;
    result.innerHTML = '';
    stage.textContent = 'Uploading';
    bar.value = 0;
    var request = new XMLHttpRequest();
    request.open('POST', '/import');
    request.upload.onprogress = function (event) {
      if (event.lengthComputable) bar.value = Math.floor(event.loaded * 100 / event.total);
    };
    request.onload = function () {
      var answer = null;
      try { answer = JSON.parse(request.responseText); } catch (error) {}
      if (answer && answer.job) {
        stage.textContent = 'Importing';
        bar.value = 0;
        poll(answer.job);
        return;
      }
      // A refusal is a page in words: show it as the page.
      document.open();
      document.write(request.responseText);
      document.close();
    };
    request.onerror = function () {
      finish('<p class="refused">The upload failed: the service did not take it ' +
             '(a file too large, or the service stopped).</p>');
    };
    request.send(data);
  });
})();
</script>
)js";

// The hidden field that goes into each form here that posts. Its name, "token", is part of the
// form's contract with the check on the receiving side, so it can't be renamed here alone.
std::string TokenField(const std::string& token) {
    return "<input type=\"hidden\" name=\"token\" value=\"" + EscapeHtml(token) + "\">";
}

// The folder part of a UTF-8 path: "data/words.db" gives "data". u8path() keeps the bytes from
// being read in the system's code page on Windows.
std::string Folder(const std::string& path) {
    return std::filesystem::u8path(path).parent_path().u8string();
}

// Only exactly 1 takes the first form, so 0 gives "0 keywords". The forms may hold more than a
// noun, as ForgetDonePage() does with "keyword has" and "keywords have".
std::string Count(std::int64_t n, const char* one, const char* many) {
    return GroupDigits(n) + " " + (n == 1 ? one : many);
}

// "keywords.csv (Google Keyword Planner, Germany)" for each of the import's files.
std::string FilesCell(const SImportRecord& record) {
    std::string cell;
    // Files are parted by "<br>" and the details within one by ", ". A separator is added only
    // when something already stands before it, so an empty format, location or database leaves no
    // stray comma, and a file with no details gets no brackets.
    for (const SImportedFile& file : record.files) {
        std::string details = file.format;
        for (const std::string* part : {&file.location, &file.database})
            if (!part->empty())
                details += (details.empty() ? "" : ", ") + *part;
        // Name and details are escaped here, which makes the cell finished HTML. Callers must not
        // escape it again, or the "<br>" would show as text.
        cell += (cell.empty() ? "" : "<br>") + EscapeHtml(file.name) +
                (details.empty() ? "" : " (" + EscapeHtml(details) + ")");
    }
    return cell;
}

// One row of the table in ImportsPage(); its six cells must stay in the order of the header row
// there.
std::string RecordRow(const SImportRecord& record, const std::string& token) {
    const std::string when =
        record.before ? "before imports were recorded" : EscapeHtml(record.importedAt);
    // Stays empty for the record that stands for the time before imports were recorded, so that
    // row has an empty last cell and no button. The button sends no "confirm" field, so pressing
    // it leads to the question of ForgetConfirmPage() first.
    std::string forget;
    if (!record.before)
        forget = "<form class=\"inline\" method=\"post\" action=\"/imports/forget\">" +
                 TokenField(token) + "<input type=\"hidden\" name=\"id\" value=\"" +
                 std::to_string(record.id) + "\"><input type=\"submit\" value=\"Forget\"></form>";
    return "<tr><td>" + when + "</td><td>" + FilesCell(record) +
           (record.note.empty() ? "" : "<br><i>" + EscapeHtml(record.note) + "</i>") +
           "</td><td class=\"n\">" + GroupDigits(record.added) + "</td><td class=\"n\">" +
           GroupDigits(record.updated) + "</td><td class=\"n\">" + GroupDigits(record.keywords) +
           "</td><td>" + forget + "</td></tr>\n";
}

// The links onward that close reports, refusals and the pages shown after a change.
std::string Links() {
    return "<p><a href=\"/\">Search these keywords</a> &middot; <a href=\"/imports\">Imports</a> "
           "&middot; <a href=\"/import\">Import more</a></p>\n";
}

} // namespace

// Works byte by byte: the bytes of a multi-byte UTF-8 character are all 0x80 or above, so they
// match no special case and pass through unchanged.
std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (const char ch : text) {
        // Where char is signed, bytes from 0x80 up are negative and would pass for control
        // characters in the test below; as unsigned they don't.
        const unsigned char byte = ch;
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (byte < 0x20 || ch == '<') {
            // "<" too, so that no "</script>" can ever close a page's script.
            static const char kDigits[] = "0123456789abcdef";
            out += "\\u00";
            out += kDigits[byte >> 4];
            out += kDigits[byte & 15];
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

// Token, target and limit are plain text and are escaped here; result must already be HTML and
// goes in untouched. The input names are those PostImport() reads, and the ids are those
// kImportScript looks up, so a rename has to be made on both sides. The script stands after the
// form and both boxes because it looks them up as soon as it is parsed, when elements further down
// would not exist yet.
std::string ImportPage(const std::string& token, const std::string& target,
                       const std::string& limit, const std::string& result) {
    return PageHeadWith(kBrowserCharset, "Import keywords - Tarvelo", kImportStyle) +
           "<h1>Import keywords</h1>\n"
           "<p>Choose one or more keyword exports: Google Keyword Planner downloads, Semrush, "
           "Ahrefs and Search Console exports, or any CSV or TSV file with a keyword and a count "
           "column (up to " +
           EscapeHtml(limit) +
           " a file). They go into your inventory <code>" + EscapeHtml(target) +
           "</code>, all of them or, when one cannot be read, none.</p>\n"
           "<form id=\"import\" action=\"/import\" method=\"post\" "
           "enctype=\"multipart/form-data\">" +
           TokenField(token) +
           "\n<p><label>Files <input type=\"file\" name=\"files\" multiple required></label></p>\n"
           "<p><label>Keyword column <input name=\"keyword-column\" size=\"4\" "
           "inputmode=\"numeric\"></label> <label>Count column <input name=\"count-column\" "
           "size=\"4\" inputmode=\"numeric\"></label> <span class=\"note\">(numbers counted "
           "from 1, for a file whose header row names neither; leave them empty and the "
           "columns are found by their names)</span></p>\n"
           "<p><label>Note <input name=\"note\" size=\"60\"></label> <span class=\"note\">("
           "what the counts mean, for <code>tarvelo-suggest stats</code>)</span></p>\n"
           "<p><input type=\"submit\" value=\"Upload\"></p>\n</form>\n"
           "<div id=\"progress\" hidden><p id=\"stage\">Uploading</p>"
           "<progress id=\"bar\" max=\"100\" value=\"0\"></progress></div>\n"
           "<div id=\"result\">" +
           result + "</div>\n" + kImportScript + kTail;
}

// A part of a page, so that it can travel as a JSON string to the polling script or stand in a
// page built by ImportPage(). The text of FormatReport() is escaped as a whole and put in "<pre>",
// which keeps its line breaks. A target that is a URL should come without its password, as
// ImportJob() passes it.
std::string ImportReport(const SImportResult& result, const std::string& target) {
    const std::int64_t files = static_cast<std::int64_t>(result.files.size());
    return "<section id=\"report\"><h2>Imported</h2>\n<p>" + Count(files, "file", "files") +
           " into <code>" + EscapeHtml(target) + "</code>: " +
           Count(result.added, "keyword", "keywords") + " new, " +
           GroupDigits(result.updated) + " updated; it holds " +
           Count(result.keywordsAfter, "keyword", "keywords") + " now.</p>\n<pre>" +
           EscapeHtml(FormatReport(result)) + "</pre>\n" + Links() + "</section>\n";
}

// Takes plain text, so callers hand over an exception's message as it is. It also tells the user
// that the inventory is unchanged, so use it only where that holds.
std::string ImportRefused(const std::string& why) {
    return "<section id=\"report\"><h2>Nothing was imported</h2>\n<p class=\"refused\">" +
           EscapeHtml(why) + "</p>\n<p>The inventory is unchanged.</p>\n" + Links() +
           "</section>\n";
}

// Prints the records in the order given and does not sort them, though the text promises newest
// first: the order is up to the caller's list.
std::string ImportsPage(const std::vector<SImportRecord>& records, const std::string& token,
                        const std::string& target) {
    std::string page = PageHeadWith(kBrowserCharset, "Imports - Tarvelo", kImportStyle) +
                       "<h1>Imports</h1>\n<p>What your inventory <code>" + EscapeHtml(target) +
                       "</code> was imported from, newest first. <b>Forget</b> takes an import "
                       "back: the keywords only it brought leave the inventory, and the counts "
                       "it replaced are the earlier ones again. <a href=\"/import\">Import "
                       "more</a>.</p>\n";
    // An empty list gets a sentence in place of a table with nothing but a header row.
    if (records.empty()) {
        page += "<p id=\"no-imports\">No imports kept yet.</p>\n";
    } else {
        page += "<table class=\"imports\">\n<tr><th>When</th><th>Files</th><th>New</th>"
                "<th>Updated</th><th>Counts it gives now</th><th></th></tr>\n";
        for (const SImportRecord& record : records)
            page += RecordRow(record, token);
        page += "</table>\n";
    }
    // Start over is offered below an empty list too. Its form has no "confirm" field, so the first
    // press only brings up StartOverConfirmPage().
    return page +
           "<h2>Start over</h2>\n<p>Empties the inventory; a copy of it as it is now is kept "
           "beside it first.</p>\n<form method=\"post\" action=\"/imports/start-over\">" +
           TokenField(token) + "<input type=\"submit\" value=\"Start over\"></form>\n" + kTail;
}

// The second step of taking an import back: this form repeats the id and adds confirm=yes, which
// is what makes the handler do the work.
std::string ForgetConfirmPage(std::int64_t id, const SImportRecord* record,
                              const std::string& token) {
    // With a null record the page can name only the number, as in "import 7". FilesCell() returns
    // finished HTML, so it is the one piece of the record's text not escaped here.
    const std::string what =
        record ? "the import of " + EscapeHtml(record->importedAt) + " (" +
                     FilesCell(*record) + "), " + Count(record->added, "keyword", "keywords") +
                     " new, " + GroupDigits(record->updated) + " updated"
               : "import " + std::to_string(id);
    return PageHeadWith(kBrowserCharset, "Forget an import - Tarvelo", kImportStyle) +
           "<h1>Forget an import?</h1>\n<p>Forget " + what +
           "? The keywords only it brought leave the inventory, and every count it replaced is "
           "the earlier import's again.</p>\n"
           "<form method=\"post\" action=\"/imports/forget\">" +
           TokenField(token) + "<input type=\"hidden\" name=\"id\" value=\"" + std::to_string(id) +
           "\"><input type=\"hidden\" name=\"confirm\" value=\"yes\">"
           "<input type=\"submit\" value=\"Forget it\"></form>\n"
           "<p><a href=\"/imports\">No, back to the imports</a></p>\n" +
           kTail;
}

// The counts come from the finished change, not from the record shown on the confirm page. With
// one restored keyword the sentence reads "1 keyword has an earlier import's count again".
std::string ForgetDonePage(const SForgetResult& result) {
    return PageHeadWith(kBrowserCharset, "Import forgotten - Tarvelo", kImportStyle) +
           "<h1>Import forgotten</h1>\n<p>" + Count(result.removed, "keyword", "keywords") +
           " only it held left the inventory; " +
           Count(result.restored, "keyword has", "keywords have") +
           " an earlier import's count again. The inventory holds " +
           Count(result.keywordsAfter, "keyword", "keywords") + " now.</p>\n" + Links() + kTail;
}

// Names only the folder of the copy: the copy's own path comes with SStartOverResult, once it has
// been made. As with forgetting, the hidden confirm=yes is what sets this form apart from the one
// on the Imports page.
std::string StartOverConfirmPage(std::int64_t keywords, const std::string& target,
                                 const std::string& token) {
    return PageHeadWith(kBrowserCharset, "Start over - Tarvelo", kImportStyle) +
           "<h1>Start over?</h1>\n<p>All " + Count(keywords, "keyword", "keywords") +
           " of <code>" + EscapeHtml(target) +
           "</code> go. A copy of the inventory as it is now is kept first, beside it in <code>" +
           EscapeHtml(Folder(target)) +
           "</code>.</p>\n<form method=\"post\" action=\"/imports/start-over\">" +
           TokenField(token) +
           "<input type=\"hidden\" name=\"confirm\" value=\"yes\">"
           "<input type=\"submit\" value=\"Start over\"></form>\n"
           "<p><a href=\"/imports\">No, back to the imports</a></p>\n" +
           kTail;
}

// Shows the full path of the copy, so that the user can find the old keywords again.
std::string StartOverDonePage(const SStartOverResult& result, const std::string& target) {
    return PageHeadWith(kBrowserCharset, "Started over - Tarvelo", kImportStyle) +
           "<h1>Started over</h1>\n<p><code>" + EscapeHtml(target) +
           "</code> is empty now. Its " + Count(result.keywordsBefore, "keyword", "keywords") +
           " are kept in <code>" + EscapeHtml(result.copyPath) + "</code>.</p>\n" + Links() +
           kTail;
}

// A whole page, unlike ImportRefused(), which is a part. Title and why are plain text and are
// escaped here, the title for both the head and the heading.
std::string ImportsRefusedPage(const std::string& title, const std::string& why) {
    return PageHeadWith(kBrowserCharset, EscapeHtml(title) + " - Tarvelo", kImportStyle) +
           "<h1>" + EscapeHtml(title) + "</h1>\n<p class=\"refused\">" + EscapeHtml(why) +
           "</p>\n<p>The inventory is unchanged.</p>\n" + Links() + kTail;
}

} // namespace tarvelo
