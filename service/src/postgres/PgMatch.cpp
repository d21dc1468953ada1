// A full-text query read as FTS5 reads it, and written as SQL over the keyword's arrays.

#include "service/src/postgres/PgMatch.h"

#include "service/src/inventory/InventoryError.h"
#include "service/src/postgres/PgSchema.h"

#include <cstddef>

namespace tarvelo {
namespace {

// The characters up to which the beginnings array holds a word's beginnings.
constexpr std::size_t kLongestBeginning = 5;

// A condition read so far; tokens when it is "one of these tokens is among the words", which an
// OR of such joins into one lookup of the array index.
struct SCondition {
    // Read only when tokens is empty, since Sql() looks at tokens first.
    std::string sql;
    // Words not yet added to the parameters; Sql() turns them into placeholders once no further OR
    // can join them.
    std::vector<std::string> tokens;
};

// One piece of the query. A fresh token is End with empty text, which is what Advance leaves when
// the query is used up.
struct SToken {
    // String covers quoted strings and bare words alike, so "OR" in quotes is a word to look up
    // while OR without them is the operator.
    enum class EKind { String, Star, Open, Close, And, Or, Not, End };
    EKind kind = EKind::End;
    std::string text;
};

[[noreturn]] void Refuse(const std::string& why) {
    throw CInventoryError("fts5: " + why);
}

// A recursive descent reader with one token of look-ahead. Or calls And, And calls Not, and Not
// calls Operand, so the deepest level binds closest. Each level returns with m_token on the first
// token it did not use.
class CQueryReader {
public:
    // Both arguments are kept by reference and must outlive the reader. The first token is read
    // here because every level expects m_token to be loaded already.
    CQueryReader(const std::string& query, PgParams& params) : m_query(query), m_params(params) {
        Advance();
    }

    std::string Read() {
        // An empty query is refused in here, as Operand then meets End instead of a string.
        std::string condition = Sql(Or());
        // Or() stops at what it cannot continue with, such as a ")" that was never opened or a
        // second "*".
        if (m_token.kind != SToken::EKind::End)
            Refuse("syntax error near \"" + m_token.text + "\"");
        return condition;
    }

private:
    bool StartsOperand() const {
        return m_token.kind == SToken::EKind::String || m_token.kind == SToken::EKind::Open;
    }

    // Appends the tokens' values to the parameters, so it is called once for each condition; a
    // second call would add them again. One token asks that words contain it, several that words
    // overlap the list.
    std::string Sql(const SCondition& condition) {
        if (condition.tokens.empty())
            return condition.sql;
        std::string list;
        for (const std::string& token : condition.tokens)
            list += (list.empty() ? "" : ", ") + Value(token);
        return condition.tokens.size() == 1 ? "words @> ARRAY[" + list + "]"
                                            : "words && ARRAY[" + list + "]";
    }

    // "a" OR "b" OR "c" stays a token list throughout and becomes words && ARRAY[$1::text,
    // $2::text, $3::text].
    SCondition Or() {
        SCondition condition = And();
        while (m_token.kind == SToken::EKind::Or) {
            Advance();
            SCondition other = And();
            if (!condition.tokens.empty() && !other.tokens.empty()) {
                condition.tokens.insert(condition.tokens.end(), other.tokens.begin(),
                                        other.tokens.end());
                continue;
            }
            // Once one side is SQL, the result has no tokens, so later operands are ORed on as
            // text. Whichever Sql() call runs first, each placeholder keeps the number of its own
            // value.
            condition = {"(" + Sql(condition) + " OR " + Sql(other) + ")", {}};
        }
        return condition;
    }

    // Two operands side by side are ANDed too.
    SCondition And() {
        // The result of an AND gives up its tokens: as a list they would mean that one of them is
        // enough.
        SCondition condition = Not();
        while (m_token.kind == SToken::EKind::And || StartsOperand()) {
            if (m_token.kind == SToken::EKind::And)
                Advance();
            const SCondition other = Not();
            condition = {"(" + Sql(condition) + " AND " + Sql(other) + ")", {}};
        }
        return condition;
    }

    // NOT takes two operands and groups from the left: a NOT b NOT c is ((a AND NOT b) AND NOT c).
    // A query that begins with NOT is refused by Operand.
    SCondition Not() {
        SCondition condition = Operand();
        while (m_token.kind == SToken::EKind::Not) {
            Advance();
            const SCondition other = Operand();
            condition = {"(" + Sql(condition) + " AND NOT " + Sql(other) + ")", {}};
        }
        return condition;
    }

