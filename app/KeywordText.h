#pragma once

#include "framework/String.h"

#include <vector>

// The texts the main window builds from the keyword column, in the list's order.

// <meta name="keywords" content="a,b,c">: one line, no line end. The keywords come from outside
// and the tag goes into web pages, so ", &, < and > are written as entities.
CString BuildMetaTag(const std::vector<CString>& keywords);
// Every keyword followed by \r\n, the last one included.
CString BuildWordsList(const std::vector<CString>& keywords);
// a,b,c with no spaces; empty keywords give empty entries.
CString BuildCommaList(const std::vector<CString>& keywords);
