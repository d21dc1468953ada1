// A model test of incremental imports: seeded random sequences of imports into one inventory,
// some taken back again, compared after every step with an inventory built from scratch from
// the same rows, and with a plain model of what the rows mean. Merges keep ids in gaps and
// spread crowded stretches out again; whatever they did, the inventory must rank, count, match
// and render the same as one that never saw an import before. After an import is taken back,
// the one from scratch is built by importing the remaining imports in their order, and their
// lists of imports must agree too; taking the last import back gives the inventory before it.
//
// TARVELO_MODEL_SEED=N replays the one sequence of seed N (a failure prints it);
// TARVELO_MODEL_SEQUENCES=N runs N sequences instead of the default.

#include "TestSupport.h"

#include "service/src/export/Progress.h"
#include "service/src/http/Service.h"
#include "service/src/inventory/Import.h"
#include "service/src/inventory/Imports.h"
#include "service/src/inventory/Inventory.h"
#include "service/src/inventory/RankedIds.h"
#include "service/src/text/SearchSyntax.h"
#include "service/src/text/Text.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>

using namespace tarvelo;
using namespace tarvelo::test;

namespace {

// Sanitized builds run the same sequences, fewer and shorter, to stay within seconds.
#ifdef TARVELO_SLOW_BUILD
constexpr int kSequences = 2;
constexpr int kSteps = 14;
#else
constexpr int kSequences = 6;
constexpr int kSteps = 30;
#endif
constexpr std::uint64_t kFirstSeed = 1700;

// Keyword -> count: what the inventory should hold.
using Model = std::map<std::string, std::int64_t>;

// Keywords and lookup terms are made of these words (every keyword starts with "w", so one
// lookup sees the top of the whole inventory). Plurals, accents and "'" fold in matching.
const char* const kWords[] = {"red", "blue",  "shoe", "shoes", "boot", "café", "cafe",
                              "run", "trail", "kid",  "men's", "c++",  "x",    "berries"};

// The stretch a crowd fills: keywords of one count between "w crowd a" and "w crowd z".
constexpr std::int64_t kCrowdCount = 7;
const std::string kCrowdLow = "w crowd a", kCrowdHigh = "w crowd z";

std::int64_t EnvNumber(const char* name, std::int64_t fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::atoll(value) : fallback;
}

std::vector<SRanked> Ranked(const Model& model) {
    std::vector<SRanked> rows;
    for (const auto& [keyword, count] : model)
        rows.push_back({0, keyword, count});
    std::sort(rows.begin(), rows.end(), RanksBefore);
    return rows;
}

// The stores an import makes: rows into the inventory at path, as `import` does; its id.
std::int64_t Store(const std::string& path, const Model& batch) {
    std::vector<SImportRow> rows;
    for (const auto& [keyword, count] : batch)
        rows.push_back({keyword, count, 0, nullptr, 0});
    CInventory inventory(path, CInventory::EMode::ReadWrite);
    SImportOptions options;
    SImportResult result;
    result.files.resize(1);
    CProgress progress(nullptr);
    StoreRows(inventory, rows, options, result, progress);
    return result.importId;
}

// What the list of imports says, newest first, but their ids and times: each import's files
// and how many keywords have their count from it.
std::vector<std::pair<std::size_t, std::int64_t>> ImportList(const std::string& path) {
    CInventory inventory(path, CInventory::EMode::ReadOnly);
    std::vector<std::pair<std::size_t, std::int64_t>> list;
    for (const SImportRecord& record : ListImports(inventory))
        list.emplace_back(record.files.size(), record.keywords);
    return list;
}

// Format 1: ids 1, 2, 3, ... in rank order and no rank index, as inventories were made before.
void MakeFormatOne(const std::string& path) {
    CInventory inventory(path, CInventory::EMode::ReadWrite);
    inventory.Exec("DROP INDEX keyword_rank; UPDATE keyword SET id = -id;"
                   "UPDATE keyword SET id = 1 + (SELECT count(*) FROM keyword AS o"
                   " WHERE o.count > keyword.count"
                   " OR (o.count = keyword.count AND o.keyword < keyword.keyword));"
                   "INSERT INTO keyword_fts(keyword_fts) VALUES('delete-all');"
                   "PRAGMA user_version=1");
    CStatement rows(inventory.Handle(), "SELECT id, keyword FROM keyword");
    CStatement index(inventory.Handle(), "INSERT INTO keyword_fts(rowid, words) VALUES(?1, ?2)");
    while (rows.Step()) {
        std::string words;
        for (const std::string& word : MatchWords(rows.Text(1), ETextRules::Legacy))
            words += (words.empty() ? "" : " ") + word;
        index.Bind(1, rows.Int(0)).Bind(2, words);
        index.Step();
        index.Reset();
    }
}

struct SLookupRow {
    std::string keyword;
    std::int64_t count;
    bool operator==(const SLookupRow& other) const {
        return keyword == other.keyword && count == other.count;
    }
};

std::ostream& operator<<(std::ostream& out, const SLookupRow& row) {
    return out << row.keyword << "=" << row.count;
}

std::vector<SLookupRow> RowsOf(const std::vector<SRanked>& ranked) {
    std::vector<SLookupRow> rows;
    for (const SRanked& row : ranked)
        rows.push_back({row.keyword, row.count});
    return rows;
}

// The keywords in id order, checking that the full-text index holds each under its id and
// nothing else.
std::vector<SLookupRow> InventoryRows(CInventory& inventory) {
    std::vector<SLookupRow> rows;
    CStatement all(inventory.Handle(), "SELECT id, keyword, count FROM keyword ORDER BY id");
    CStatement own(inventory.Handle(), "SELECT count(*) FROM keyword_fts(?1) WHERE rowid = ?2");
    while (all.Step()) {
        rows.push_back({all.Text(1), all.Int(2)});
        own.Bind(1, FtsQuery(all.Text(1), inventory.Rules())).Bind(2, all.Int(0));
        own.Step();
        EXPECT_EQ(own.Int(0), 1) << "\"" << all.Text(1) << "\" is not indexed under its id";
        own.Reset();
    }
    CStatement indexed(inventory.Handle(), "SELECT count(*) FROM keyword_fts('\"w\"')");
    indexed.Step();
    EXPECT_EQ(indexed.Int(0), static_cast<std::int64_t>(rows.size()))
        << "the index holds rows the inventory does not";
    return rows;
}

// What a lookup of term should find in the model: its own keyword, then every other keyword
// that has all of its words (or their close variants), best first.
SLookup ModelLookup(const Model& model, const std::string& term) {
    SLookup lookup;
    const std::string key = KeywordKey(term);
    const auto own = model.find(key);
    lookup.seedFound = own != model.end();
    lookup.seed = {key, lookup.seedFound ? own->second : 0};
    // One for every lookup: it remembers the stems of the words it has seen.
    static CVariants english;
    const SSearchQuery wanted = ParseSearch(term, ETextRules::Variants, &english);
    std::vector<SRanked> matches;
    for (const auto& [keyword, count] : model)
        if (keyword != key &&
            Matches(wanted, KeywordWords(keyword, ETextRules::Variants, &english)))
            matches.push_back({0, keyword, count});
    std::sort(matches.begin(), matches.end(), RanksBefore);
    if (matches.size() > kMaxRows)
        matches.resize(kMaxRows);
    for (const SRanked& match : matches)
        lookup.rows.push_back({match.keyword, match.count});
    return lookup;
}

std::vector<SLookupRow> RowsOf(const SLookup& lookup) {
    std::vector<SLookupRow> rows;
    if (lookup.seedFound)
        rows.push_back({"seed " + lookup.seed.keyword, lookup.seed.count});
    for (const SMatch& match : lookup.rows)
        rows.push_back({match.keyword, match.count});
    return rows;
}

class CSequence {
public:
    CSequence(const CScratch& scratch, std::uint64_t seed)
        : m_scratch(scratch), m_random(seed), m_strDb(scratch.Path("incremental.db")) {}