    SCondition Operand() {
        if (m_token.kind == SToken::EKind::Open) {
            Advance();
            // The inner condition is returned with its tokens, so ("a" OR "b") OR "c" still joins
            // into one lookup.
            SCondition condition = Or();
            if (m_token.kind != SToken::EKind::Close)
                Refuse("syntax error: a parenthesis is not closed");
            Advance();
            return condition;
        }
        if (m_token.kind != SToken::EKind::String)
            Refuse("syntax error near \"" + m_token.text + "\"");
        // Copied before Advance replaces the token, because the star that makes it a beginning
        // comes after it.
        const std::string text = m_token.text;
        Advance();
        const bool beginning = m_token.kind == SToken::EKind::Star;
        if (beginning)
            Advance();
        return Term(text, beginning);
    }

    // Placeholders count from 1, so the size after the push is the value's own number. Values the
    // caller already put in params keep theirs: after two of them the next is $3.
    std::string Value(const std::string& value) {
        m_params.push_back(value);
        return "$" + std::to_string(m_params.size()) + "::text";
    }

    // The text is cut and lowercased as the stored words were, or the comparison would miss them.
    // "Red" looks up red, and "Red Shoes" gives two tokens and is refused.
    SCondition Term(const std::string& text, bool beginning) {
        const std::vector<std::string> tokens = PgIndexWords(text);
        if (tokens.empty())
            return {"FALSE", {}};
        if (tokens.size() > 1)
            Refuse("phrase queries are not supported (detail!=full)");
        const std::string& token = tokens.front();
        if (!beginning)
            return {"", {token}};
        // Beginnings of 2 to 5 characters are in the array as they are; a longer one is found
        // by its first 5 there, then checked word by word.
        std::vector<std::size_t> starts; // byte offsets of its characters
        // A UTF-8 byte of the form 10xxxxxx continues a character, so only the other bytes count
        // as starts. For "caféx" they are 0, 1, 2, 3 and 5.
        for (std::size_t at = 0; at < token.size(); ++at)
            if ((static_cast<unsigned char>(token[at]) & 0xC0) != 0x80)
                starts.push_back(at);
        // Each value is taken once the condition that uses it is written.
        const auto each = [&] {
            return "EXISTS (SELECT 1 FROM unnest(words) AS w WHERE starts_with(w, " + Value(token) +
                   "))";
        };
        // A single character is not in beginnings, so each word of the row is tested instead.
        if (starts.size() < 2)
            return {each(), {}};
        if (starts.size() <= kLongestBeginning)
            return {"beginnings @> ARRAY[" + Value(token) + "]", {}};
        // For "running", starts[5] is 5, so the array is asked for "runni". Another word may share
        // that beginning, so the second condition tests the whole of it. The two values are
        // appended in separate statements, which keeps their numbers in the order of the text.
        std::string sql =
            "(beginnings @> ARRAY[" + Value(token.substr(0, starts[kLongestBeginning])) + "] AND ";
        return {sql + each() + ")", {}};
    }

    void Advance() {
        while (m_at < m_query.size() && (m_query[m_at] == ' ' || m_query[m_at] == '\t'))
            ++m_at;
        // Cleared first because ReadString appends to the text.
        m_token = SToken{};
        if (m_at >= m_query.size())
            return;
        const char ch = m_query[m_at];
        if (ch == '"') {
            ReadString();
            return;
        }
        if (ch == '*' || ch == '(' || ch == ')') {
            m_token.kind = ch == '*'   ? SToken::EKind::Star
                           : ch == '(' ? SToken::EKind::Open
                                       : SToken::EKind::Close;
            m_token.text = ch;
            ++m_at;
            return;
        }
        // The character here is no blank, quote, star or parenthesis, so at least one is taken and
        // reading moves on. The operators count in capitals only: "and" is a word.
        const std::size_t start = m_at;
        while (m_at < m_query.size() &&
               std::string(" \t\"()*").find(m_query[m_at]) == std::string::npos)
            ++m_at;
        m_token.text = m_query.substr(start, m_at - start);
        m_token.kind = m_token.text == "AND"   ? SToken::EKind::And
                       : m_token.text == "OR"  ? SToken::EKind::Or
                       : m_token.text == "NOT" ? SToken::EKind::Not
                                               : SToken::EKind::String;
    }

    // A string in double quotes, "" standing for one.
    void ReadString() {
        m_token.kind = SToken::EKind::String;
        // Starts by stepping over the opening quote. "a""b" is read as a"b, and the position ends
        // after the closing quote.
        for (++m_at; m_at < m_query.size(); ++m_at) {
            if (m_query[m_at] != '"') {
                m_token.text += m_query[m_at];
            } else if (m_at + 1 < m_query.size() && m_query[m_at + 1] == '"') {
                m_token.text += '"';
                ++m_at;
            } else {
                ++m_at;
                return;
            }
        }
        Refuse("unterminated string");
    }

    const std::string& m_query;
    PgParams& m_params;
    std::size_t m_at = 0;
    SToken m_token;
};

} // namespace

// When the query is refused part way, params may already hold values appended for its earlier
// parts.
std::string PgMatchCondition(const std::string& ftsQuery, PgParams& params) {
    return CQueryReader(ftsQuery, params).Read();
}

} // namespace tarvelo
