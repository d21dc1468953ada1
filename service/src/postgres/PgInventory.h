#pragma once

// An inventory kept in PostgreSQL (PgSchema.h), read: the same lookups, pages and statistics as
// the SQLite file with the same keywords gives, through one libpq connection (one per server
// thread, as with SQLite).
//
// Each lookup reads in one REPEATABLE READ, READ ONLY transaction, so that it sees one whole
// inventory while an import commits, as SQLite's readers do; candidates come in rank order
// (ORDER BY id after the last id read) in batches, so that a lookup that has its rows stops
// early. A URL naming a replica (or several hosts with target_session_attrs=prefer-standby)
// reads from the replica.
//
// What an SQLite file keeps beside the keywords and reads directly (the further columns and
// sources of the search page, refused keywords) is not kept here: pages show what an SQLite
// inventory without those tables shows. Spelling corrections are measured by the same rules
// (CSpelling) over the same candidates as SQLite's spellfix1 finds, the words of the script
// whose phonetic key begins as the word's, but all of them, where spellfix1 keeps the 100 best
// by its own score: where more than 100 words share that beginning and a more frequent word
// within reach is not among spellfix1's 100, the corrections differ.
//
// When the server cannot be reached, reads throw CInventoryUnreachable, and the next one
// connects again.

#include "service/src/inventory/Inventory.h"
#include "service/src/postgres/PgConnection.h"

#include <memory>
#include <string>

namespace tarvelo {

class CPgInventory : public CInventory {
public:
    // Connects and checks that the database holds an inventory; throws CInventoryError.
    explicit CPgInventory(const std::string& url);

    SStats Stats() override;
    bool HoldsKeywords() override;
    std::unique_ptr<CCandidates> Candidates(const std::string& ftsQuery,
                                            std::int64_t afterId) override;
    bool FindKeyword(const std::string& key, SCandidate& found) override;
    bool InRead() const override;
    void BeginRead() override;
    void CommitRead() override;
    void RollbackRead() noexcept override;
    std::vector<SRelatedWord> RelatedOf(const std::string& unit) override;
    bool RelatedForm(const std::string& unit, std::string& word) override;
    std::vector<SRelatedKeyword> RelationsOf(const std::string& key, std::int64_t minCount,
                                             double memberScore, std::size_t limit) override;
    bool HasSpelling() override;
    std::vector<SMatch> SpellingCandidates(const std::string& word, int script,
                                           std::size_t allowed) override;

    // A statement through the connection (made again when the last one was lost); a failure
    // that lost the connection throws CInventoryUnreachable.
    CPgResult Query(const std::string& sql, const PgParams& params = {});

protected:
    void ReadFormat() override;
    std::pair<std::int64_t, std::int64_t> IdRange() override;
    bool KeywordFrom(std::int64_t id, std::string& keyword) override;
    std::int64_t IdBeforeCount(std::int64_t maxCount) override;
    SRelatedTables RelatedTables() override;

private:
    CPgConnection& Connection();

    std::unique_ptr<CPgConnection> m_connection;
    bool m_bReading = false;
};

// The URL with its password, if it has one, left out: for pages and messages.
std::string PgShownUrl(const std::string& url);

} // namespace tarvelo
