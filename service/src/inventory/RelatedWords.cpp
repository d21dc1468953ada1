// Words used alike, computed from the inventory's keywords at an import (Related.h).

#include "service/src/export/Progress.h"
#include "service/src/inventory/Inventory.h"
#include "service/src/inventory/Related.h"

#include <algorithm>
#include <cmath>
#include <sqlite3.h>
#include <unordered_map>

namespace tarvelo {
namespace {

// Plain CREATE TABLE without IF NOT EXISTS, so the tables must be dropped before this runs.
// related_basis has no key because it holds a single row, which is why it is read and updated
// without a WHERE.
const char kRelatedSchema[] = R"sql(
CREATE TABLE main.related_word(unit TEXT NOT NULL, related TEXT NOT NULL, score REAL NOT NULL,
    PRIMARY KEY(unit, related)) WITHOUT ROWID;
CREATE TABLE main.related_form(unit TEXT PRIMARY KEY, word TEXT NOT NULL,
    keywords INTEGER NOT NULL) WITHOUT ROWID;
CREATE TABLE main.related_basis(keywords INTEGER NOT NULL, changed INTEGER NOT NULL);
)sql";

// The smoothing of the contexts' frequencies in PPMI.
constexpr double kContextPower = 0.75;
// Relatedness resting on a single shared context is chance more often than not.
constexpr int kMinSharedContexts = 2;
// Two words held together by at least this share of the rarer one's keywords go together
// rather than stand for each other.
constexpr double kMaxTogetherShare = 0.25;
// Weaker relatedness is not worth a row.
constexpr double kMinScore = 0.01;

// Used in two roles: as an entry of a unit's vector, where unit is the context, and as an entry of
// the index in Similarities(), where unit is the one whose vector holds the context and together
// stays 0. The weight starts as a count of shared keywords and becomes a PPMI value in
// WeighContexts(), while together keeps the count.
struct SContext {
    std::uint32_t unit;
    double weight;
    double together = 0; // keywords holding both
};

// Every unit of the inventory, the keywords holding it, its typed forms, and the pairs of units
// that share a keyword.
struct SCooccurrences {
    // Maps a unit to its id, which is its position in units and keywords. Ids are given out from 0
    // in order of first sight, so plain vectors can be indexed by them.
    std::unordered_map<std::string, std::uint32_t> ids;
    std::vector<std::string> units;
    std::vector<std::int64_t> keywords;
    std::unordered_map<std::string, std::int64_t> forms; // unit id, '\t', typed form
    std::vector<std::uint64_t> pairs;                    // smaller id << 32 | larger, per keyword

