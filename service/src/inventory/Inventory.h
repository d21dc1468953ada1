#pragma once

// The keyword inventory: an SQLite database file.
//
//   keyword(id INTEGER PRIMARY KEY, keyword TEXT UNIQUE, count INTEGER), index keyword_rank
//       on (count DESC, keyword). Ids follow the rank: a smaller id means a higher count, ties
//       by keyword (byte order). They are spread out with gaps, so an import gives a new or
//       changed keyword an id between its neighbours and leaves every other row as it is.
//   keyword_fts(words): contentless FTS5 index, rowid = keyword.id, the keyword's words as
//       typed and their stems (Variants.h), with an index of their first two to five characters
//       for beginnings ("ka*"). Because ids follow the rank, the index yields
//       matches best first, and a lookup stops after the rows it needs instead of sorting
//       every match.
//   inventory_words(languages, signature): the languages its Latin-script words are stemmed
//       in, and what else the variant tokens were made by (CVariants::Signature).
//   spelling: the words of the keywords for correcting misspelt terms, a spellfix1 table
//       (Spelling.h); an inventory without it gets it from its next import.
//   import_log: one row per imported file (what, when, how many, the note given).
//   inventory_file: a view holding the file's random identity, on the file's first page.
//
// The journal is a write-ahead log (NAME-wal, with its index NAME-shm): readers go on while an
// import writes, and each sees one whole inventory. The file is opened by a private name of its
// own (PrivateName.h), so its log is never read with another file; a log left at the path by
// an earlier version is dealt with before the file is opened (WriteAheadLog.h). The log is
// emptied after each import and when a server stops.
//
// Every statement binds its values; the term's words are quoted (FtsQuery) before they reach
// the full-text query syntax.

#include "service/src/inventory/Candidates.h"
#include "service/src/inventory/InventoryFiles.h"
#include "service/src/inventory/Related.h"
#include "service/src/inventory/Statement.h"
#include "service/src/text/Text.h"
#include "service/src/text/Variants.h"

#include <cstdint>
#include <functional>
#include <map>
#include <limits>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace tarvelo {

// Copies the inventory's log into it and empties it, through a writer's connection of its own,
// then tidies the folder's private names (PrivateName.h); the log and its index go when
// nothing else has the inventory open. For a server that stops, whose connections only read.
void EmptyLog(const std::string& path);

struct SMatch {
    std::string keyword;
    std::int64_t count = 0;
};

struct SLookup {
    bool seedFound = false;
    SMatch seed;                // the term's own keyword (count 0 when not found)
    std::vector<SMatch> rows;   // best first, the seed left out
    std::size_t scanned = 0;    // matches read from the index
    std::size_t refused = 0;    // matches accept() refused
    std::size_t turnedDown = 0; // candidates the term's phrases turned down (SearchSyntax.h)
    bool cutShort = false;      // stopped after kMaxRefused refused and turned down
    bool hasOperators = false;  // the term uses search operators (SearchSyntax.h)
    // The term as the inventory's words spell it, when the term found nothing and these rows are
    // that term's (its own keyword among them, by rank): the seed stays the term as typed.
    // Empty when none.
    std::string corrected;
};

// A lookup reads at most this many matches that accept() refuses or the term's phrases turn
// down beyond the rows it returns, so that its work stays bounded whatever the inventory holds.
constexpr std::size_t kMaxRefused = 400;

// A lookup of a term with a beginning ("coff*") first looks for its rows among the candidates
// of the rest of the term, and passes over at most this many before it asks the index for the
// beginning itself.
constexpr std::size_t kMaxPrefixScan = 10000;
// A beginning is common, and looked for so, when at least kCommonPrefixHits of kPrefixSamples
// keywords spread over the rank have it: about 3 % of the inventory, where the two ways cost
// about the same in an inventory of 1,000,000 keywords.
constexpr std::size_t kPrefixSamples = 64;
constexpr std::size_t kCommonPrefixHits = 2;

// What a walk over every match (WalkMatches) found.
struct SMatchWalk {
    std::size_t rows = 0;  // matches visited
    bool more = false;     // it stopped at maxRows, and more matches follow
    bool cutShort = false; // it stopped after kMaxWalkTurnedDown candidates turned down
};