    // Runs the sequence; stops at the first import whose inventory differs.
    void Run(int steps) {
        Model first = NewKeywords(Between(150, 300));
        first[kCrowdLow] = first[kCrowdHigh] = kCrowdCount;
        Import(first);
        if (!Check("the first import"))
            return;
        if (Between(0, 2) == 0) {
            MakeFormatOne(m_strDb);
            if (!Check("the conversion to format 1"))
                return;
        }
        for (int step = 1; step <= steps; ++step) {
            const char* kind = nullptr;
            Import(NextBatch(kind));
            if (!Check(std::string("import ") + std::to_string(step) + " (" + kind + ")"))
                return;
            if (m_batches.size() > 2 && Between(0, 4) == 0 && !ForgetOne(step))
                return;
        }
    }

    int Exhausted() const { return m_nExhausted; }
    int Imports() const { return m_nImports; }
    int Forgotten() const { return m_nForgotten; }

private:
    int Between(int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(m_random);
    }

    // Any keyword but the crowd's two ends, which stay where they are for the crowd to fill.
    const std::string& AnyKeyword() {
        for (;;) {
            auto it = m_model.begin();
            std::advance(it, Between(0, static_cast<int>(m_model.size()) - 1));
            if (it->first != kCrowdLow && it->first != kCrowdHigh)
                return it->first;
        }
    }

