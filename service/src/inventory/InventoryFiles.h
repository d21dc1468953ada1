#pragma once

// The inventory's file as the file system sees it: where it lies, how large it is.

#include <cstdint>
#include <string>

namespace tarvelo {

// Where a file lies (here: device and inode), to notice that another file took its path.
struct SFileIdentity {
    std::uint64_t device = 0, file = 0;
    bool operator==(const SFileIdentity& other) const {
        return device == other.device && file == other.file;
    }
    bool operator!=(const SFileIdentity& other) const { return !(*this == other); }
};

// False when nothing is at path.
bool FileIdentityOf(const std::string& path, SFileIdentity& identity);

bool FileExists(const std::string& path);

// False when nothing is at path.
bool FileSize(const std::string& path, std::int64_t& size);

// Throws CInventoryError when path names a directory: an inventory is a file.
void RefuseDirectory(const std::string& path);

// Makes the directories above path; throws CInventoryError when it cannot.
void MakeDirectories(const std::string& path);

} // namespace tarvelo