// A walk reads at most this many candidates that the term's phrases turn down, or that are no
// questions in a walk over questions.
constexpr std::size_t kMaxWalkTurnedDown = 100000;

// Which matches a walk visits: those with a count from minCount to maxCount, and with
// questionsOnly only the questions among them (Questions.h).
struct SWalkFilter {
    std::int64_t minCount = 0;
    std::int64_t maxCount = std::numeric_limits<std::int64_t>::max();
    bool questionsOnly = false;
};

struct SImportLogEntry {
    std::string file, format, importedAt, note;
    std::int64_t rows = 0, refused = 0, skipped = 0;
};

// A row the inventory could not store (CKeywordGate): as it was read, its count, and why.
struct SRefusedKeyword {
    std::string keyword;
    std::int64_t count = 0;
    std::string reason;
    std::string refusedAt; // when, as the import log writes it
};

struct SStats {
    std::string path;
    std::int64_t fileBytes = 0;
    std::int64_t keywords = 0, zeroCounts = 0, totalCount = 0, highestCount = 0;
    std::string highestKeyword;
    std::vector<SImportLogEntry> imports;
    std::vector<SRefusedKeyword> refused; // kept aside in refused_keyword, oldest first
    std::string languages;                // "en de": of its Latin-script words (format 4)
    std::string wordSignature;            // CVariants::Signature() of its index
};

// The word index of format 4 and the table of what its tokens were made by (Inventory.h).
extern const char kWordIndexSchema[];

// "en de" as a list.
std::vector<std::string> LanguageList(const std::string& languages);

struct SCandidates;  // a lookup's state (Inventory.cpp)
class CSpelling;     // Spelling.h
struct SSearchQuery; // text/SearchSyntax.h

// An inventory: an SQLite file, or (Linux) a PostgreSQL database (postgres/PgInventory.h),
// whose class derives from this one and reads the same things its own way. What a lookup
// does with what it reads is the same for both: only the reading is virtual.
class CInventory {
public:
    // Fixed: read only, and the file never changes while it is open (the program's sample):
    // SQLite then reads it as it stands, with no lock and no -wal or -shm beside it, so a
    // read-only folder serves it too. ReadOnly opens the sample that way by itself.
    enum class EMode { ReadOnly, ReadWrite, Fixed };

    // inventory.db in the platform's data directory: $XDG_DATA_HOME/tarvelo/inventory.db (or
    // ~/.local/share/tarvelo/inventory.db), or %LOCALAPPDATA%\Tarvelo\inventory.db.
    static std::string DefaultPath();

    // ReadOnly needs an existing inventory; ReadWrite creates one (and its directory) when
    // the file does not exist. Throws CInventoryError with a clear message when the file is
    // missing, not a database, or not a Tarvelo inventory.
    CInventory(const std::string& path, EMode mode);
    virtual ~CInventory();
    CInventory(const CInventory&) = delete;
    CInventory& operator=(const CInventory&) = delete;

    const std::string& Path() const { return m_strPath; }
    // The file this connection reads (as it was when opened).
    const SFileIdentity& Identity() const { return m_identity; }
    // The format as last read: when opened, and again at the start of every lookup, so that
    // an inventory converted in place is read by its new rules from then on.
    int SchemaVersion() const { return m_nVersion; }
    // The text rules its keys and index words were made by.
    ETextRules Rules() const;
    // How its words find their close variants (format 4): by the languages read with the
    // format, or those UseLanguages() gave ("en de").
    CVariants& Variants();
    void UseLanguages(const std::string& languages);
    // What inventory_words holds: its languages and its index's CVariants::Signature(); empty
    // before format 4.
    std::string StoredLanguages();
    std::string StoredWordSignature();
    sqlite3* Handle() const { return m_db; }
    void Exec(const char* sql);
    // Before an import's transaction: gives the file its identity when it has none, in a
    // transaction of its own whose log is emptied at once (WriteAheadLog.h).
    void GiveIdentity();
    // Within an import's transaction: puts the first page, which holds the identity at the usual
    // page sizes, into the transaction, so that its log names the file it was written for.
    void MarkFirstPage();
    // After an import committed: the log copied into the inventory and truncated, waiting for
    // readers that are in the middle of a lookup (new ones go on meanwhile).
    void EmptyLog();
    // Every change of the inventory's contents: write() in one transaction whose log names this
    // file (GiveIdentity, MarkFirstPage), committed when it returns and rolled back when it
    // throws; once committed, the log is emptied (EmptyLog), so that it need not outlive the
    // change and an empty one can meet any file later moved to this path.
    void Write(const std::function<void()>& write);

