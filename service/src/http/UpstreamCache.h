#pragma once

// The answers of the team's service kept for a while (serve --upstream): a page asked again
// within kCacheLifetimeSeconds is answered from here without asking the upstream, so the
// program's lookups as the user types, and a team service that is slow or briefly gone, cost
// little. Bounded in entries and in bytes; the oldest entries go first.

#include "service/src/http/Service.h"

#include <chrono>
#include <cstddef>
#include <list>
#include <map>
#include <mutex>
#include <string>

namespace tarvelo {

constexpr int kCacheLifetimeSeconds = 60;
constexpr std::size_t kCacheEntries = 1000;
constexpr std::size_t kCacheBytes = 16u << 20;

class CUpstreamCache {
public:
    using Clock = std::chrono::steady_clock;
    explicit CUpstreamCache(
        std::chrono::seconds lifetime = std::chrono::seconds(kCacheLifetimeSeconds),
        std::size_t entries = kCacheEntries, std::size_t bytes = kCacheBytes);

    // The answer kept for key, unless there is none or it has expired.
    bool Find(const std::string& key, SAnswer& answer);
    // Keeps the answer for key; an answer larger than an eighth of the bytes is not kept.
    void Keep(const std::string& key, const SAnswer& answer);
    // Forgets every answer (the team's inventory was changed through this service).
    void Clear();
    std::size_t Size() const;

private:
    struct SEntry {
        SAnswer answer;
        Clock::time_point expires;
        std::list<std::string>::iterator order;
    };
    void Remove(std::map<std::string, SEntry>::iterator entry);
    static std::size_t BytesOf(const std::string& key, const SAnswer& answer);

    std::chrono::seconds m_lifetime;
    std::size_t m_maxEntries, m_maxBytes, m_bytes = 0;
    std::map<std::string, SEntry> m_entries;
    std::list<std::string> m_order; // oldest first
    mutable std::mutex m_mutex;
};

} // namespace tarvelo
