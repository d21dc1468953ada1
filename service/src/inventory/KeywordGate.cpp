/*
 * Tests keyword rows before they are stored and sets the refused ones aside. Admit takes a null
 * from KeywordProblem as consent; any other answer is the reason that Keep writes to the table and
 * adds to the import's result.
 */
#include "service/src/inventory/KeywordGate.h"

#include "service/src/inventory/Import.h"
#include "service/src/inventory/Inventory.h"
#include "service/src/text/KeywordCheck.h"

namespace tarvelo {

CKeywordGate::CKeywordGate(CInventory& inventory, SImportResult& result, std::string when)
    : m_inventory(inventory), m_result(result), m_strWhen(std::move(when)) {}

CKeywordGate::~CKeywordGate() = default;

bool CKeywordGate::Admit(const std::string& text, const std::string& key, std::int64_t count) {
    const char* problem = KeywordProblem(text, key);
    if (problem)
        Keep(text, count, problem);
    return !problem;
}

void CKeywordGate::Keep(const std::string& text, std::int64_t count, const char* reason) {
    if (!m_keep) {
        m_inventory.Exec("CREATE TABLE IF NOT EXISTS main.refused_keyword("
                         "keyword TEXT NOT NULL, count INTEGER NOT NULL, reason TEXT NOT NULL,"
                         " refused_at TEXT NOT NULL)");
        // Prepared only after the table exists, since SQLite cannot compile an INSERT into a
        // missing table, then reused for later refusals.
        m_keep = std::make_unique<CStatement>(
            m_inventory.Handle(), "INSERT INTO main.refused_keyword(keyword, count, reason,"
                                  " refused_at) VALUES(?1, ?2, ?3, ?4)");
    }
    m_keep->Bind(1, text).Bind(2, count).Bind(3, std::string(reason)).Bind(4, m_strWhen);
    m_keep->Step();
    // SQLite takes new bindings only after a reset, so this readies the statement for the next
    // row.
    m_keep->Reset();
    // The list stops at kRefusedShown while the count goes on: five refusals beyond the limit add
    // to the count only.
    if (m_result.refusedStored.size() < SImportResult::kRefusedShown)
        m_result.refusedStored.push_back({text, count, reason, m_strWhen});
    ++m_result.refusedStoredCount;
}

} // namespace tarvelo
