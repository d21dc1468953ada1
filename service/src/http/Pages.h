#pragma once

// The fixed pages of the service: the search form, the program's help page, the product
// page and error pages. Their texts are ASCII with character references, so they read the
// same in every code page. The pages for browsers are UTF-8 whatever code page the program
// is served in; only the error pages of the suggestion page, which the program reads, are in
// the code page.

#include <string>

namespace tarvelo {

// Text for an HTML text node or attribute value: "&", '"', "<" and ">" as references.
std::string EscapeHtml(const std::string& text);

// A page's start up to its navigation; title is HTML.
std::string PageHead(const std::string& charset, const std::string& title);
// The same with a page's own style element after the common one.
std::string PageHeadWith(const std::string& charset, const std::string& title,
                         const std::string& style);
std::string PageStyle();
// The navigation of the suggestion page and its error pages, which the program reads.
std::string PageNavigation();
// The navigation of the pages for browsers: the suggestion page's and the import pages.
std::string BrowserNavigation();
// The charset of every page for browsers.
constexpr char kBrowserCharset[] = "utf-8";

// The search form of the pages for browsers: it sends UTF-8.
std::string BrowserSearchForm();
std::string IndexPage();
std::string HelpPage();
std::string AboutPage();
// An error page in the given charset, for the suggestion page's errors.
std::string ErrorPage(int status, const std::string& why, const std::string& charset);
// An error page for browsers: UTF-8, and its form sends UTF-8.
std::string BrowserErrorPage(int status, const std::string& why);
const char* StatusText(int status);

} // namespace tarvelo
