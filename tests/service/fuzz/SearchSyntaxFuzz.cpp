// libFuzzer target: any bytes as a search term. The full-text query it becomes (and the one
// without its beginnings, which a lookup reads first) must be one that FTS5 accepts, built of
// quoted strings and operators only, and it must find every keyword the term matches (exactly
// those when nothing is left to check) in a small index that holds the input's own words too.
// Crashes, sanitizer reports and broken invariants end the run.
#include "FuzzCheck.h"

#include "service/src/text/SearchSyntax.h"
#include "service/src/text/Text.h"
#include "service/src/text/Variants.h"

#include <sqlite3.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

using namespace tarvelo;
using tarvelo::fuzz::Require;

namespace {

// Outside its strings, the query holds only parentheses, spaces, "*" and the operators.
bool OnlyStringsAndOperators(const std::string& fts) {
    int depth = 0;
    for (std::size_t i = 0; i < fts.size();) {
        const char ch = fts[i];
        if (ch == '"') {
            for (++i;; ++i) {
                if (i >= fts.size())
                    return false;
                if (fts[i] == '"' && (i + 1 >= fts.size() || fts[i + 1] != '"'))
                    break;
                if (fts[i] == '"')
                    ++i;
            }
            ++i;
        } else if (ch == '(' || ch == ')') {
            depth += ch == '(' ? 1 : -1;
            if (depth < 0)
                return false;
            ++i;
        } else if (ch == ' ' || ch == '*') {
            ++i;
        } else if (fts.compare(i, 3, "AND") == 0 || fts.compare(i, 3, "NOT") == 0) {
            i += 3;
        } else if (fts.compare(i, 2, "OR") == 0) {
            i += 2;
        } else {
            return false;
        }
    }
    return depth == 0;
}

const char* const kKeywords[] = {"coffee",       "coffee shop",   "shop coffee",
                                 "decaf coffee", "e-mail tea",    "or else",
                                 "a b c",        "caf\xC3\xA9 au lait", "coffees shops",
                                 "running shoes", "\xD0\xB4\xD0\xB8\xD0\xB2\xD0\xB0\xD0\xBD\xD1\x8B", // диваны
                                 "\xE6\x9D\xB1\xE4\xBA\xAC\xE5\xA4\xA7\xE9\x98\xAA"};           // 東京大阪

// The index as the inventory builds it (same tokenizer, detail=none), with content kept so
// that each input's own keyword can be added and taken out again.
sqlite3* Index() {
    static sqlite3* db = [] {
        sqlite3* opened = nullptr;
        sqlite3_open(":memory:", &opened);
        sqlite3_exec(opened,
                     "CREATE VIRTUAL TABLE f USING fts5(words, columnsize=0, detail=none,"
                     " prefix='2 3 4 5', tokenize=\"ascii tokenchars '+#&_'\")",
                     nullptr, nullptr, nullptr);
        return opened;
    }();
    return db;
}

void Index(sqlite3* db, std::int64_t rowid, const std::string& keyword) {
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO f(rowid, words) VALUES (?1, ?2)", -1, &insert, nullptr);
    sqlite3_bind_int64(insert, 1, rowid);
    static CVariants variants;
    const std::string words = variants.IndexText(keyword);
    sqlite3_bind_text(insert, 2, words.data(), static_cast<int>(words.size()), SQLITE_TRANSIENT);
    sqlite3_step(insert);
    sqlite3_finalize(insert);
}

// checked: whether Matches() decides the candidates after the index (else the index alone).
void CheckAgainstIndex(const SSearchQuery& query, const std::string& fts, bool checked,
                       const std::vector<std::string>& keywords) {
    sqlite3* db = Index();
    sqlite3_exec(db, "BEGIN; DELETE FROM f", nullptr, nullptr, nullptr);
    for (std::size_t k = 0; k < keywords.size(); ++k)
        Index(db, static_cast<std::int64_t>(k + 1), keywords[k]);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT rowid FROM f(?1)", -1, &select, nullptr);
    sqlite3_bind_text(select, 1, fts.data(), static_cast<int>(fts.size()), SQLITE_TRANSIENT);
    std::set<std::int64_t> found;
    int rc;
    while ((rc = sqlite3_step(select)) == SQLITE_ROW)
        found.insert(sqlite3_column_int64(select, 0));
    Require(rc == SQLITE_DONE, "FTS5 accepts the query");
    sqlite3_finalize(select);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    for (std::size_t k = 0; k < keywords.size(); ++k) {
        const bool matches = Matches(query, KeywordWords(keywords[k]));
        const bool candidate = found.count(static_cast<std::int64_t>(k + 1)) > 0;
        Require(!matches || candidate, "the index finds every keyword that matches");
        Require(checked || matches == candidate,
                "without phrases the index finds exactly the keywords that match");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Terms are at most 200 bytes; a little more still reaches every path.
    if (size > 400)
        return 0;
    const std::string term(reinterpret_cast<const char*>(data), size);
    SSearchQuery query = ParseSearch(term);
    // The inventory relates some words to others and some to none.
    ResolveRelated(query, [](const std::string& words) {
        return words.size() % 2 ? std::vector<std::string>{}
                                : std::vector<std::string>{"shop", "_en_shop", "tea"};
    });
    const std::string fts = FtsMatch(query);
    Require(OnlyStringsAndOperators(fts), "the query is quoted strings and operators only");
    Require(fts.empty() == query.required.empty(), "a query exactly when something is included");
    if (!query.hasOperators) {
        Require(query.ownKeyword == KeywordKey(term), "without operators, the key of before");
    }
    if (fts.empty())
        return 0;
    std::vector<std::string> keywords(std::begin(kKeywords), std::end(kKeywords));
    keywords.push_back(term);
    keywords.push_back(query.ownKeyword);
    CheckAgainstIndex(query, fts, NeedsCheck(query), keywords);
    // The candidates a lookup with a beginning reads first, when some clause has none.
    const std::string rest = FtsMatchWithoutPrefixes(query);
    Require(OnlyStringsAndOperators(rest), "without beginnings, strings and operators only");
    Require(HasPrefixes(query) || rest == fts || !query.hasOperators,
            "without beginnings to leave out, the same query");
    if (!rest.empty())
        CheckAgainstIndex(query, rest, true, keywords);
    return 0;
}
