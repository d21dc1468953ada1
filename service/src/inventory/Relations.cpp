// Relations between keywords loaded from a file (Related.h).

#include "service/src/inventory/Inventory.h"
#include "service/src/inventory/InventoryError.h"
#include "service/src/inventory/Related.h"

#include <cstdlib>
#include <istream>
#include <sqlite3.h>
#include <unordered_map>

namespace tarvelo {
namespace {

// Each load starts over: the old tables are dropped and made anew, so relations missing from the
// new file do not linger. The primary key of related_member leads from a keyword to its groups,
// and the index related_member_grp from a group to its keywords.
const char kRelationsSchema[] = R"sql(
DROP TABLE IF EXISTS main.related_member;
DROP TABLE IF EXISTS main.related_link;
CREATE TABLE main.related_member(keyword TEXT NOT NULL, grp INTEGER NOT NULL,
    PRIMARY KEY(keyword, grp)) WITHOUT ROWID;
CREATE INDEX main.related_member_grp ON related_member(grp, keyword);
CREATE TABLE main.related_link(grp INTEGER NOT NULL, linked INTEGER NOT NULL,
    score REAL NOT NULL, PRIMARY KEY(grp, linked)) WITHOUT ROWID;
)sql";

// Cuts at every tab and keeps empty fields, since Add() tells the kinds of line apart by their
// exact number of fields: "link", "A", "" and "0.5" stay four fields, the third of them empty.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

// The lines of a file into the tables.
class CRelationWriter {
public:
    explicit CRelationWriter(sqlite3* db)
        : m_member(db, "INSERT OR IGNORE INTO main.related_member(keyword, grp) VALUES(?1, ?2)"),
          m_link(db, "INSERT INTO main.related_link(grp, linked, score) VALUES(?1, ?2, ?3)"
                     " ON CONFLICT(grp, linked) DO UPDATE SET score = max(score, excluded.score)") {
    }

    // False for a line that is neither a member nor a link.
    bool Add(const std::string& line) {
        const std::vector<std::string> fields = Fields(line);
        if (fields.size() == 3 && fields[0] == "member") {
            // The check for empty is made on the key, not on the text read: a keyword that
            // KeywordKey() reduces to nothing is refused too.
            const std::string keyword = KeywordKey(fields[2]);
            if (keyword.empty() || fields[1].empty())
                return false;
            m_member.Bind(1, keyword).Bind(2, Group(fields[1]));
            m_member.Step();
            m_member.Reset();
            return true;
        }
        if (fields.size() != 4 || fields[0] != "link" || fields[1].empty() || fields[2].empty())
            return false;
        char* end = nullptr;
        const double score = std::strtod(fields[3].c_str(), &end);
        // strtod leaves end at the start when it read no number, and before the rest when text
        // follows, so "" and "0.5x" both fail. The range is tested negated because every
        // comparison with NaN is false, which refuses "nan" as well.
        if (end == fields[3].c_str() || *end != '\0' || !(score > 0 && score <= 1))
            return false;
        // A link goes one way, from the first group to the second. When a pair comes again the
        // higher score stays: 0.4, then 0.7, then 0.5 leaves 0.7.
        m_link.Bind(1, Group(fields[1])).Bind(2, Group(fields[2])).BindReal(3, score);
        m_link.Step();
        m_link.Reset();
        return true;
    }

private:
    // Numbers the groups from 1 in the order they are first named. For a known name emplace()
    // inserts nothing and gives back the number it has. The names are not stored, so the numbers
    // mean something only within one load.
    std::int64_t Group(const std::string& name) {
        return m_groups.emplace(name, static_cast<std::int64_t>(m_groups.size() + 1)).first->second;
    }

    CStatement m_member, m_link;
    std::unordered_map<std::string, std::int64_t> m_groups;
};

} // namespace

std::size_t LoadRelations(const std::string& dbPath, std::istream& in) {
    CInventory inventory(dbPath, CInventory::EMode::ReadWrite);
    std::size_t stored = 0;
    inventory.Write([&] {
        inventory.Exec(kRelationsSchema);
        // Made after the schema has run, because its statements are prepared against the tables
        // that creates.
        CRelationWriter writer(inventory.Handle());
        std::string line;
        for (std::size_t number = 1; std::getline(in, line); ++number) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.empty() || line[0] == '#')
                continue;
            // The number counts blank lines and "#" lines too, so the message points at the line
            // as an editor shows it. One bad line ends the whole load.
            if (!writer.Add(line))
                throw CInventoryError("line " + std::to_string(number) +
                                      " is neither \"member<TAB>GROUP<TAB>KEYWORD\" nor "
                                      "\"link<TAB>GROUP<TAB>GROUP<TAB>SCORE\" (score in (0, 1])");
            // Counts accepted lines, not table rows: a member line given twice counts as 2 but
            // leaves one row.
            ++stored;
        }
    });
    return stored;
}

} // namespace tarvelo
