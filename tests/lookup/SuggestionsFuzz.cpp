// libFuzzer target: any bytes as a reply page and as a typed term. Crashes, sanitizer reports
// and broken invariants all end the run with the input saved.
#include "lookup/Suggestions.h"
#include "tests/support/SuggestionPage.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

const std::string kWhiteSpace = " \t\n\v\f\r";

void Require(bool condition, const char* invariant) {
    if (!condition) {
        std::fprintf(stderr, "broken invariant: %s\n", invariant);
        std::abort();
    }
}

std::string Text(const CString& str) {
    return std::string(str.GetString(), str.GetLength());
}

// A cell is a piece of the page the scans could see: before the first NUL after byte 0, and
// not reaching into the end marker that closed it. Cells of one scan stand in page order, so each
// is looked for from where the previous one was found: checking them all stays one pass.
void CheckCell(const CString& cell, const std::string& visible, const char* endMarker,
               size_t& from) {
    const std::string text = Text(cell);
    const size_t at = visible.find(text, from);
    Require(at != std::string::npos, "cells are substrings of the page, in page order");
    Require(text.find('\0') == std::string::npos, "a cell holds no NUL");
    Require(text.find(endMarker) == std::string::npos, "a cell holds no end marker");
    from = at + text.size();
}

void CheckExtraction(const std::string& page) {
    const size_t nul = page.size() > 1 ? page.find('\0', 1) : std::string::npos;
    const std::string visible = page.substr(0, nul);

    // The record is large (400 strings): keep it off the stack.
    auto record = std::make_unique<CLookupRecord>();
    ExtractSuggestions(CString(page.data(), static_cast<int>(page.size())), *record);

    Require(record->m_nResults >= 0 && record->m_nResults <= CLookupRecord::kMaxResults,
            "m_nResults within 0..200");
    Require(record->m_strTerm.IsEmpty(), "the term is left alone");
    Require(record->m_nResults == 0 ||
                visible.find(suggestion_page::kKeywordCellStart, 1) != std::string::npos ||
                visible.find(suggestion_page::kCountCellStart, 1) != std::string::npos,
            "rows come only from marked cells");
    size_t seedFrom = 0, keywordFrom = 0, countFrom = 0;
    CheckCell(record->m_strSeedCount, visible, "</td>", seedFrom);
    CheckCell(record->m_strSeedTerm, visible, "</a></td>", seedFrom);
    for (int k = 0; k < CLookupRecord::kMaxResults; ++k) {
        CheckCell(record->m_strKeyword[k], visible, "</a></td>", keywordFrom);
        CheckCell(record->m_strCount[k], visible, "</td>", countFrom);
    }
}

void CheckRequestUrl(const std::string& typed) {
    CString term(typed.data(), static_cast<int>(typed.size()));
    const std::string url = Text(BuildRequestUrl(term));
    const std::string encoded = Text(term);

    const size_t first = typed.find_first_not_of(kWhiteSpace);
    const std::string trimmed =
        first == std::string::npos
            ? std::string()
            : typed.substr(first, typed.find_last_not_of(kWhiteSpace) - first + 1);
    size_t spaces = 0;
    for (const char ch : trimmed)
        spaces += ch == ' ';

    Require(encoded.find(' ') == std::string::npos, "the encoded term has no space");
    Require(encoded.empty() || (kWhiteSpace.find(encoded.front()) == std::string::npos &&
                                kWhiteSpace.find(encoded.back()) == std::string::npos),
            "the encoded term has no white space at either end");
    Require(encoded.size() == trimmed.size() + 2 * spaces, "each space becomes %20, nothing else");
    Require(url == std::string(SUGGEST_SERVICE_ROOT) + kSuggestionPath + encoded,
            "the URL is root, path and encoded term");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    CheckExtraction(input);
    CheckRequestUrl(input);
    return 0;
}
