/*
 * Picks between the named database and the sample, then lets a running server leave the sample for
 * the user's inventory, once. ChooseInventory fills path and movesTo; CServedInventory never
 * alters that pair and flips only an atomic flag, so the references it returns stay valid as long
 * as it lives. Callers call FollowTheUsersInventory repeatedly, and its look into the file runs
 * under a lock nobody waits for.
 */
#include "service/src/inventory/InventoryChoice.h"

#include "service/src/inventory/Inventory.h"
#include "service/src/platform/Platform.h"
#include "service/src/platform/ServiceLog.h"

namespace tarvelo {

bool IsProgramSample(const std::string& path) {
    const std::string sample = platform::SampleInventory();
    SFileIdentity file, program;
    return !sample.empty() && FileIdentityOf(path, file) && FileIdentityOf(sample, program) &&
           file == program;
}

bool HoldsKeywords(const std::string& path) {
    try {
        CInventory inventory(path, CInventory::EMode::ReadOnly);
        return inventory.HoldsKeywords();
    } catch (const CInventoryError&) {
        // An inventory that cannot be opened counts as one without keywords, so the sample stays
        // in use.
        return false;
    }
}

SChosenInventory ChooseInventory(const std::string& dbPath, bool given) {
    const std::string sample = platform::SampleInventory();
    SFileIdentity file;
    if (given || sample.empty() || !FileIdentityOf(sample, file) || HoldsKeywords(dbPath))
        return {dbPath, std::string()};
    return {sample, dbPath};
}

CServedInventory::CServedInventory(SChosenInventory chosen) : m_chosen(std::move(chosen)) {}

const std::string& CServedInventory::Path() const {
    return m_bMoved.load(std::memory_order_acquire) ? m_chosen.movesTo : m_chosen.path;
}

const std::string& CServedInventory::FollowTheUsersInventory() {
    if (m_chosen.movesTo.empty() || m_bMoved.load(std::memory_order_acquire))
        return Path();
    SFileIdentity now;
    if (!FileIdentityOf(m_chosen.movesTo, now))
        return Path();
    std::unique_lock<std::mutex> lock(m_lookLock, std::try_to_lock);
    const auto clock = std::chrono::steady_clock::now();
    // m_bMoved is read again because another thread may have switched since the first check. A
    // file looked at at 10.0 s is left alone until 11.0 s, but one with a new identity is opened
    // at once.
    if (!lock || m_bMoved || (now == m_lookedAt && clock < m_nextLook))
        return Path();
    // Set before the file is opened, so a file that replaces it meanwhile still counts as new.
    m_lookedAt = now;
    m_nextLook = clock + std::chrono::seconds(1);
    if (!HoldsKeywords(m_chosen.movesTo))
        return Path();
    LogEvent("switched: " + m_chosen.movesTo + " holds keywords now: serving it instead of the "
             "sample " + m_chosen.path);
    m_bMoved.store(true, std::memory_order_release);
    return Path();
}

} // namespace tarvelo