    // Counts bunch up, so that ties are common.
    std::int64_t AnyCount() { return Between(0, 3) == 0 ? Between(0, 100000) : Between(0, 40); }

    Model NewKeywords(int n) {
        Model batch;
        while (static_cast<int>(batch.size()) < n) {
            std::string keyword = "w";
            for (int words = Between(1, 3); words > 0; --words)
                keyword +=
                    std::string(" ") + kWords[Between(0, static_cast<int>(std::size(kWords)) - 1)];
            keyword += " " + std::to_string(m_nNext++);
            batch[keyword] = AnyCount();
        }
        return batch;
    }

    // n rows: new keywords, and known ones with their count up, down, tied with another's,
    // or unchanged.
    Model Mixed(int n) {
        Model batch;
        while (static_cast<int>(batch.size()) < n) {
            const std::string keyword = AnyKeyword();
            const std::int64_t count = m_model[keyword];
            switch (Between(0, 4)) {
            case 0:
                batch.merge(NewKeywords(1));
                break;
            case 1:
                batch[keyword] = count + Between(1, 50);
                break;
            case 2:
                batch[keyword] = std::max<std::int64_t>(0, count - Between(1, 50));
                break;
            case 3:
                batch[keyword] = m_model[AnyKeyword()];
                break;
            default:
                batch[keyword] = count;
            }
        }
        return batch;
    }

    // n keywords into the gap between the crowd's last one and its upper end, with their count:
    // the gap shrinks each time until the rows around it must be spread out again.
    Model Crowd(int n) {
        Model batch;
        char name[32];
        for (int i = 0; i < n; ++i) {
            std::snprintf(name, sizeof name, "w crowd m%04d%02d", m_nCrowd, i);
            batch[name] = kCrowdCount;
        }
        ++m_nCrowd;
        // Whether the gap runs out now (unless a later import moved the crowd's last one).
        const std::string& last = m_strLastCrowd.empty() ? kCrowdLow : m_strLastCrowd;
        const std::int64_t low = IdOf(last), high = IdOf(kCrowdHigh);
        if (m_model[last] == kCrowdCount && low < high && Gap(low, high, batch.size()) < 1) {
            ++m_nExhausted;
            m_bCrowding = false;
        }
        m_strLastCrowd = batch.rbegin()->first;
        return batch;
    }