    // The term's own keyword and up to maxRows other keywords matching the term (its words,
    // or its search syntax: SearchSyntax.h), best first. accept() sees each candidate in rank
    // order and may refuse it (a keyword the code page cannot write); refused ones, and those
    // the term's phrases turn down, do not count towards maxRows, and after kMaxRefused of them
    // the lookup stops (cutShort).
    SLookup Lookup(const std::string& termUtf8, std::size_t maxRows,
                   const std::function<bool(const SMatch&)>& accept = {});

    // Every keyword that matches the term (its own keyword too) and the filter, best first, up
    // to maxRows of them, each handed to visit().
    SMatchWalk WalkMatches(const std::string& termUtf8, const SWalkFilter& filter,
                           std::size_t maxRows, const std::function<void(const SMatch&)>& visit);

    // The term as the inventory's words spell it (CSpelling::Correct): empty unless one of its
    // words finds nothing and every such word has a near one, or when it has search operators.
    std::string CorrectedTerm(const std::string& termUtf8);

    // Up to kMaxRelatedWords words related to the term's words (Related.h), best first, none
    // of them a close variant of a term word; of a term of several words, by the mean of each
    // word's score. Empty without relatedness data. Within a read transaction of the caller's,
    // or in one of its own.
    std::vector<SRelatedWord> RelatedWords(const std::string& termUtf8);
    // Keywords holding no word of the term nor a close variant of one, that hold related words
    // or are loaded relations of the term's keyword, with a count of at least minCount, up to
    // maxRows of them. A keyword's relatedness is the score of its best related word (of those
    // it holds as typed, when it holds any so), or of its relation when higher; they rank by
    // relatedness x count, then relatedness, count and keyword. The candidates are the
    // keywords of the kMaxQueriedRelatedWords best related words, at most
    // kMaxRelatedCandidates of them read in rank order, and the reading stops once no further
    // one can rank among the rows.
    std::vector<SRelatedKeyword> RelatedKeywords(const std::string& termUtf8, std::size_t maxRows,
                                                 std::int64_t minCount = 0);

    // The benchmark baseline: all matches, then ORDER BY count DESC, keyword LIMIT maxRows.
    std::vector<SMatch> LookupBySorting(const std::string& termUtf8, std::size_t maxRows);

    virtual SStats Stats();
    virtual bool HoldsKeywords();

    // What the lookups read, each kind of inventory its own way.
    //
    // Candidates of a full-text query as FtsMatch() writes them (every keyword for an empty
    // one) with an id above afterId, in rank order. Within a read transaction.
    virtual std::unique_ptr<CCandidates> Candidates(const std::string& ftsQuery,
                                                    std::int64_t afterId);
    // The keyword whose key is key; false when there is none.
    virtual bool FindKeyword(const std::string& key, SCandidate& found);
    // A read transaction: every lookup's reads see one whole inventory.
    virtual bool InRead() const;
    virtual void BeginRead();
    virtual void CommitRead();
    virtual void RollbackRead() noexcept;
    // The words related to a unit (related_word with its related_form), in any order.
    virtual std::vector<SRelatedWord> RelatedOf(const std::string& unit);
    // A unit's display form; false when the inventory knows no such unit.
    virtual bool RelatedForm(const std::string& unit, std::string& word);
    // The loaded relations of a keyword (key): the members of its groups and of the groups
    // linked to them, with the score of the nearest, a count of at least minCount, best first,
    // at most limit of them.
    virtual std::vector<SRelatedKeyword> RelationsOf(const std::string& key, std::int64_t minCount,
                                                     double memberScore, std::size_t limit);
    // Whether it has a spelling table, and the words of a script whose length in characters is
    // within allowed of length, with how many keywords hold each: the candidates that a
    // correction measures (CSpelling).
    virtual bool HasSpelling();
    virtual std::vector<SMatch> SpellingCandidates(const std::string& word, int script,
                                                   std::size_t allowed);

protected:
    // For an inventory kept elsewhere: opens no file.
    explicit CInventory(std::string path);
    // The format and the languages, read again before every lookup.
    virtual void ReadFormat();
    // The smallest and the largest id, and the first keyword from an id on (false when none).
    virtual std::pair<std::int64_t, std::int64_t> IdRange();
    virtual bool KeywordFrom(std::int64_t id, std::string& keyword);
    // The id just before the first keyword with a count of at most maxCount.
    virtual std::int64_t IdBeforeCount(std::int64_t maxCount);
    struct SRelatedTables {
        bool words = false, relations = false;
    };
    virtual SRelatedTables RelatedTables();