    std::uint32_t Id(const std::string& unit) {
        // The next free id is the current size of units. When the unit is already known, emplace
        // changes nothing and the iterator points at its existing id.
        const auto [it, added] = ids.emplace(unit, static_cast<std::uint32_t>(units.size()));
        if (added) {
            units.push_back(unit);
            keywords.push_back(0);
        }
        return it->second;
    }
};

// Counts one keyword: each distinct unit once, with the form it was first typed in, and then each
// pair of the units. In "shoe shoes" both words have one unit, so the keyword counts once for it
// and only "shoe" is noted as a form.
void AddKeyword(const std::string& keyword, CVariants& variants, SCooccurrences& all) {
    std::vector<std::uint32_t> held;
    for (const SWord& word : UnicodeWords(keyword, EWordsOf::Term)) {
        const std::uint32_t id = all.Id(WordUnit(word, variants));
        if (std::find(held.begin(), held.end(), id) != held.end())
            continue;
        held.push_back(id);
        ++all.keywords[id];
        // The id is digits only, so the first tab of the key always ends it, and DisplayForms()
        // can split there.
        ++all.forms[std::to_string(id) + '\t' + word.typed];
        if (held.size() == kMaxKeywordUnits)
            break;
    }
    // Eight units give at most 28 pairs. Putting the smaller id in the high half makes the order
    // of the words irrelevant: ids 7 and 3 are stored as 3 << 32 | 7 either way.
    for (std::size_t i = 0; i < held.size(); ++i)
        for (std::size_t j = i + 1; j < held.size(); ++j)
            all.pairs.push_back(static_cast<std::uint64_t>(std::min(held[i], held[j])) << 32 |
                                std::max(held[i], held[j]));
}

// Each unit's contexts with the number of keywords they share, from the sorted pairs.
std::vector<std::vector<SContext>> CountContexts(SCooccurrences& all) {
    // Sorting puts equal pairs side by side, so the length of a run is the number of keywords that
    // hold both units.
    std::sort(all.pairs.begin(), all.pairs.end());
    std::vector<std::vector<SContext>> contexts(all.units.size());
    for (std::size_t i = 0; i < all.pairs.size();) {
        std::size_t end = i;
        while (end < all.pairs.size() && all.pairs[end] == all.pairs[i])
            ++end;
        const auto a = static_cast<std::uint32_t>(all.pairs[i] >> 32);
        const auto b = static_cast<std::uint32_t>(all.pairs[i] & 0xFFFFFFFFu);
        const double n = static_cast<double>(end - i);
        // Each pair is entered in both directions, so the counts are symmetric and a unit's list
        // length is the number of units it occurs with.
        contexts[a].push_back({b, n, n});
        contexts[b].push_back({a, n, n});
        i = end;
    }
    // The pairs are used up here; a second call on the same counts would find no contexts.
    all.pairs = {};
    return contexts;
}

// Turns the counts into each unit's strongest PPMI weights, generic contexts left out.
void WeighContexts(std::vector<std::vector<SContext>>& contexts) {
    // The marginals are summed over the raw counts, before generic or weak contexts are dropped.
    std::vector<double> marginal(contexts.size(), 0);
    double smoothedTotal = 0;
    for (std::size_t u = 0; u < contexts.size(); ++u) {
        for (const SContext& context : contexts[u])
            marginal[u] += context.weight;
        smoothedTotal += std::pow(marginal[u], kContextPower);
    }
    // The result goes to a separate vector because the spread test below needs the full length of
    // every unit's raw list. Trimming in place would change that length for the units that come
    // later.
    std::vector<std::vector<SContext>> weighed(contexts.size());
    for (std::size_t u = 0; u < contexts.size(); ++u) {
        for (const SContext& context : contexts[u]) {
            if (contexts[context.unit].size() > kMaxContextSpread)
                continue;
            // This is log(P(u,c) / (P(u) * P'(c))) with P' the smoothed share; the overall total
            // cancels out. With 4 shared keywords, marginals 8 for the unit and 16 for the
            // context, and a smoothed total of 100: 16^0.75 = 8, so log(400 / 64) is about 1.83.
            // Both marginals are at least 1 here, since the pair itself counts in them.
            const double pmi =
                std::log(context.weight * smoothedTotal /
                         (marginal[u] * std::pow(marginal[context.unit], kContextPower)));
            // Only positive weights are kept, so a vector that is not empty has a norm above zero.
            if (pmi > 0)
                weighed[u].push_back({context.unit, pmi, context.together});
        }
        auto& kept = weighed[u];
        const auto stronger = [](const SContext& a, const SContext& b) {
            return a.weight != b.weight ? a.weight > b.weight : a.unit < b.unit;
        };
        if (kept.size() > kMaxContexts) {
            std::nth_element(kept.begin(), kept.begin() + kMaxContexts, kept.end(), stronger);
            kept.resize(kMaxContexts);
        }
        // nth_element leaves the kept entries in no set order. Sorting them fixes the order in
        // which Similarities() adds up floating-point products.
        std::sort(kept.begin(), kept.end(), stronger);
    }
    contexts = std::move(weighed);
}

struct SRelated {
    std::uint32_t unit;
    double score;
};

// Each eligible unit's most related units by the cosine of their vectors, through an index
// from each context to the units whose vectors hold it.
std::vector<std::vector<SRelated>> Similarities(const SCooccurrences& all,
                                                const std::vector<std::vector<SContext>>& vectors,
                                                CProgress& progress) {
    const std::size_t n = all.units.size();
    std::vector<bool> eligible(n);
    std::vector<double> norm(n, 0);
    // For each context, the eligible units whose vectors hold it. Only units that share a context
    // with u are then compared with it, rather than every pair of units.
    std::vector<std::vector<SContext>> holders(n);
    for (std::uint32_t u = 0; u < n; ++u) {
        eligible[u] = all.keywords[u] >= kMinUnitKeywords && !vectors[u].empty();
        if (!eligible[u])
            continue;
        for (const SContext& context : vectors[u]) {
            norm[u] += context.weight * context.weight;
            holders[context.unit].push_back({u, context.weight});
        }
        norm[u] = std::sqrt(norm[u]);
    }
    std::vector<std::vector<SRelated>> related(n);
    // These arrays are shared by all rounds of the loop and must be all zero when a round starts.
    // Each round clears just the entries it wrote, which is cheaper than clearing n entries per
    // unit.
    std::vector<double> dot(n, 0);
    std::vector<int> shared(n, 0);
    std::vector<double> together(n, 0);
    std::vector<std::uint32_t> touched;
    for (std::uint32_t u = 0; u < n; ++u) {
        if (!eligible[u])
            continue;
        for (const SContext& context : vectors[u])
            for (const SContext& holder : holders[context.unit]) {
                if (holder.unit == u)
                    continue;
                // The first shared context records the unit, so touched names it once however many
                // contexts follow.
                if (shared[holder.unit]++ == 0)
                    touched.push_back(holder.unit);
                dot[holder.unit] += context.weight * holder.weight;
            }
        // Words used with the unit ("coffee beans", "best coffee") share its contexts too,
        // but are what comes with it, not what may stand for it.
        for (const SContext& context : vectors[u])
            together[context.unit] = context.together;
        auto& best = related[u];
        for (const std::uint32_t v : touched) {
            // Rounding can push the cosine of near-equal vectors slightly above 1, and scores must
            // stay within (0, 1].
            const double score = std::min(1.0, dot[v] / (norm[u] * norm[v]));
            const double rarer =
                static_cast<double>(std::min(all.keywords[u], all.keywords[v]));
            // If the rarer unit is held by 12 keywords, the limit is 3: two keywords with both
            // units still allow a relation, three do not.
            if (shared[v] >= kMinSharedContexts && score >= kMinScore &&
                together[v] < kMaxTogetherShare * rarer)
                best.push_back({v, score});
            dot[v] = 0;
            shared[v] = 0;
        }
        // Must cover the same contexts as were set above, or the next unit would see this one's
        // counts.
        for (const SContext& context : vectors[u])
            together[context.unit] = 0;
        touched.clear();
        const auto higher = [&](const SRelated& a, const SRelated& b) {
            // Ties go by the unit's text rather than its id, because ids depend on the order of
            // the keywords.
            return a.score != b.score ? a.score > b.score : all.units[a.unit] < all.units[b.unit];
        };
        // Each unit's list is cut on its own, so a unit may list another that does not list it
        // back.
        if (best.size() > kMaxRelatedWords) {
            std::nth_element(best.begin(), best.begin() + kMaxRelatedWords, best.end(), higher);
            best.resize(kMaxRelatedWords);
        }
        std::sort(best.begin(), best.end(), higher);
        // Counts from n to 2n, the second half of the progress that ComputeRelatedRows() begins.
        if ((u & 0x3FF) == 0)
            progress.Show("related words", static_cast<std::int64_t>(n + u),
                          static_cast<std::int64_t>(n * 2));
    }
    return related;
}

// The typed form most keywords hold of each unit (ties: the first in byte order).
std::vector<std::string> DisplayForms(const SCooccurrences& all) {
    std::vector<std::string> forms(all.units.size());
    std::vector<std::int64_t> most(all.units.size(), 0);
    // The map is walked in no particular order; the tie rule makes the result independent of it.
    // Counts are at least 1 and most starts at 0, so the first form seen replaces the empty one.
    for (const auto& [key, keywords] : all.forms) {
        const std::size_t tab = key.find('\t');
        const std::size_t unit = std::stoul(key.substr(0, tab));
        const std::string form = key.substr(tab + 1);
        if (keywords > most[unit] || (keywords == most[unit] && form < forms[unit])) {
            most[unit] = keywords;
            forms[unit] = form;
        }
    }
    return forms;
}

// The rows of the tables: each unit with related units, their scores, and the form of every
// unit named, once.
SRelatedRows RowsOf(const SCooccurrences& all, const std::vector<std::vector<SRelated>>& related) {
    const std::vector<std::string> forms = DisplayForms(all);
    SRelatedRows rows;
    std::vector<bool> formed(all.units.size(), false);
    const auto addForm = [&](std::uint32_t unit) {
        // A unit can be named in many lists, but it is the primary key of related_form, so a
        // second row would break the insert. Units that neither have nor appear in a relation get
        // no form.
        if (!formed[unit])
            rows.forms.push_back({all.units[unit], forms[unit], all.keywords[unit]});
        formed[unit] = true;
    };
    for (std::uint32_t u = 0; u < related.size(); ++u) {
        if (related[u].empty())
            continue;
        addForm(u);
        for (const SRelated& other : related[u]) {
            addForm(other.unit);
            // Rounded to six digits: the same keywords give the same bytes on every platform.
            rows.words.push_back(
                {all.units[u], all.units[other.unit], std::round(other.score * 1e6) / 1e6});
        }
    }
    return rows;
}

// Expects freshly created, empty tables, since both have primary keys. Each statement is prepared
// once and reset after every row, as SQLite requires before new values are bound.
void StoreRelated(sqlite3* db, const SRelatedRows& rows) {
    CStatement word(db, "INSERT INTO main.related_word(unit, related, score) VALUES(?1, ?2, ?3)");
    CStatement form(db, "INSERT INTO main.related_form(unit, word, keywords) VALUES(?1, ?2, ?3)");
    for (const SRelatedRows::SFormRow& row : rows.forms) {
        form.Bind(1, row.unit).Bind(2, row.word).Bind(3, row.keywords);
        form.Step();
        form.Reset();
    }
    for (const SRelatedRows::SWordRow& row : rows.words) {
        word.Bind(1, row.unit).Bind(2, row.related);
        word.BindReal(3, row.score);
        word.Step();
        word.Reset();
    }
}

} // namespace

