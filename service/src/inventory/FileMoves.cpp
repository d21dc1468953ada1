#include "service/src/inventory/FileMoves.h"

#include "service/src/export/Reader.h"
#include "service/src/inventory/InventoryFiles.h"
#include "service/src/platform/Platform.h"

#include <filesystem>

namespace tarvelo {

std::string BuildingPath(const std::string& dbPath) {
    return dbPath + ".importing-" + std::to_string(platform::ProcessId());
}

void RemoveSideFiles(const std::string& path) {
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        std::error_code ignored;
        std::filesystem::remove(std::filesystem::u8path(path + suffix), ignored);
    }
}

void RemoveDatabaseFiles(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::u8path(path), ignored);
    RemoveSideFiles(path);
}

void MoveIntoPlace(const std::string& built, const std::string& dbPath) {
    std::int64_t size = 0;
    std::string why;
    // A log and its index left where no inventory is (one moved away without them) belong to
    // no database there: they go first, so the new file never meets them.
    if (!FileSize(dbPath, size) || size == 0)
        RemoveSideFiles(dbPath);
    if (FileSize(dbPath, size) && size == 0) {
        if (!platform::MoveReplacing(built, dbPath, why))
            throw CImportError("cannot move the new inventory to " + dbPath + ": " + why);
        return;
    }
    switch (platform::MoveIfAbsent(built, dbPath, why)) {
    case platform::EMove::Moved:
        return;
    case platform::EMove::TargetExists:
        throw CImportError("another import created " + dbPath +
                           " meanwhile; nothing was imported: import again");
    case platform::EMove::Failed:
        throw CImportError("cannot move the new inventory to " + dbPath + ": " + why);
    }
}

} // namespace tarvelo