    Model NextBatch(const char*& kind) {
        // An import of a quarter of the inventory or more rebuilds it; one row less merges.
        const int quarter = static_cast<int>((m_model.size() + 3) / 4);
        const int maxMerge = static_cast<int>((m_model.size() - 1) / 4);
        if (m_bCrowding) {
            kind = "crowding one gap until it runs out";
            return Crowd(std::min(maxMerge, Between(16, 48)));
        }
        switch (Between(0, 9)) {
        case 0:
        case 1:
            kind = "the previous rows again";
            return m_last;
        case 2:
            kind = "just under the rebuild threshold";
            return Mixed(quarter - 1);
        case 3:
            kind = "at the rebuild threshold";
            return Mixed(quarter);
        case 4:
            kind = "crowding one gap";
            m_bCrowding = Between(0, 1) == 0;
            return Crowd(std::min(maxMerge, Between(8, 40)));
        default:
            kind = "a few changes";
            return Mixed(Between(1, 12));
        }
    }

    void Import(const Model& batch) {
        if (!m_batches.empty())
            m_beforeLast = Snapshot(m_strDb);
        m_batches.emplace_back(Store(m_strDb, batch), batch);
        for (const auto& [keyword, count] : batch) {
            m_model[keyword] = count;
        }
        m_last = batch;
        ++m_nImports;
    }

    // What the inventory at path holds: its ranking and its list of imports.
    struct SSnapshot {
        std::vector<SLookupRow> ranking;
        std::vector<std::pair<std::size_t, std::int64_t>> imports;
    };
    static SSnapshot Snapshot(const std::string& path) {
        CInventory inventory(path, CInventory::EMode::ReadOnly);
        return {InventoryRows(inventory), ImportList(path)};
    }

    // Takes back the last import, or one between the first and the last (the first holds the
    // crowd's ends); the model is the remaining imports' rows in their order.
    bool ForgetOne(int step) {
        const bool last = Between(0, 1) == 0;
        const std::size_t at =
            last ? m_batches.size() - 1
                 : static_cast<std::size_t>(Between(1, static_cast<int>(m_batches.size()) - 2));
        CProgress progress(nullptr);
        ForgetImport(m_strDb, m_batches[at].first, progress);
        m_batches.erase(m_batches.begin() + static_cast<std::ptrdiff_t>(at));
        m_model.clear();
        for (const auto& batch : m_batches)
            for (const auto& [keyword, count] : batch.second)
                m_model[keyword] = count;
        // The crowd's last keyword may be gone: a crowd starts anew.
        m_strLastCrowd.clear();
        m_bCrowding = false;
        ++m_nForgotten;
        const std::string after = std::string("forgetting ") + (last ? "the last" : "a middle") +
                                  " import after step " + std::to_string(step);
        if (last) {
            SCOPED_TRACE(after);
            const SSnapshot now = Snapshot(m_strDb);
            EXPECT_EQ(now.ranking, m_beforeLast.ranking) << "not the inventory before it";
            EXPECT_EQ(now.imports, m_beforeLast.imports) << "not the imports before it";
        }
        return Check(after, true);
    }

    std::int64_t IdOf(const std::string& keyword) {
        CInventory inventory(m_strDb, CInventory::EMode::ReadOnly);
        CStatement id(inventory.Handle(), "SELECT id FROM keyword WHERE keyword = ?1");
        id.Bind(1, keyword);
        return id.Step() ? id.Int(0) : 0;
    }

