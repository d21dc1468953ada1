/*
 * Answers questions about paths and prepares the place for an inventory file. The std::filesystem
 * calls take paths as UTF-8 and use error codes, so a failed query gives false; only
 * RefuseDirectory and MakeDirectories turn a result into a CInventoryError.
 */
#include "service/src/inventory/InventoryFiles.h"

#include "service/src/inventory/InventoryError.h"
#include "service/src/platform/Platform.h"

#include <filesystem>

namespace tarvelo {

bool FileIdentityOf(const std::string& path, SFileIdentity& identity) {
    return platform::FileIdentity(path, identity.device, identity.file);
}

bool FileExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::u8path(path), error);
}

bool FileSize(const std::string& path, std::int64_t& size) {
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(std::filesystem::u8path(path), error);
    // On failure size keeps the value the caller gave it.
    if (error)
        return false;
    size = static_cast<std::int64_t>(bytes);
    return true;
}

void RefuseDirectory(const std::string& path) {
    std::error_code error;
    if (std::filesystem::is_directory(std::filesystem::u8path(path), error))
        throw CInventoryError(path + " is a directory, not an inventory file: give the path of "
                                     "a file with --db");
}

void MakeDirectories(const std::string& path) {
    const std::filesystem::path dir = std::filesystem::u8path(path).parent_path();
    std::error_code error;
    // create_directories also returns false when the directory is already there, so only a set
    // error means failure. A bare file name has an empty parent and needs no directory.
    if (!dir.empty() && !std::filesystem::create_directories(dir, error) && error)
        throw CInventoryError("cannot create the directory " + dir.u8string());
}

} // namespace tarvelo