// Relies on QueryTokens() giving at least one token, as front() of an empty vector is undefined.
std::string WordUnit(const SWord& word, CVariants& variants) {
    return variants.QueryTokens(word).front();
}

// For "_en_coffe" this appends two quoted strings joined by OR. No parentheses are put around
// them, so a caller adding further terms has to group them itself.
void AppendUnitQuery(std::string& out, const std::string& unit) {
    const std::vector<std::string> tokens = UnitTokens(unit);
    for (std::size_t t = 0; t < tokens.size(); ++t) {
        out += t > 0 ? " OR " : "";
        AppendFtsString(out, tokens[t]);
    }
}

std::vector<std::string> UnitTokens(const std::string& unit) {
    std::vector<std::string> tokens{unit};
    if (unit.size() < 2 || unit[0] != '_')
        return tokens;
    // The search starts after the leading underscore, or after two of them, so that the second is
    // not taken for the end of the mark. In "_en_coffe" it finds index 3, which adds "coffe"; a
    // unit with nothing after the mark keeps its one token.
    const std::size_t mark = unit.find('_', unit[1] == '_' ? 2 : 1);
    if (mark != std::string::npos && mark + 1 < unit.size())
        tokens.push_back(unit.substr(mark + 1));
    return tokens;
}

// One table stands for all three, because ComputeRelatedWords() drops and creates them together.
bool HasRelatedWords(sqlite3* db) {
    CStatement table(db, "SELECT 1 FROM main.sqlite_schema WHERE type = 'table'"
                         " AND name = 'related_basis'");
    return table.Step();
}

