/*
 * Builds the service's fixed HTML pages, and the parts other pages can be put together from, as
 * strings with no state kept between calls. A page is a head that opens the document and brings
 * the charset, the common style and a navigation, then a body text, then kTail, which closes what
 * the head opened. Pages for browsers are utf-8 and link to the import pages; the suggestion
 * page's errors take the caller's charset, a shorter navigation and a plainer form. Both kinds of
 * error page go through ErrorPageWith and differ only in its arguments. An error's reason is plain
 * text, escaped on the way in, while charsets, titles, styles, forms and navigations go in as HTML
 * unchanged.
 */
#include "service/src/http/Pages.h"

#include "service/src/http/RequestBody.h"

namespace tarvelo {
namespace {

// The pages for browsers have the import pages in their navigation; the suggestion page and
// its error pages, which the program reads, keep theirs as it always was.
std::string HeadWith(const std::string& charset, const std::string& title,
                     const std::string& style, const std::string& navigation) {
    // The charset comes before the title because a browser must meet it near the start of the
    // document to decode the rest. It only declares an encoding and converts nothing, so the bytes
    // of the title and the body must already be in it. The page's own style follows PageStyle(),
    // so at equal specificity its rules win over the common ones. The body element stays open for
    // the caller to fill and close.
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"" + charset +
           "\">\n<title>" + title + "</title>\n" + PageStyle() + style + "</head>\n<body>\n" +
           navigation;
}

// Settles the navigation for pages meant for browsers, so those pages cannot end up with the
// shorter one by mistake. ErrorPageWith goes past this helper to HeadWith because it serves both
// kinds of page and has to choose. Style is a whole style element, or empty for none.
std::string Head(const std::string& charset, const std::string& title,
                 const std::string& style = "") {
    // An empty style adds nothing at all between the common style and the end of the head, not
    // even an empty element.
    return HeadWith(charset, title, style, BrowserNavigation());
}

// Closes the body and html elements that HeadWith leaves open, so it must be the last thing
// appended to a page. It is local to this file: code elsewhere that starts a page with PageHead or
// PageHeadWith has to write its own end.
const char kTail[] = "</body>\n</html>\n";

// The search form of the fixed pages. On the pages for browsers it sends UTF-8 (the pages'
// own charset, said once more for the form); the error pages of the suggestion page keep the
// code page's form as it always was, whose terms the search page reads too
// (CSuggestService::BrowserTermToUtf8), byte for byte: only the browsers' form has the
// maximum count.
std::string SearchForm(const char* attributes, const char* maximum = "") {
    // The attributes go straight after the method, so a non-empty value must begin with its own
    // space. The form sends a GET, so its fields become the query: red shoes with a minimum of 10
    // asks for /search?q=red+shoes&min=10. With the maximum field present but left empty, the
    // query also ends in &max=, since browsers send empty text fields too. The button has no name
    // and so adds nothing to the query.
    return std::string("<form action=\"/search\" method=\"get\"") + attributes +
           "><input name=\"q\" size=\"40\" autofocus> "
           "Minimum count <input name=\"min\" size=\"8\"> " +
           maximum + "<input type=\"submit\" value=\"Search\"></form>\n";
}

// Puts together the error page for both audiences. Charset, form and navigation are all strings,
// so arguments passed in the wrong order would still compile; the two callers at the end of the
// file show the right order. Why is plain text in the page's charset, and must not be escaped
// beforehand.
std::string ErrorPageWith(int status, const std::string& why, const std::string& charset,
                          const std::string& form, const std::string& navigation) {
    // A reason can quote what a request sent, as HeadersMayPost does with the origin it refuses,
    // so it has to be escaped before it stands in the page. Escaping changes markup characters
    // only, not the encoding of the text.
    const std::string text = EscapeHtml(why);
    // The same words serve as the document's title and its heading: 404 gives "404 Not Found".
    // Being digits and a fixed phrase, they hold nothing that needs escaping.
    const std::string title = std::to_string(status) + " " + StatusText(status);
    // The example of a suggestion request stands on the page whatever the status, also on the
    // pages for browsers. The form comes after it, so a reader can go on with a search from the
    // error itself.
    return HeadWith(charset, title, "", navigation) + "<h1>" + title + "</h1>\n<p>" + text +
           "</p>\n<p>A suggestion request looks like "
           "<code>/d/searchinventory/suggestion/?term=red%20shoes</code>: the term after "
           "<code>term=</code>, spaces as %20.</p>\n" +
           form + kTail;
}

} // namespace

// Gives the browsers' navigation whatever charset is passed, and no style beyond the common one.
// The caller appends the body and the closing tags, and escapes any plain text it puts into the
// title.
std::string PageHead(const std::string& charset, const std::string& title) {
    return Head(charset, title);
}

// Style must be a complete style element with its own tags, since it lands after the common
// element has been closed; bare CSS rules would not be applied.
std::string PageHeadWith(const std::string& charset, const std::string& title,
                         const std::string& style) {
    return Head(charset, title, style);
}

// Returns the whole style element, tags included, which HeadWith puts into every page it starts.
// The class names are shared with the pages' markup: IndexPage and AboutPage use the class note
// for their small print, so a rename here has to be made there as well.
std::string PageStyle() {
    return "<style>\n"
           "body{font-family:verdana,sans-serif;font-size:14px;margin:1.5em "
           "2em;max-width:60em;color:#202020}\n"
           "table{border-collapse:collapse;margin:0.6em 0}\n"
           "th,td{padding:2px 10px;text-align:left;border-bottom:1px solid #e0e0e0}\n"
           "td.n{text-align:right;color:#808080}\n"
           "table.seed td{background:#505050}\n"
           "nav a{margin-right:1em}\n"
           "code,pre{background:#f4f4f4;padding:1px 4px}\n"
           "p.note{color:#606060;font-size:12px}\n"
           "</style>\n";
}

// Reaches a page only when handed to HeadWith through ErrorPage, or when other code calls it
// directly; PageHead and PageHeadWith bring the browsers' navigation instead.
std::string PageNavigation() {
    return "<nav><a href=\"/\">Tarvelo keyword suggestions</a><a href=\"/help\">Help</a>"
           "<a href=\"/about\">About</a></nav>\n";
}

// Repeats the links of PageNavigation and puts Import and Imports between them. The two strings
// are separate, so a change to the home, help or about link has to be made in both to keep them
// alike.
std::string BrowserNavigation() {
    return "<nav><a href=\"/\">Tarvelo keyword suggestions</a><a href=\"/import\">Import</a>"
           "<a href=\"/imports\">Imports</a><a href=\"/help\">Help</a>"
           "<a href=\"/about\">About</a></nav>\n";
}

// Used by the index page and by the browsers' error page, so both send the same fields, the
// maximum count among them.
std::string BrowserSearchForm() {
    // The first argument starts with a space because it is joined to the form's tag. The second
    // fills the place between the minimum field and the button, and ends with a space to keep the
    // button apart from its field.
    return SearchForm(" accept-charset=\"utf-8\"",
                      "Maximum count <input name=\"max\" size=\"8\"> ");
}

// The text is fixed and takes nothing from the request or the inventory. Its links to the help
// page rely on the ids syntax and counts there, so renaming those sections would leave the links
// opening the top of the page.
std::string IndexPage() {
    // Head returns a std::string, which makes each following plus an append; a chain that began
    // with two literals would not compile.
    return Head(kBrowserCharset, "Tarvelo keyword suggestions") +
           "<h1>Tarvelo keyword suggestions</h1>\n"
           "<p>Type a keyword: the service lists the keywords of its inventory that hold "
           "every word of it, the highest count first, and how many they are. "
           "<code>-word</code> leaves a word out, <code>\"two words\"</code> asks for a "
           "phrase, <code>word*</code> for a beginning, <code>a OR b</code> for either "
           "(<a href=\"/help#syntax\">more</a>).</p>\n" +
           BrowserSearchForm() +
           "<p class=\"note\">This is the local suggestion service of the Tarvelo program "
           "(<code>tarvelo-suggest serve</code>). What the counts mean depends on the "
           "inventory loaded: see <a href=\"/help#counts\">Help</a>.</p>\n" +
           kTail;
}

// Where the pages differ by platform: a Windows user installs Tarvelo and starts it from the
// Start menu, with README.txt beside it; elsewhere it is built and run from its sources.
#ifdef _WIN32
constexpr char kHelpDetails[] = "README.txt, in Tarvelo's folder, has the details.";
// HelpPage puts this inside a paragraph it has already opened and closes afterwards, so the text
// may hold inline elements such as code but no paragraph or list of its own. The same holds for
// the variant of other platforms.
constexpr char kHelpService[] =
    "Tarvelo is in the Start menu; its installer starts the service, and Windows starts it "
    "again each time you log on (from the zip, <code>tarvelo-suggest install</code> in its "
    "folder does the same). When the service does not answer, a search shows an empty table "
    "and the pointer stays an hourglass: <code>tarvelo-suggest status</code> says whether it "
    "runs, and a double-click on <code>tarvelo-suggest.exe</code> in Tarvelo's folder starts "
    "it; see Troubleshooting in README.txt.";
// A complete list item, unlike the two help texts, because AboutPage sets it directly inside its
// list. Without the li tags the list would be malformed.
constexpr char kAboutShape[] =
    "<li>One window, no settings, nothing stored between runs: installed for you alone, "
    "without administrator rights, or unpacked from a zip and used where it lies.</li>";
#else
// The branch for other platforms must define the same three names as the Windows one, since
// HelpPage and AboutPage use them without a condition of their own. A new text that differs by
// platform needs an entry in both branches.
constexpr char kHelpDetails[] = "The service's README has the details.";
// The line break inside the sentence is ordinary white space to a browser and does not show on the
// page.
constexpr char kHelpService[] =
    "<code>make run</code> starts it on the sample inventory and stops it when the program\n"
    "ends. A search shows an empty table when the service does not answer.";
// Differs from the Windows item in saying that there is no installation, as an installer is spoken
// of only there.
constexpr char kAboutShape[] =
    "<li>One window, no installation, no settings, nothing stored between runs.</li>";
#endif

// Joins long raw strings with three values set between them: kHelpDetails, the upload limit and
// kHelpService. The limit is worded from kUploadFileLimit, so it follows that constant. Other
// figures, such as 200 keywords a page, 100,000 in the download and port 8631, are typed into the
// text and must be edited by hand when the program's behaviour changes.
std::string HelpPage() {
    // The text holds Cyrillic and Japanese words as they are, so it has to go out as
    // kBrowserCharset and would be garbled under another charset. Inside the raw strings quotes
    // and backslashes need no escaping, but markup characters meant to be seen still need
    // character references. The section ids are link targets for this page, the index page and the
    // about page, so they must stay as they are or change together with those links.
    return Head(kBrowserCharset, "Tarvelo help") + R"html(<h1>Tarvelo help</h1>
<p>Tarvelo finds search keywords related to a keyword you type, shows them as a table with a
count for each, and turns the table into text for web pages: an HTML <code>meta</code>
keywords tag, a list with one keyword per line, or a comma-separated list.</p>

<h2 id="search">Searching</h2>
<p>Type a keyword into the field and click <b>Search</b>, choose <b>Tools &gt; Search</b>, or
press Enter in the field. The mouse pointer shows an hourglass while the lookup runs. An empty
field gives the message &ldquo;Enter Keyword!&rdquo;.</p>
<p>The table lists up to 200 keywords that contain every word of yours or a close variant of it
(upper and lower case, accents and word endings do not matter: see <a href="#variants">close
variants</a>), the highest count first:</p>
<ul>
<li><b>Popularity</b>: the rank, 1 for the highest count;</li>
<li><b>Similar Keywords</b>: the keyword;</li>
<li><b>Counter</b>: its count.</li>
</ul>
<p>Your own keyword gets a row of its own, placed by its count (it does not appear when every
listed keyword has a count at least as high). A keyword the suggestion service does not know
has the count 0.</p>

<h2 id="syntax">Leaving words out, exact phrases, beginnings, alternatives</h2>
<p>The keyword field (and the search on this site) reads the operators search engines use:</p>
<table>
<tr><th>Type</th><th>To find keywords</th></tr>
<tr><td><code>coffee shop</code></td><td>with both words, in any order</td></tr>
<tr><td><code>coffee -decaf</code></td><td>with &ldquo;coffee&rdquo; but without
&ldquo;decaf&rdquo; (a &ldquo;-&rdquo; leaves a word out only at the start of a word:
<code>e-mail</code> and <code>coffee-table</code> are words)</td></tr>
<tr><td><code>"coffee shop"</code></td><td>with these words exactly as you type them (no
other endings), next to each other, in this order (&ldquo;best coffee shop&rdquo;, not
&ldquo;coffee shops&rdquo; nor &ldquo;shop coffee&rdquo;); <code>"shoes"</code> finds
&ldquo;shoes&rdquo;, not &ldquo;shoe&rdquo;; <code>-"coffee shop"</code> leaves them out</td></tr>
<tr><td><code>coff*</code></td><td>with a word that begins so (&ldquo;coffee&rdquo;,
&ldquo;coffeehouse&rdquo;; <code>movie*</code> finds &ldquo;movies&rdquo;,
<code>news*</code> never &ldquo;new york&rdquo;); at least two letters before the
<code>*</code></td></tr>
<tr><td><code>iced coffee OR tea</code></td><td>with &ldquo;iced&rdquo; and either
&ldquo;coffee&rdquo; or &ldquo;tea&rdquo;: <code>OR</code>, in capitals, joins the two words
beside it</td></tr>
<tr><td><code>~coffee</code></td><td>related to &ldquo;coffee&rdquo; without the word
itself: &ldquo;espresso machine&rdquo;, &ldquo;latte art&rdquo; (see <a
href="#related">related keywords</a>)</td></tr>
</table>
<p>They combine: <code>"coffee shop" OR cafe -chain</code>, <code>~coffee -decaf</code>. Words without quotes match as
always, with their close variants. Your own keyword's row is the keyword made of the
words you include, without the operators: <code>coffee -decaf</code> shows
&ldquo;coffee&rdquo; there. A search that includes nothing (only left-out words) finds
nothing.</p>
<h2 id="site-search">The search page</h2>
<p>The <a href="/">search on this site</a> also says how many keywords match, lists them a page
at a time, and gives every match (up to 100,000) as a CSV file to download, with the columns
Keyword and Count. Its pages are in UTF-8, whatever code page the program uses, so they show
and find keywords in every script. A keyword that begins with <code>=</code>,
<code>+</code>, <code>-</code> or <code>@</code> gets a <code>'</code> in front there, so that
a spreadsheet shows it as text instead of running it as a formula.</p>
<ul>
<li><b>Minimum count</b> and <b>Maximum count</b> keep to keywords with a count in that range
(both included); leave a field empty for no limit. Type digits, with or without thousands
separators: <code>10000</code>, <code>10,000</code>, <code>10 000</code>, <code>10.000</code>
or <code>10'000</code> (a no-break space works too). A separator stands only between groups
of three digits, one kind in a number: <code>1,5</code> is refused, and so are negative
numbers and a minimum above the maximum; the page then says what is wrong and keeps what you
typed.</li>
<li><b>Sorting</b>: click a column heading (<b>#</b>, <b>Keyword</b>, <b>Count</b>) to sort all
matches by it, the smallest first; click it again to reverse the order. The arrow in the
heading shows the column and the direction. Counts sort as numbers, keywords alphabetically
(by their characters' code points; keywords are stored in lower case). The <b>#</b> column
keeps each keyword's rank, 1 for the highest count, in every order.</li>
<li><b>Pages</b>: 200 keywords a page; <b>Previous</b> and <b>Next</b> move through all of
them, and the line above the table says which ones you see (&ldquo;Keywords 201&ndash;400 of
1,234&rdquo;). An address with a page past the last shows the last page.</li>
<li><b>Questions only</b> keeps the keywords that ask something: &ldquo;how to clean a coffee
machine&rdquo;, &ldquo;как выбрать кофемашину&rdquo;, &ldquo;can dogs eat grapes&rdquo;
(question words of English, Russian, German, French and Spanish; words such as
&ldquo;can&rdquo; or &ldquo;is&rdquo; only as the first word of a longer keyword).</li>
<li><b>Groups</b>, beside the matches, are the words that most of them hold besides yours,
each with its number of keywords and their summed count: a click on the word narrows the
search to it (<code>coffee maker</code>), <b>leave out</b> leaves it out
(<code>coffee -maker</code>).</li>
<li><b>Related keywords</b>, below the groups, are the most related and most searched keywords
that hold none of your words (see <a href="#related">related keywords</a>).</li>
<li>The download holds every match in the order the page is sorted in, within the same
counts; the related keywords have a download of their own.</li>
</ul>

<h2 id="variants">Close variants</h2>
<p>A word finds its other forms: plurals, cases and verb forms, by the stemming rules of its
language and, where a dictionary of the language is installed, by the dictionary. Words are
cut at spaces, punctuation and symbols (<code>nike</code> finds &ldquo;nike&trade; shoes&rdquo;,
<code>500</code> finds &ldquo;laptop 500&euro;&rdquo;); Chinese and Japanese text is found
by its parts (<code>大阪</code> finds &ldquo;東京大阪ホテル&rdquo;). Quotes ask for the word
exactly as typed.</p>
<table>
<tr><th>Type</th><th>Finds</th><th>Does not find</th></tr>
<tr><td><code>running shoe</code></td><td>running shoes, run shoe</td><td></td></tr>
<tr><td><code>"shoes"</code></td><td>running shoes</td><td>shoe rack</td></tr>
<tr><td><code>news</code></td><td>news today</td><td>new york</td></tr>
<tr><td><code>диван</code></td><td>купить диваны недорого, диванов каталог</td><td></td></tr>
<tr><td><code>"диван"</code></td><td>купить диван</td><td>купить диваны</td></tr>
<tr><td><code>schuh</code></td><td>schuhe damen, schuh kaufen</td><td></td></tr>
<tr><td><code>"schuh"</code></td><td>schuh kaufen</td><td>schuhe damen</td></tr>
</table>
<p>The language of Latin-script keywords is guessed when they are imported, or given with
<code>tarvelo-suggest import --language CODE</code> (<code>en</code>, <code>de</code>,
<code>fr</code>, <code>es</code>, ...); Cyrillic, Greek and other scripts say theirs.</p>

<h2 id="spelling">Misspelt keywords</h2>
<p>When a keyword finds nothing because one of its words is misspelt, the search finds the
keywords of the nearest spelling that the inventory's keywords have: <code>cofee</code> finds
those of &ldquo;coffee&rdquo;, <code>expresso</code> those of &ldquo;espresso&rdquo;. A word
of 3 to 5 letters may be one letter off (a letter missing, one too many, one replaced, or two
swapped), a longer word two; words of one or two letters are never changed. Of several
spellings within reach, the one that the most keywords have wins. A word is only corrected
into a word of its own script (Latin, Greek or Cyrillic), and a keyword that finds something,
or that uses the operators above, is never changed. The mistake must come after a word's first
sounds: <code>ofcfee</code> is not found.</p>
<p>The table then lists the keywords of the corrected keyword, that keyword among them, with
your own keyword, as you typed it, in its own row (count 0). The
<a href="/">search on this site</a> says &ldquo;Showing results for coffee (you typed
cofee)&rdquo;, and the typed word there links to the search for it as typed.</p>

<h2 id="related">Related keywords</h2>
<p>Keywords about the same thing often share no word: &ldquo;espresso machine&rdquo; and
&ldquo;latte art&rdquo; are coffee keywords without &ldquo;coffee&rdquo;. The service learns
which words are used alike from its own keywords when they are imported: two words are related
when they come with the same other words (&ldquo;espresso&rdquo; and &ldquo;coffee&rdquo; both
come with &ldquo;machine&rdquo;, &ldquo;beans&rdquo; and &ldquo;maker&rdquo;). The sample
inventory also knows WordNet's synonyms and kinds of things (<code>dog</code>: &ldquo;puppy&rdquo;,
&ldquo;poodle&rdquo;).</p>
<ul>
<li><code>~coffee</code> in the keyword field lists the keywords related to
&ldquo;coffee&rdquo; that do not hold it, the highest count first; it combines with the other
operators (<code>~coffee -decaf</code>).</li>
<li>When a keyword finds no other keyword at all, the table lists its related keywords
instead, the highest count first, with your keyword in its own row, and the note under the
table says so.</li>
<li>The <a href="/">search on this site</a> shows them beside the matches, the most related
and most searched first, and gives them as a CSV file.</li>
</ul>

<h2 id="table">Working on the table</h2>
<ul>
<li>Click a column heading to sort by that column; click it again to reverse the order. An
arrow in the heading shows the sort.</li>
<li>Select a row and press <b>Delete</b> to remove it.</li>
<li>Drag a column heading sideways to put the column in another place.</li>
</ul>

<h2 id="text">Text for web pages</h2>
<p>These commands take the keywords of the table, in the order you see them, and put the text
into the text panel below it (what you typed into the panel is replaced). An empty table gives
&ldquo;Keywords list is empty!&rdquo; for Meta Tags.</p>
<ul>
<li><b>Meta Tags</b> (<b>Tools &gt; Create HTML Meta Tags</b>): one line
<code>&lt;meta name="keywords" content="first,second,third"&gt;</code>. Be aware that major
search engines ignore the keywords meta tag when they rank pages: Google has said so since
2009, and Bing counts a stuffed tag as a sign of spam rather than relevance. The tag does
not bring visitors; it can still serve a site's own search or your notes.</li>
<li><b>Words List</b> (<b>Tools &gt; Create Column Keyword List</b>): one keyword per line.</li>
<li><b>Comma List</b> (<b>Tools &gt; Create Comma Separated List</b>): the keywords
separated by commas.</li>
<li><b>Copy Text</b> (<b>Tools &gt; Copy</b>): copies the panel's text to the clipboard.</li>
<li><b>Save Text</b> (<b>File &gt; Save</b>): saves the panel's text as a plain text file;
&ldquo;.txt&rdquo; is added unless the name already has a three-letter extension. An empty
panel gives &ldquo;There is no text to save!&rdquo;, a failed save &ldquo;Could not save
symbol list file&rdquo;.</li>
<li><b>Clear All</b> (<b>Tools &gt; Clear</b>): empties the keyword field, the table and the
panel.</li>
<li><b>Exit</b> (<b>File &gt; Exit</b>): ends the program, as do the close box and Escape in
the text panel.</li>
</ul>
<p><b>About &gt; Help</b> opens this page; <b>About &gt; About...</b> (also in the window's
system menu) shows the version and a link to the <a href="/about">product page</a>.</p>

<h2 id="counts">What the counts are</h2>
<p>The counts come from the inventory the suggestion service was loaded with, and mean what
that data means. The sample inventory that ships with Tarvelo is built from WordNet 3.0
(Princeton University): its words and multi-word phrases, each with the number of times its
senses were tagged in WordNet's sense-tagged corpus (the SemCor texts). Those are
<b>corpus frequencies from a few hundred thousand words of 20th-century English, not search
volumes</b>, and most phrases have the count 0. They show how the program works; they say
nothing about what people search for.</p>
<p>To see real search data, load your own exports into the service:</p>
<pre>tarvelo-suggest import keyword-stats.csv</pre>
<p>or choose them on the <a href="/import">Import</a> page (<a href="#importing">more</a>).
It reads Google Keyword Planner downloads (&ldquo;Avg. monthly searches&rdquo;; a range
such as &ldquo;1K &ndash; 10K&rdquo; counts as its lower bound), Semrush, Ahrefs and Google
Search Console exports (impressions), and plain CSV or TSV files with a keyword and a count
column. <code>tarvelo-suggest stats</code> tells what the inventory holds and where it came
from. )html" + kHelpDetails + R"html(</p>

<h2 id="importing">Importing</h2>
<p>The <a href="/import">Import</a> page loads exports into your own inventory from the
browser: choose one or more files (up to )html" + LimitText(kUploadFileLimit) + R"html( each) and click <b>Upload</b>. A bar shows the
upload, then the reading and storing; the report below it says, for each file, what was read,
skipped and refused. An import is all or nothing: when one file cannot be read, nothing is
imported and the page says why. One import runs at a time.</p>
<ul>
<li><b>Keyword column</b> and <b>Count column</b> (numbers, 1 for the first column) name the
columns of a file whose header row names neither as any tool does, as
<code>--keyword-column</code> and <code>--count-column</code> do for
<code>tarvelo-suggest import</code>; leave them empty and the columns are found by their
names.</li>
<li>The <b>note</b> says what the counts mean; <code>tarvelo-suggest stats</code> shows it.</li>
<li>The <a href="/imports">Imports</a> page lists the imports, newest first. <b>Forget</b>
takes one back: the keywords only it brought go, and the counts it replaced are the earlier
import's again. <b>Start over</b> empties the inventory, after a page that says how many
keywords go; a copy of it is kept beside it first.</li>
</ul>
<p>The sample inventory that comes with the program is never changed: imports go into your
own.</p>

<h2 id="service">The suggestion service</h2>
<p>Tarvelo asks the suggestion service at <code>http://127.0.0.1:8631</code> (this computer
only). )html" + kHelpService + "</p>\n" + kTail;
}

