#pragma once

// The full-text queries of the word index (FtsMatch(), SearchSyntax.h, and the lookups' own) as
// a condition over a PostgreSQL keyword row's words and beginnings (PgSchema.h): one place that
// gives the same matches as SQLite's FTS5 gives for them.
//
// The queries are the program's own: strings in double quotes (a beginning with "*" after it),
// parentheses, AND (or nothing between two), OR and NOT, NOT binding closest, then AND, then OR,
// as FTS5 reads them. Each string is cut as the index cuts text (PgIndexWords): one token is
// that token among words; a beginning is among beginnings (its first 2 to 5 characters), with
// the whole of a longer one checked against each word; a string of no token matches nothing; a
// string of several tokens is a phrase, which an index that keeps no positions refuses, as
// FTS5's does.

#include "service/src/postgres/PgConnection.h"

#include <string>

namespace tarvelo {

// The condition, its values appended to params as $N. Throws CInventoryError for a query FTS5
// would refuse.
std::string PgMatchCondition(const std::string& ftsQuery, PgParams& params);

} // namespace tarvelo