    std::string m_strPath;
    int m_nVersion = 0;
    std::string m_strLanguages; // as last read (UseLanguages)

private:
    void Open(EMode mode, bool exists, std::int64_t size);
    void OpenFixed(bool exists, std::int64_t size);
    void CheckSchema();
    [[noreturn]] void ThrowUnusable(const CInventoryError& error) const;

    std::string m_strOpenName; // what SQLite opened: the private name, or the path
    SFileIdentity m_identity;
    std::unique_ptr<CVariants> m_variants;
    sqlite3* m_db = nullptr;
    // Prepared candidate statements not in use: a lookup's cursor takes one and gives it back.
    std::vector<std::unique_ptr<CStatement>> m_freeMatchQueries, m_freeRankQueries;
    // The term's search syntax by the inventory's rules, with the words related to its ~words.
    SSearchQuery ParsedTerm(const std::string& termUtf8);
    bool CommonBeginning(const SSearchQuery& search);
    bool ReadPrefixCandidates(SCandidates& state, SLookup& result);
    // For a lookup that found nothing: the corrected term's, or typed as it is.
    SLookup LookupCorrected(SLookup typed, const std::string& termUtf8, std::size_t maxRows,
                            const std::function<bool(const SMatch&)>& accept);
    std::unique_ptr<CSpelling> m_spelling;
    std::vector<SRelatedWord> ReadRelatedWords(const std::vector<SWord>& words);
    // Adds the words related to a unit, their scores times weight; how many there were.
    std::size_t AddRelatedOf(const std::string& unit, double weight,
                             std::map<std::string, SRelatedWord>& summed);
    // The two words a compound is made of that the inventory relates ("кофе", "машина" of
    // "кофемашина"), as units with their forms; empty when it is none.
    std::vector<SRelatedWord> CompoundParts(const SWord& word);
    void ReadRelatedCandidates(const std::vector<SRelatedWord>& related,
                               const std::vector<std::string>& termTokens, std::int64_t minCount,
                               std::size_t maxRows, std::vector<SRelatedKeyword>& rows);
    void ReadRelations(const std::string& termUtf8, const std::vector<std::string>& termTokens,
                       std::int64_t minCount, std::vector<SRelatedKeyword>& rows);
    std::unique_ptr<CStatement> m_relatedTables, m_relatedWordQuery, m_relatedFormQuery,
        m_relationQuery, m_spellingTable, m_spellingCandidates;
    bool m_bCorrecting = false; // within LookupCorrected, whose lookups correct nothing

    std::unique_ptr<CStatement> m_seedQuery, m_idRange, m_sampleQuery, m_formatQuery,
        m_languageQuery, m_countStart;
};

// Application id in the database header: "Trvs".
constexpr int kApplicationId = 0x54727673;
// Format 2 added keyword_rank and spread-out ids; format 3 made keys and index words by the
// Unicode rules (Text.h) and gave the file its identity; format 4 cut words as Unicode does,
// with their close variants and an index for beginnings (Variants.h), and kept symbols apart
// in keys. Formats 1 (ids 1, 2, 3, ...) to 3 are read as well, with the rules they were made
// by, and converted by the next import.
constexpr int kSchemaVersion = 4;
constexpr int kUnicodeVersion = 3;
constexpr int kVariantsVersion = 4;

} // namespace tarvelo
