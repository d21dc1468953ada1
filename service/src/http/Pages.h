#pragma once

// The fixed pages of the service: the search form, the program's help page, the product
// page and error pages. Their texts are ASCII with character references, so they read the
// same in every code page.

#include <string>

namespace tarvelo {

// Text for an HTML text node or attribute value: "&", '"', "<" and ">" as references.
std::string EscapeHtml(const std::string& text);

// A page's start up to its navigation; title is HTML.
std::string PageHead(const std::string& charset, const std::string& title);
std::string PageStyle();
std::string PageNavigation();
std::string IndexPage(const std::string& charset);
std::string HelpPage(const std::string& charset);
std::string AboutPage(const std::string& charset);
std::string ErrorPage(int status, const std::string& why, const std::string& charset);
const char* StatusText(int status);

} // namespace tarvelo
