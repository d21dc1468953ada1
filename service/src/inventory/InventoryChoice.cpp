#include "service/src/inventory/InventoryChoice.h"

#include "service/src/inventory/Inventory.h"
#include "service/src/platform/Platform.h"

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

} // namespace tarvelo