    // The inventory against one built from scratch from the model's rows (or, inOrder, from the
    // remaining imports in their order), and against the model.
    bool Check(const std::string& after, bool inOrder = false) {
        SCOPED_TRACE("after " + after);
        const std::string fresh = m_scratch.Path("fresh-" + std::to_string(m_nImports) + ".db");
        if (inOrder) {
            for (const auto& batch : m_batches)
                Store(fresh, batch.second);
            EXPECT_EQ(ImportList(m_strDb), ImportList(fresh)) << "the lists of imports differ";
        } else {
            Store(fresh, m_model);
        }
        EXPECT_EQ(SourcesBroken(m_strDb), "");
        {
            CInventory incremental(m_strDb, CInventory::EMode::ReadOnly);
            CInventory rebuilt(fresh, CInventory::EMode::ReadOnly);
            const std::vector<SLookupRow> ranking = InventoryRows(incremental);
            EXPECT_EQ(ranking, InventoryRows(rebuilt));
            EXPECT_EQ(ranking, RowsOf(Ranked(m_model))) << "the ranking is not the model's";

            const SStats a = incremental.Stats(), b = rebuilt.Stats();
            EXPECT_EQ(a.keywords, b.keywords);
            EXPECT_EQ(a.zeroCounts, b.zeroCounts);
            EXPECT_EQ(a.totalCount, b.totalCount);
            EXPECT_EQ(a.highestKeyword, b.highestKeyword);

            CSuggestService service(m_strDb, CCodePage("UTF-8"));
            for (const std::string& term : Terms()) {
                SCOPED_TRACE("term \"" + term + "\"");
                const std::vector<SLookupRow> found = RowsOf(incremental.Lookup(term, kMaxRows));
                EXPECT_EQ(found, RowsOf(rebuilt.Lookup(term, kMaxRows)));
                EXPECT_EQ(found, RowsOf(ModelLookup(m_model, term)))
                    << "the matches are not the model's";
                SSuggestion a = service.Suggest(incremental, term, term);
                SSuggestion b = service.Suggest(rebuilt, term, term);
                EXPECT_EQ(service.RenderPage(a), service.RenderPage(b)) << "the pages differ";
            }
        }
        RemoveDatabaseFilesOf(fresh);
        return !::testing::Test::HasFailure();
    }

    // Every word alone, pairs, a crowd's keyword and a few keywords the inventory has.
    std::vector<std::string> Terms() {
        std::vector<std::string> terms = {"w",    "w crowd", "crowd m0001", "shoes red",   "Café",
                                          "mens", "c++ x",   "berry",       "nothing here"};
        for (const char* word : kWords)
            terms.push_back(word);
        for (int i = 0; i < 4; ++i)
            terms.push_back(AnyKeyword());
        return terms;
    }

    static void RemoveDatabaseFilesOf(const std::string& path) {
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            std::remove((path + suffix).c_str());
    }

    const CScratch& m_scratch;
    std::mt19937_64 m_random;
    std::string m_strDb;
    Model m_model, m_last;
    std::vector<std::pair<std::int64_t, Model>> m_batches; // each import's id and rows
    SSnapshot m_beforeLast;
    std::string m_strLastCrowd;
    bool m_bCrowding = false; // crowding one gap import after import until it runs out
    int m_nNext = 0, m_nCrowd = 0, m_nExhausted = 0, m_nImports = 0, m_nForgotten = 0;
};

} // namespace

TEST(ImportModel, IncrementalImportsMatchAnInventoryBuiltFromScratch) {
    const std::int64_t replay = EnvNumber("TARVELO_MODEL_SEED", -1);
    const std::int64_t sequences =
        replay >= 0 ? 1 : EnvNumber("TARVELO_MODEL_SEQUENCES", kSequences);
    int exhausted = 0, imports = 0, forgotten = 0;
    for (std::int64_t n = 0; n < sequences && !HasFailure(); ++n) {
        const std::uint64_t seed = replay >= 0 ? replay : kFirstSeed + n;
        SCOPED_TRACE("seed " + std::to_string(seed) + " (replay: TARVELO_MODEL_SEED=" +
                     std::to_string(seed) + " service_ImportModelTest)");
        CScratch scratch;
        CSequence sequence(scratch, seed);
        sequence.Run(kSteps);
        exhausted += sequence.Exhausted();
        imports += sequence.Imports();
        forgotten += sequence.Forgotten();
    }
    std::printf("model: %lld sequences, %d imports, %d taken back, %d crowded gaps ran out\n",
                static_cast<long long>(sequences), imports, forgotten, exhausted);
#ifndef TARVELO_SLOW_BUILD
    // The sequences are meant to reach the re-spreading of a crowded gap.
    if (replay < 0) {
        EXPECT_GT(exhausted, 0) << "no crowd filled its gap: the sequences no longer test that";
        EXPECT_GT(forgotten, 0) << "no import was taken back";
    }
#endif
}
