#pragma once

// The one door into an inventory's keyword table: every row an import stores passes Admit(), the
// rows read from the export files, the inventory's own rows that a conversion to the Unicode
// rules re-keys, and those a rebuild stores again. A row that cannot be stored (KeywordProblem:
// a look-alike that folds into "<" or ">", a key grown past 200 bytes, or whatever a file written
// by other means holds) leaves the keyword table but not the file: it is kept as it was, with
// its count and the reason, in the table refused_keyword (made when the first one comes, within
// the import's transaction), and the import's report lists it.

#include <cstdint>
#include <memory>
#include <string>

namespace tarvelo {

class CInventory;
class CStatement;
struct SImportResult;

class CKeywordGate {
public:
    // Refused rows are counted into result (the first few kept for its report); when is the
    // import's time, for the table.
    CKeywordGate(CInventory& inventory, SImportResult& result, std::string when);
    ~CKeywordGate();
    CKeywordGate(const CKeywordGate&) = delete;
    CKeywordGate& operator=(const CKeywordGate&) = delete;

    // True when a row read as text may be stored as key; otherwise it is kept in
    // refused_keyword and reported.
    bool Admit(const std::string& text, const std::string& key, std::int64_t count);

private:
    void Keep(const std::string& text, std::int64_t count, const char* reason);

    CInventory& m_inventory;
    SImportResult& m_result;
    std::string m_strWhen;
    std::unique_ptr<CStatement> m_keep; // prepared when the first refused row comes
};

} // namespace tarvelo
