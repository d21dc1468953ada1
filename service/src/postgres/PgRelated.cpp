// Related words computed from the PostgreSQL inventory's keywords, stored by COPY.

#include "service/src/postgres/PgRelated.h"

#include "service/src/inventory/Related.h"
#include "service/src/postgres/PgConnection.h"

#include <cstdio>
#include <string>

namespace tarvelo {
namespace {

// A score as PostgreSQL reads it back to the same double.
std::string ExactReal(double value) {
    // 17 significant digits are enough to tell any two doubles apart, and the longest such text,
    // with sign and exponent, fits in 32 bytes.
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// Replaces all three tables' rows, so it belongs in the transaction of the merge: readers then see
// the old set or the new one, not the emptied tables.
void StoreRows(CPgConnection& connection, const SRelatedRows& rows) {
    connection.ExecScript("DELETE FROM related_word; DELETE FROM related_form;"
                          " DELETE FROM related_basis");
    std::size_t next = 0;
    connection.CopyIn("COPY related_form(unit, word, keywords) FROM STDIN", [&](std::string& line) {
        // Leaving the line untouched is how the source says that it has no more rows.
        if (next == rows.forms.size())
            return;
        const SRelatedRows::SFormRow& row = rows.forms[next++];
        AppendCopyField(line, row.unit);
        line += '\t';
        AppendCopyField(line, row.word);
        line += '\t' + std::to_string(row.keywords);
    });
    // Both sources share this counter by reference; without the reset the words would start where
    // the forms ended.
    next = 0;
    connection.CopyIn("COPY related_word(unit, related, score) FROM STDIN", [&](std::string& line) {
        if (next == rows.words.size())
            return;
        const SRelatedRows::SWordRow& row = rows.words[next++];
        AppendCopyField(line, row.unit);
        line += '\t';
        AppendCopyField(line, row.related);
        line += '\t' + ExactReal(row.score);
    });
    // The count starts again at zero, measured against the number of keywords just used.
    connection.ExecScript("INSERT INTO related_basis(keywords, changed)"
                          " SELECT count(*), 0 FROM keyword");
}

} // namespace

// Adds the staged rows to those noted since the last computation, then lets RecomputesRelated
// decide. With 40 noted and 25 staged it is asked about 65, and when it declines, 65 is stored for
// the next import.
bool UpdatePgRelated(CPgConnection& connection, CVariants& variants, bool rebuilt,
                     std::int64_t staged, CProgress& progress) {
    const CPgResult basis = connection.Exec("SELECT keywords, changed FROM related_basis");
    const bool known = basis.Rows() > 0;
    const std::int64_t keywords = known ? basis.Int(0, 0) : 0;
    const std::int64_t changed = (known ? basis.Int(0, 1) : 0) + staged;
    if (!RecomputesRelated(rebuilt, known, keywords, changed)) {
        connection.Exec("UPDATE related_basis SET changed = $1", {std::to_string(changed)});
        return false;
    }
    // Ids grow with rank, so this order is rank order. The result stays in memory while
    // eachKeyword reads from it by reference.
    const CPgResult own = connection.Exec("SELECT keyword FROM keyword ORDER BY id");
    const auto eachKeyword = [&](const std::function<void(const std::string&)>& add) {
        for (int row = 0; row < own.Rows(); ++row)
            add(own.Text(row, 0));
    };
    StoreRows(connection, ComputeRelatedRows(eachKeyword, own.Rows(), variants, progress));
    return true;
}

} // namespace tarvelo
