// libFuzzer target: any bytes as a keyword and as a typed term. The key form is stable, the
// words as typed are what the index holds besides their variants, and the full-text queries
// (of the words as typed, and of their close variants) are always well-formed FTS5 expressions
// of quoted strings: run against an index like the inventory's, they never fail to parse, and
// they find the keyword the same text was imported as.
#include "FuzzCheck.h"

#include "service/src/text/SearchSyntax.h"
#include "service/src/text/Text.h"
#include "service/src/text/Variants.h"

#include <algorithm>
#include <cstdint>
#include <sqlite3.h>
#include <string>
#include <vector>

using namespace tarvelo;
using tarvelo::fuzz::Require;

namespace {

// An in-memory index with the inventory's tokenizer (Inventory.cpp), made once per process.
class CIndex {
public:
    CIndex() {
        Require(sqlite3_open(":memory:", &m_db) == SQLITE_OK, "the index opens");
        Require(sqlite3_exec(m_db,
                             "CREATE VIRTUAL TABLE probe USING fts5(words, content='',"
                             " columnsize=0, detail=none, prefix='2 3 4 5',"
                             " tokenize=\"ascii tokenchars '+#&_'\")",
                             nullptr, nullptr, nullptr) == SQLITE_OK,
                "the index is made");
        sqlite3_prepare_v2(m_db, "INSERT INTO probe(rowid, words) VALUES(1, ?1)", -1, &m_insert,
                           nullptr);
        sqlite3_prepare_v2(m_db, "SELECT rowid FROM probe(?1)", -1, &m_match, nullptr);
        Require(m_insert && m_match, "the statements are prepared");
    }

    // Whether the query finds the one row holding words. A query FTS5 cannot parse breaks
    // the invariant here: no term may be able to do that.
    bool Finds(const std::string& words, const std::string& query) {
        Require(sqlite3_exec(m_db, "INSERT INTO probe(probe) VALUES('delete-all')", nullptr,
                             nullptr, nullptr) == SQLITE_OK,
                "the index empties");
        sqlite3_bind_text(m_insert, 1, words.data(), static_cast<int>(words.size()),
                          SQLITE_TRANSIENT);
        Require(sqlite3_step(m_insert) == SQLITE_DONE, "the words go into the index");
        sqlite3_reset(m_insert);
        sqlite3_bind_text(m_match, 1, query.data(), static_cast<int>(query.size()),
                          SQLITE_TRANSIENT);
        const int step = sqlite3_step(m_match);
        if (step == SQLITE_ERROR)
            std::fprintf(stderr, "FTS5: %s\n", sqlite3_errmsg(m_db));
        Require(step == SQLITE_ROW || step == SQLITE_DONE, "FTS5 parses every query");
        const bool found = step == SQLITE_ROW;
        sqlite3_reset(m_match);
        return found;
    }

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_insert = nullptr;
    sqlite3_stmt* m_match = nullptr;
};

bool IsWordByte(char ch) {
    return ch != ' ' && ch != '\0';
}

// Keywords and terms reach the text rules as UTF-8 only (the export reader and the code page
// convert them first), so what the rules promise is checked for UTF-8; other bytes must only
// not crash them, nor break the query's quoting.
void CheckKey(const std::string& text) {
    const std::string key = KeywordKey(text);
    Require(key.empty() || (key.front() != ' ' && key.back() != ' '), "the key is trimmed");
    Require(key.find("  ") == std::string::npos, "the key has single spaces");
    if (!IsValidUtf8(text))
        return;
    Require(IsValidUtf8(key), "the key of UTF-8 is UTF-8");
    Require(KeywordKey(key) == key, "KeywordKey is idempotent");
}

// The words of the query, read back from its quoting; false when it is not a sequence of
// quoted strings joined by single spaces.
bool Unquote(const std::string& query, std::vector<std::string>& words) {
    for (std::size_t i = 0; i < query.size();) {
        if (!words.empty() && query[i++] != ' ')
            return false;
        if (i >= query.size() || query[i++] != '"')
            return false;
        std::string word;
        for (;;) {
            if (i >= query.size())
                return false;
            if (query[i] == '"') {
                if (i + 1 < query.size() && query[i + 1] == '"') {
                    word += '"';
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            word += query[i++];
        }
        words.push_back(word);
    }
    return true;
}

void CheckQuery(CIndex& index, const std::string& text) {
    const std::vector<std::string> words = MatchWords(text);
    for (const std::string& word : words) {
        Require(!word.empty(), "a match word is not empty");
        for (const char ch : word)
            Require(IsWordByte(ch), "a match word has no space or NUL");
    }
    static CVariants variants;
    const std::string indexed = variants.IndexText(text);
    const std::string spaced = " " + indexed + " ";
    for (const std::string& word : words)
        Require(spaced.find(" " + word + " ") != std::string::npos,
                "the index holds every word as typed");

    const std::string query = FtsQuery(text);
    std::vector<std::string> quoted;
    Require(Unquote(query, quoted), "the query is quoted strings joined by single spaces");
    for (const std::string& word : quoted)
        Require(std::find(words.begin(), words.end(), word) != words.end(),
                "the query holds only the term's match words");
    Require(quoted.empty() == words.empty(), "the query is empty only for a term without words");
    if (query.empty())
        return;
    // A keyword imported as this text is found by the same text typed as a term: by its words
    // as typed, and by their close variants.
    const std::string own = variants.IndexText(KeywordKey(text));
    const bool found = index.Finds(own, query);
    Require(found || !IsValidUtf8(text), "a keyword is found by its own text");
    const SSearchQuery stemmed = ParseSearch(text, ETextRules::Variants, &variants);
    if (!stemmed.hasOperators && !stemmed.required.empty())
        Require(index.Finds(own, FtsMatch(stemmed)) || !IsValidUtf8(text),
                "a keyword is found by the close variants of its own text");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CIndex index;
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckKey(text);
    CheckQuery(index, text);
    return 0;
}
