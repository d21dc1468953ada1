#include "service/src/inventory/PrivateName.h"

#include "service/src/inventory/FileMoves.h"
#include "service/src/inventory/InventoryError.h"
#include "service/src/inventory/WriteAheadLog.h"
#include "service/src/text/Hex.h"

#include <filesystem>
#include <map>
#include <set>
#include <system_error>

namespace tarvelo {
namespace {

namespace fs = std::filesystem;

constexpr char kPrefix[] = ".tarvelo-";

fs::path FolderOf(const std::string& path) {
    const fs::path folder = fs::u8path(path).parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

// A private name whose file lives on under a name in another folder: its log, the file's own,
// goes into the file before the name goes. SQLite removes the log and its index when it closes
// the last connection; while another process has the file open they stay, and so does the name.
void EmptyLogAndRemove(const fs::path& name) {
    const std::string text = name.u8string();
    EmptyLogThrough(text);
    if (!FileExists(text + "-wal"))
        RemoveDatabaseFiles(text);
}

// The private names of files that left the folder go (see TidyPrivateNames).
void TidyFolder(const std::string& path) {
    std::error_code error;
    std::set<std::uint64_t> namedHere; // numbers of the files with a name here besides their own
    std::map<std::uint64_t, fs::path> privateNames;
    for (const fs::directory_entry& entry : fs::directory_iterator(FolderOf(path), error)) {
        SFileIdentity file;
        const std::string fileName = entry.path().filename().u8string();
        if (!FileIdentityOf(entry.path().u8string(), file))
            continue;
        if (IsPrivateName(fileName))
            privateNames[file.file] = entry.path();
        else
            namedHere.insert(file.file);
    }
    for (const auto& [number, name] : privateNames) {
        if (namedHere.count(number) > 0)
            continue;
        const std::uintmax_t links = fs::hard_link_count(name, error);
        if (error)
            continue;
        if (links > 1) {
            EmptyLogAndRemove(name);
            continue;
        }
        // Nothing but this name holds the file: it was replaced or removed, and what it held
        // (its log too) can no longer be reached. A connection that still reads it goes on
        // through the files it has open.
        RemoveDatabaseFiles(name.u8string());
    }
}

} // namespace

bool IsPrivateName(const std::string& fileName) {
    const std::size_t prefix = sizeof kPrefix - 1;
    if (fileName.size() <= prefix || fileName.compare(0, prefix, kPrefix) != 0)
        return false;
    return fileName.find_first_not_of("0123456789abcdef", prefix) == std::string::npos;
}

bool PrivateNameOf(const std::string& path, SPrivateName& privateName) {
    // A link to a symbolic link would name the link, not the file: SQLite reads such a path
    // where it leads, and so it is opened as it is.
    std::error_code linkError;
    if (fs::is_symlink(fs::u8path(path), linkError))
        return false;
    // Another file may take the path between the look and the link: the name is then checked
    // against the file it holds, and made again.
    constexpr int kAttempts = 3;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        SFileIdentity file;
        if (!FileIdentityOf(path, file))
            throw CInventoryError("no inventory at " + path);
        const fs::path name = FolderOf(path) / (kPrefix + LowerHex(file.file));
        std::error_code error;
        fs::create_hard_link(fs::u8path(path), name, error);
        const bool made = !error;
        if (error && error != std::errc::file_exists)
            return false;
        SFileIdentity named;
        if (FileIdentityOf(name.u8string(), named) && named == file) {
            privateName = {name.u8string(), file};
            return true;
        }
        // A link made to the file that came meanwhile bears another file's number.
        if (made)
            fs::remove(name, error);
    }
    throw CInventoryError(path + " was replaced again and again while it was opened", 5);
}

void TidyPrivateNames(const std::string& path) {
    try {
        TidyFolder(path);
    } catch (const fs::filesystem_error&) {
        // A folder that cannot be read now is tidied another time.
    }
}

} // namespace tarvelo