// Built like the help page, from raw strings around one text that depends on the platform. It
// links to the help page's counts section for what the sample's numbers mean, so that id is relied
// on here too.
std::string AboutPage() {
    // The first raw string ends just after the list is opened and the second begins with the next
    // item, so kAboutShape becomes the first entry of the list.
    return Head(kBrowserCharset, "Tarvelo") + R"html(<h1>Tarvelo</h1>
<p><b>Keywords for people who write web pages.</b></p>
<p>Tarvelo is a small desktop tool for Windows. Type a keyword, and it lists related search
keywords with a count for each, as a table you can sort, prune and rearrange. From the table it
writes text for your pages: a keywords meta tag, a list with one keyword per line, or a
comma-separated list, ready to copy or to save.</p>
<ul>
)html" + kAboutShape + R"html(
<li>Keywords come from a suggestion service; the local service <code>tarvelo-suggest</code>
runs on your own computer and serves the keyword data you load into it (Google Keyword
Planner, Semrush, Ahrefs, Search Console exports, or any CSV/TSV with keywords and counts).</li>
<li>A sample inventory built from WordNet 3.0 works out of the box; its counts are corpus
frequencies, not search volumes (<a href="/help#counts">more</a>).</li>
</ul>
<p>See the <a href="/help">help page</a> for every command. <a href="/import">Import</a>
your own keyword exports from the browser, and see what the inventory holds on the
<a href="/imports">Imports</a> page.</p>
<p class="note">Tarvelo. The sample inventory contains WordNet 3.0, Copyright 2006 by
Princeton University; see the attribution shipped beside it.</p>
)html" + kTail;
}

