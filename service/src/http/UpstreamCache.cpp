/*
 * Answers are held in a map by key, with a list of the keys in the order they were stored and a
 * running byte total beside it. Find copies an answer out and drops one that has expired; Keep
 * makes room before it stores. Remove takes no lock itself, so its callers must hold the mutex.
 */
#include "service/src/http/UpstreamCache.h"

namespace tarvelo {

CUpstreamCache::CUpstreamCache(std::chrono::seconds lifetime, std::size_t entries,
                               std::size_t bytes)
    : m_lifetime(lifetime), m_maxEntries(entries), m_maxBytes(bytes) {}

// Keep adds this sum and Remove subtracts it, so both must count alike or m_bytes would drift.
std::size_t CUpstreamCache::BytesOf(const std::string& key, const SAnswer& answer) {
    return key.size() + answer.body.size() + answer.contentType.size() + answer.location.size() +
           answer.disposition.size();
}

void CUpstreamCache::Remove(std::map<std::string, SEntry>::iterator entry) {
    m_bytes -= BytesOf(entry->first, entry->second.answer);
    m_order.erase(entry->second.order);
    m_entries.erase(entry);
}

bool CUpstreamCache::Find(const std::string& key, SAnswer& answer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_entries.find(key);
    if (found == m_entries.end())
        return false;
    if (Clock::now() >= found->second.expires) {
        Remove(found);
        return false;
    }
    answer = found->second.answer;
    return true;
}

void CUpstreamCache::Keep(const std::string& key, const SAnswer& answer) {
    const std::size_t bytes = BytesOf(key, answer);
    // With the default 16 MiB, anything over 2 MiB is left out.
    if (bytes > m_maxBytes / 8)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (const auto old = m_entries.find(key); old != m_entries.end())
        Remove(old);
    // Find does not move a key, so the front is the answer stored longest ago, however often it is
    // used.
    while (!m_order.empty() && (m_entries.size() >= m_maxEntries || m_bytes + bytes > m_maxBytes))
        Remove(m_entries.find(m_order.front()));
    m_order.push_back(key);
    m_entries[key] = {answer, Clock::now() + m_lifetime, std::prev(m_order.end())};
    m_bytes += bytes;
}

void CUpstreamCache::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.clear();
    m_order.clear();
    m_bytes = 0;
}

std::size_t CUpstreamCache::Size() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.size();
}

} // namespace tarvelo
