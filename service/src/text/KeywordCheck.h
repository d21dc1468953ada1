#pragma once

// What a stored keyword may hold, checked in one place. Every path that writes a keyword into an
// inventory (an import's rows, the conversion of an inventory of an earlier format, a merge, a
// rebuild) asks KeywordProblem(); the suggestion page asks HoldsMarkupOrControl() of every cell
// it writes as it is, whatever the inventory holds.

#include <string>

namespace tarvelo {

// True when the bytes hold "<", ">" or a control byte (below 32, or 127): what a cell of the
// suggestion page, written without escapes for the program's scanner, never holds.
bool HoldsMarkupOrControl(const std::string& bytes);

// The text for a log or a terminal: control bytes as "?", so that none reaches either.
std::string Printable(const std::string& text);

// Why a keyword cannot be stored, or nullptr. text is what it was read as (an export's cell, or
// the key an earlier format made), key what it is stored as (KeywordKey): both are checked, since
// folding writes look-alikes as the plain characters (U+FE64, a small "<", as "<") and a
// line break inside a quoted cell as a space. UTF-8 C1 controls count as control characters.
const char* KeywordProblem(const std::string& text, const std::string& key);

} // namespace tarvelo
