#include "service/src/inventory/WriteAheadLog.h"

#include "service/src/inventory/Reproducible.h"
#include "service/src/text/Hex.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sqlite3.h>

namespace tarvelo {
namespace {

constexpr char kMarkerPrefix[] = "inventory-file:";
constexpr std::size_t kMarkerHexDigits = 32;

// How long emptying a log waits for readers in the middle of a lookup.
constexpr int kBusyMilliseconds = 10000;

// The identity a page image holds, or "" when it holds none (an inventory made before
// identities, or a page size at which the view's row is not on the first page).
std::string MarkerIn(const std::string& page) {
    const std::size_t at = page.find(kMarkerPrefix);
    if (at == std::string::npos)
        return std::string();
    const std::size_t end = at + sizeof kMarkerPrefix - 1 + kMarkerHexDigits;
    return end <= page.size() ? page.substr(at, end - at) : std::string();
}

std::uint32_t BigEndian32(const unsigned char* bytes) {
    return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) |
           (std::uint32_t(bytes[2]) << 8) | bytes[3];
}

// SQLite's log checksum: over 32-bit words in the byte order the log's magic number names.
void LogChecksum(const unsigned char* data, std::size_t bytes, bool bigEndian,
                 std::array<std::uint32_t, 2>& sum) {
    const auto word = [&](std::size_t at) {
        const unsigned char* w = data + at;
        return bigEndian ? BigEndian32(w)
                         : (std::uint32_t(w[3]) << 24) | (std::uint32_t(w[2]) << 16) |
                               (std::uint32_t(w[1]) << 8) | w[0];
    };
    for (std::size_t at = 0; at + 8 <= bytes; at += 8) {
        sum[0] += word(at) + sum[1];
        sum[1] += word(at + 4) + sum[0];
    }
}

// What a log's committed transactions hold: whether there is any, and the first page as they
// leave it (none when they leave it as the file has it). Frames count while their salts and
// checksums chain from the header, as SQLite's own recovery counts them.
struct SCommitted {
    bool any = false;
    std::optional<std::string> firstPage;
};

SCommitted CommittedChanges(const std::string& logPath) {
    SCommitted result;
    std::ifstream in(std::filesystem::u8path(logPath), std::ios::binary);
    unsigned char header[32];
    if (!in.read(reinterpret_cast<char*>(header), sizeof header))
        return result;
    const std::uint32_t magic = BigEndian32(header);
    const std::uint32_t pageSize = BigEndian32(header + 8);
    if ((magic & ~1u) != 0x377f0682u || pageSize < 512 || pageSize > 65536 ||
        (pageSize & (pageSize - 1)) != 0)
        return result;
    const bool bigEndian = magic & 1;
    std::array<std::uint32_t, 2> sum{0, 0};
    LogChecksum(header, 24, bigEndian, sum);
    if (sum[0] != BigEndian32(header + 24) || sum[1] != BigEndian32(header + 28))
        return result;
    std::optional<std::string> pending;
    std::string frame(24 + pageSize, '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(frame.data());
    while (in.read(frame.data(), static_cast<std::streamsize>(frame.size()))) {
        if (std::memcmp(bytes + 8, header + 16, 8) != 0)
            break;
        LogChecksum(bytes, 8, bigEndian, sum);
        LogChecksum(bytes + 24, pageSize, bigEndian, sum);
        if (sum[0] != BigEndian32(bytes + 16) || sum[1] != BigEndian32(bytes + 20))
            break;
        if (BigEndian32(bytes) == 1)
            pending = frame.substr(24);
        if (BigEndian32(bytes + 4) != 0) { // a commit frame
            result.any = true;
            result.firstPage = pending;
        }
    }
    return result;
}

// The database file's own first page, by the page size its header names.
std::string FileFirstPage(const std::string& path) {
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    std::string page(100, '\0');
    if (!in.read(page.data(), static_cast<std::streamsize>(page.size())))
        return std::string();
    const unsigned size =
        (static_cast<unsigned char>(page[16]) << 8) | static_cast<unsigned char>(page[17]);
    page.resize(size == 1 ? 65536 : size < 512 ? 512 : size);
    in.read(page.data() + 100, static_cast<std::streamsize>(page.size() - 100));
    page.resize(100 + static_cast<std::size_t>(in.gcount()));
    return page;
}

} // namespace

std::string NewFileMarker() {
    std::uint64_t seed = 0;
    if (!ReproducibleTime(seed))
        seed = (std::uint64_t(std::random_device()()) << 32) ^ std::random_device()();
    std::mt19937_64 random(seed);
    std::string marker = kMarkerPrefix;
    for (std::size_t i = 0; i < kMarkerHexDigits; ++i)
        marker += LowerHexDigit(static_cast<unsigned>(random()));
    return marker;
}

ELogAtPath LogAtPath(const std::string& path) {
    std::error_code error;
    const std::uintmax_t size =
        std::filesystem::file_size(std::filesystem::u8path(path + "-wal"), error);
    if (error || size == 0)
        return ELogAtPath::None;
    // Looked at twice before it counts as another's: a checkpoint may be writing the first
    // page just then.
    ELogAtPath seen = ELogAtPath::None;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const SCommitted committed = CommittedChanges(path + "-wal");
        if (!committed.any)
            return ELogAtPath::None;
        const std::string logged = committed.firstPage ? MarkerIn(*committed.firstPage) : "";
        const std::string own = MarkerIn(FileFirstPage(path));
        if (logged.empty() || own.empty())
            seen = ELogAtPath::Unknown;
        else if (logged == own)
            return ELogAtPath::Same;
        else
            seen = ELogAtPath::Other;
    }
    return seen;
}

void EmptyLogThrough(const std::string& name) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, kBusyMilliseconds);
        sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
}

} // namespace tarvelo
