#pragma once

#include "framework/String.h"
#include "lookup/LookupRecord.h"

// Where the keyword suggestion service answers (scheme, host and port); a build setting, not
// read at run time. Test programs are built with their own fixture's address.
#ifndef SUGGEST_SERVICE_ROOT
#define SUGGEST_SERVICE_ROOT "http://127.0.0.1:8631"
#endif

// The path and query key of a suggestion request, between the service root and the term.
constexpr const char kSuggestionPath[] = "/d/searchinventory/suggestion/?term=";

// Trims the term, escapes each space as %20 (nothing else), stores the result back into
// strTerm and returns the request URL.
CString BuildRequestUrl(CString& strTerm);

// Fills the seed row, the keyword and count cells and m_nResults of the record from a reply
// page. The page is not parsed as HTML: fixed marker strings delimit the cells. Never fails;
// what it cannot find stays empty. m_strTerm is left alone.
void ExtractSuggestions(const CString& strPage, CLookupRecord& record);