// Reads the keywords once to count, then works in memory: pairs become context counts, counts
// become weights, and weights become similarities and rows. The number of keywords passed in only
// scales the progress shown.
SRelatedRows ComputeRelatedRows(const FEachKeyword& eachKeyword, std::int64_t keywords,
                                CVariants& variants, CProgress& progress) {
    SCooccurrences all;
    std::int64_t n = 0;
    eachKeyword([&](const std::string& keyword) {
        AddKeyword(keyword, variants, all);
        if ((n & 0x3FFF) == 0)
            progress.Show("related words", n, keywords * 2);
        ++n;
    });
    std::vector<std::vector<SContext>> vectors = CountContexts(all);
    WeighContexts(vectors);
    return RowsOf(all, Similarities(all, vectors, progress));
}

bool RecomputesRelated(bool rebuilt, bool known, std::int64_t keywords, std::int64_t changed) {
    // Multiplying avoids the rounding of an integer division. For a basis of 1000 keywords, 249
    // changed rows give 996 and keep the data, while 250 give 1000 and compute it anew. A basis of
    // 0 keywords always does.
    return rebuilt || !known || changed * 4 >= keywords;
}

void ComputeRelatedWords(CInventory& inventory, CProgress& progress) {
    sqlite3* db = inventory.Handle();
    // Removes whatever an earlier computation left, so the schema can be created and the inserts
    // meet no old keys.
    inventory.Exec("DROP TABLE IF EXISTS main.related_word; DROP TABLE IF EXISTS main.related_form;"
                   " DROP TABLE IF EXISTS main.related_basis");
    inventory.Exec(kRelatedSchema);
    CStatement total(db, "SELECT count(*) FROM main.keyword");
    total.Step();
    const auto eachKeyword = [&](const std::function<void(const std::string&)>& add) {
        CStatement rows(db, "SELECT keyword FROM main.keyword");
        while (rows.Step())
            add(rows.Text(0));
    };
    StoreRelated(db, ComputeRelatedRows(eachKeyword, total.Int(0), inventory.Variants(), progress));
    // Starts the count of staged rows again from 0, against the number of keywords just used.
    CStatement basis(db, "INSERT INTO main.related_basis(keywords, changed)"
                         " SELECT count(*), 0 FROM main.keyword");
    basis.Step();
}

bool UpdateRelatedWords(CInventory& inventory, bool rebuilt, std::int64_t staged,
                        CProgress& progress) {
    sqlite3* db = inventory.Handle();
    // A rebuilt word index, or missing tables as at a first import, goes straight to the
    // computation below.
    if (!rebuilt && HasRelatedWords(db)) {
        CStatement basis(db, "SELECT keywords, changed FROM main.related_basis");
        const bool known = basis.Step();
        const std::int64_t keywords = known ? basis.Int(0) : 0;
        // Adds this import's rows to those noted before, so that many small imports together still
        // reach the quarter.
        const std::int64_t changed = (known ? basis.Int(1) : 0) + staged;
        if (!RecomputesRelated(false, known, keywords, changed)) {
            CStatement note(db, "UPDATE main.related_basis SET changed = ?1");
            note.Bind(1, changed);
            note.Step();
            return false;
        }
    }
    ComputeRelatedWords(inventory, progress);
    return true;
}

} // namespace tarvelo