// Gives the reason phrase for a status code. The result points to a string literal, so it stays
// valid for the whole run, must not be freed and is not null for any input. A status that the
// service starts to send needs its own case here to be shown by name.
const char* StatusText(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 303:
        return "See Other";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    case 413:
        return "Content Too Large";
    case 414:
        return "URI Too Long";
    case 415:
        return "Unsupported Media Type";
    case 421:
        return "Misdirected Request";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    // An unlisted code still gives a usable title: 418 would read "418 Error".
    default:
        return "Error";
    }
}

// Works byte by byte, which suits UTF-8 because the bytes of its longer characters are all above
// the ASCII range and cannot be taken for one of the four. An apostrophe passes unchanged, so an
// attribute that holds the result must be written in double quotes. Escape a text once only: a
// second pass turns the ampersands of the first into references, and the reader sees those as
// text. Empty text gives empty text.
std::string EscapeHtml(const std::string& text) {
    std::string out;
    for (const char ch : text) {
        // Looking at the input one character at a time keeps the ampersands that are added here
        // from being escaped again; replacing in passes over the whole text would have to do the
        // ampersand first. The three characters a<b come out as six, since the middle one becomes
        // a reference of four.
        if (ch == '&')
            out += "&amp;";
        else if (ch == '"')
            out += "&quot;";
        else if (ch == '<')
            out += "&lt;";
        else if (ch == '>')
            out += "&gt;";
        else
            out += ch;
    }
    return out;
}

// The caller must give why in the same charset it names, since nothing is converted on the way.
std::string ErrorPage(int status, const std::string& why, const std::string& charset) {
    // With no attributes the form names no charset, so a browser sends the term in the encoding of
    // the page itself, the one passed in as charset.
    return ErrorPageWith(status, why, charset, SearchForm(""), PageNavigation());
}

// Takes no charset because the page is utf-8 throughout; why must therefore be UTF-8, and text in
// the program's code page has to be converted before it is passed here.
std::string BrowserErrorPage(int status, const std::string& why) {
    return ErrorPageWith(status, why, kBrowserCharset, BrowserSearchForm(), BrowserNavigation());
}

} // namespace tarvelo
