// The inventory's tables in PostgreSQL.

#include "service/src/postgres/PgSchema.h"

#include "service/src/inventory/InventoryError.h"
#include "service/src/postgres/PgConnection.h"

#include <set>

namespace tarvelo {
namespace {

// COLLATE "C" compares text byte by byte, so rank order among equal counts does not depend on the
// database's locale. The GIN indexes serve the array conditions that PgMatchCondition writes.
// related_basis has no key; the code that fills it deletes before it inserts, which keeps it to
// one row.
const char kPgSchema[] = R"sql(
CREATE TABLE tarvelo_inventory(
    format integer NOT NULL,
    identity text NOT NULL,
    languages text NOT NULL,
    signature text NOT NULL);
CREATE TABLE keyword(
    id bigint PRIMARY KEY,
    keyword text COLLATE "C" NOT NULL UNIQUE,
    count bigint NOT NULL,
    words text[] COLLATE "C" NOT NULL,
    beginnings text[] COLLATE "C" NOT NULL);
CREATE INDEX keyword_rank ON keyword(count DESC, keyword);
CREATE INDEX keyword_words ON keyword USING gin(words);
CREATE INDEX keyword_beginnings ON keyword USING gin(beginnings);
CREATE TABLE import_log(
    id bigserial PRIMARY KEY,
    file text NOT NULL,
    format text NOT NULL,
    imported_at text NOT NULL,
    rows bigint NOT NULL,
    refused bigint NOT NULL,
    skipped bigint NOT NULL,
    note text NOT NULL);
CREATE TABLE spelling_word(
    word text COLLATE "C" PRIMARY KEY,
    script integer NOT NULL,
    keywords bigint NOT NULL,
    phonetic text COLLATE "C");
CREATE INDEX spelling_word_script ON spelling_word(script, length(word));
CREATE INDEX spelling_word_phonetic ON spelling_word(script, phonetic);
CREATE TABLE related_word(
    unit text COLLATE "C" NOT NULL,
    related text COLLATE "C" NOT NULL,
    score double precision NOT NULL,
    PRIMARY KEY(unit, related));
CREATE TABLE related_form(
    unit text COLLATE "C" PRIMARY KEY,
    word text NOT NULL,
    keywords bigint NOT NULL);
CREATE TABLE related_basis(keywords bigint NOT NULL, changed bigint NOT NULL);
CREATE TABLE related_member(
    keyword text COLLATE "C" NOT NULL,
    grp bigint NOT NULL,
    PRIMARY KEY(keyword, grp));
CREATE INDEX related_member_grp ON related_member(grp, keyword);
CREATE TABLE related_link(
    grp bigint NOT NULL,
    linked bigint NOT NULL,
    score double precision NOT NULL,
    PRIMARY KEY(grp, linked));
)sql";

// Taken by whichever client creates the tables, so that two starting at once do not both.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(5472767301)";

// Every byte of a character outside ASCII is 0x80 or more, so such characters are never cut in the
// middle. The four signs keep words like c++ and at&t whole.
bool IsTokenByte(unsigned char c) {
    return c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
           (c >= 'A' && c <= 'Z') || c == '+' || c == '#' || c == '&' || c == '_';
}

bool StartsCharacter(unsigned char c) {
    return (c & 0xC0) != 0x80;
}

} // namespace

// to_regclass gives NULL for a missing table where naming it in a query would fail, and a failure
// would abort the transaction EnsurePgSchema asks from.
bool HasPgSchema(CPgConnection& connection) {
    return connection.Exec("SELECT to_regclass('tarvelo_inventory') IS NOT NULL").Text(0, 0) == "t";
}

// Can be called at each start: it creates what is missing, then checks the format of new and
// existing inventories alike.
void EnsurePgSchema(CPgConnection& connection) {
    // Checked before anything is created, since the cutting of words and beginnings reads the text
    // as UTF-8 bytes.
    if (connection.Exec("SHOW server_encoding").Text(0, 0) != "UTF8")
        throw CInventoryError("the PostgreSQL database must use the UTF8 encoding "
                              "(CREATE DATABASE ... ENCODING 'UTF8')");
    connection.Transaction([&] {
        // The lock lasts until the transaction ends. The check for the tables has to follow it: a
        // client that waited here then finds the tables the other one committed.
        connection.Exec(kSchemaLock);
        if (!HasPgSchema(connection)) {
            connection.ExecScript(kPgSchema);
            // The hash gives each inventory created an identity of its own; languages and
            // signature start empty.
            connection.Exec("INSERT INTO tarvelo_inventory VALUES($1, md5(random()::text || "
                            "clock_timestamp()::text), '', '')",
                            {std::to_string(kPgFormat)});
        }
    });
    const std::string format = connection.Exec("SELECT format FROM tarvelo_inventory").Text(0, 0);
    if (format != std::to_string(kPgFormat))
        throw CInventoryError("the PostgreSQL inventory has format " + format +
                              ", which this version of tarvelo-suggest does not read");
}

// Used for queries as well as stored text, so a change here needs the stored words made again.
// "Red C++ shoes!" gives red, c++ and shoes; order and repeated words are kept.
std::vector<std::string> PgIndexWords(const std::string& indexText) {
    std::vector<std::string> tokens;
    std::string token;
    for (const char c : indexText) {
        const auto byte = static_cast<unsigned char>(c);
        if (IsTokenByte(byte)) {
            // Only ASCII letters are lowercased; other characters pass through as they came.
            token += (byte >= 'A' && byte <= 'Z') ? static_cast<char>(byte - 'A' + 'a') : c;
        } else if (!token.empty()) {
            tokens.push_back(std::move(token));
            // A moved-from string has no specified content, so it is emptied before the next
            // token.
            token.clear();
        }
    }
    // Text that ends inside a token has no separator to close it.
    if (!token.empty())
        tokens.push_back(std::move(token));
    return tokens;
}

// "shoe" gives sh, sho and shoe, and a token of one character gives nothing. The set drops
// beginnings that several tokens share.
std::vector<std::string> PgBeginnings(const std::vector<std::string>& tokens) {
    std::set<std::string> beginnings;
    for (const std::string& token : tokens) {
        std::size_t characters = 0;
        // Runs up to the size itself, so that the end of the token closes its last character. In
        // "né", 3 bytes long, position 2 is inside the é and is skipped, and position 3 completes
        // the second character.
        for (std::size_t at = 1; at <= token.size(); ++at) {
            if (at < token.size() && !StartsCharacter(static_cast<unsigned char>(token[at])))
                continue;
            ++characters; // token[0, at) holds this many characters
            if (characters >= 2)
                beginnings.insert(token.substr(0, at));
            // The same limit as kLongestBeginning in PgMatch.cpp, and the two must change
            // together: a longer query looks up exactly its first 5 characters here.
            if (characters == 5)
                break;
        }
    }
    return {beginnings.begin(), beginnings.end()};
}

// Writes a PostgreSQL array literal; no items give {}. Each item is quoted, so that commas,
// braces, an empty item or the word NULL are read as plain text, and a"b is written "a\"b".
std::string PgArray(const std::vector<std::string>& items) {
    std::string array = "{";
    for (const std::string& item : items) {
        // Longer than the opening brace means that an item came before.
        if (array.size() > 1)
            array += ',';
        array += '"';
        for (const char c : item) {
            if (c == '"' || c == '\\')
                array += '\\';
            array += c;
        }
        array += '"';
    }
    return array + "}";
}

} // namespace tarvelo
