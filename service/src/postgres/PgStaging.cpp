// An import's rows into the session's temporary table, by COPY.

#include "service/src/postgres/PgStaging.h"

#include "service/src/export/Progress.h"
#include "service/src/inventory/Spelling.h"
#include "service/src/postgres/PgConnection.h"
#include "service/src/postgres/PgSchema.h"
#include "service/src/text/Variants.h"

namespace tarvelo {
namespace {

// Every so many rows the progress is shown.
constexpr std::size_t kProgressRows = 0x3FFF;

// Begins each field with a tab, so the caller must already have written the column before them.
// FillStaged and ReindexWords both come through here, so a keyword gets the same words and
// beginnings from an import as from a reindexing with the same variants. The beginnings are cut
// from the very tokens stored beside them.
void AppendIndexColumns(std::string& line, const std::string& keyword, CVariants& variants) {
    const std::vector<std::string> words = PgIndexWords(variants.IndexText(keyword));
    line += '\t';
    AppendCopyField(line, PgArray(words));
    line += '\t';
    AppendCopyField(line, PgArray(PgBeginnings(words)));
}

// The words a correction finds (Spelling.h), their scripts and spellfix1's phonetic keys.
void AppendSpellingColumns(std::string& line, const std::string& keyword) {
    // The three arrays run in parallel: entry i of scripts and of keys belongs to words[i], so a
    // word left out of one would have to be left out of all.
    const std::vector<std::string> words = KeptWords(keyword);
    std::string scripts = "{";
    std::vector<std::string> keys;
    for (const std::string& word : words) {
        // A size above 1 means a number already follows the brace: two words of scripts 1 and 2
        // give "{1", then "{1,2". No words at all end as "{}", an empty array.
        scripts += (scripts.size() > 1 ? "," : "") + std::to_string(WordScript(word));
        keys.push_back(SpellingKey(word));
    }
    line += '\t';
    // Two layers of quoting: PgArray quotes for the array reader, and AppendCopyField works on its
    // result because the field passes through COPY first.
    AppendCopyField(line, PgArray(words));
    line += '\t';
    line += scripts + "}";
    line += '\t';
    AppendCopyField(line, PgArray(keys));
}

} // namespace

// A table left by an earlier import of the same session is kept with its rows by IF NOT EXISTS,
// hence the TRUNCATE after it.
void CreateStaged(CPgConnection& connection) {
    connection.ExecScript("CREATE TEMP TABLE IF NOT EXISTS staged("
                          "keyword text COLLATE \"C\" PRIMARY KEY, count bigint NOT NULL,"
                          " words text[] COLLATE \"C\" NOT NULL,"
                          " beginnings text[] COLLATE \"C\" NOT NULL,"
                          " spelling text[] COLLATE \"C\" NOT NULL, scripts integer[] NOT NULL,"
                          " phonetics text[] COLLATE \"C\" NOT NULL,"
                          " known boolean NOT NULL DEFAULT false);"
                          "TRUNCATE staged");
}

// counts[i] belongs to keywords[i], so counts must be at least as long. The keywords must be
// distinct, since the primary key makes the whole COPY fail on a repeated one.
void FillStaged(CPgConnection& connection, const std::vector<const std::string*>& keywords,
                const std::vector<std::int64_t>& counts, CVariants& variants, CProgress& progress) {
    connection.ExecScript("TRUNCATE staged");
    std::size_t next = 0;
    connection.CopyIn("COPY staged(keyword, count, words, beginnings, spelling, scripts, phonetics)"
                      " FROM STDIN",
                      [&](std::string& line) {
                          // After the last keyword nothing is appended, and the empty line stands
                          // for the end of the rows.
                          if (next == keywords.size())
                              return;
                          const std::string& keyword = *keywords[next];
                          // The fields must follow the order of the column list in the COPY
                          // statement. known is not in that list and so starts as false.
                          AppendCopyField(line, keyword);
                          line += '\t' + std::to_string(counts[next]);
                          AppendIndexColumns(line, keyword, variants);
                          AppendSpellingColumns(line, keyword);
                          // The mask has its low 14 bits set, so this holds for rows 0, 16384,
                          // 32768 and so on.
                          if ((next & kProgressRows) == 0)
                              progress.Show("staging", static_cast<std::int64_t>(next),
                                            static_cast<std::int64_t>(keywords.size()));
                          ++next;
                      });
    // Autovacuum does not reach temporary tables, so without this the planner would have no
    // statistics of the new rows.
    connection.ExecScript("ANALYZE staged");
}

// Needs an open transaction: with ON COMMIT DROP the table would otherwise vanish as soon as its
// own statement committed. The new words are computed in the client, copied in bulk and joined
// back by id in one UPDATE.
void ReindexWords(CPgConnection& connection, CVariants& variants, CProgress& progress) {
    const CPgResult own = connection.Exec("SELECT id, keyword FROM keyword");
    connection.ExecScript("CREATE TEMP TABLE reindexed(id bigint PRIMARY KEY,"
                          " words text[] COLLATE \"C\" NOT NULL,"
                          " beginnings text[] COLLATE \"C\" NOT NULL) ON COMMIT DROP");
    int row = 0;
    connection.CopyIn("COPY reindexed(id, words, beginnings) FROM STDIN", [&](std::string& line) {
        if (row == own.Rows())
            return;
        line += own.Text(row, 0);
        AppendIndexColumns(line, own.Text(row, 1), variants);
        if ((static_cast<std::size_t>(row) & kProgressRows) == 0)
            progress.Show("indexing", row, own.Rows());
        ++row;
    });
    // Only the two index columns change; ids, and with them the rank order, stay. The explicit
    // DROP lets a second call in the same transaction create the table again.
    connection.ExecScript("UPDATE keyword AS k SET words = r.words, beginnings = r.beginnings"
                          " FROM reindexed AS r WHERE k.id = r.id;"
                          "DROP TABLE reindexed");
}

} // namespace tarvelo
