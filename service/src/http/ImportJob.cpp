/*
 * Runs one job at a time, on a thread of its own or on the caller's, and keeps the latest job's
 * state for pages that poll. Start() and RunHere() both pass through Claim(), which marks the
 * runner busy and resets m_state, and then Run(), which stores the result and gives the claim
 * back. m_mutex guards that state but is not held while the job works, so State() can answer
 * meanwhile.
 */
#include "service/src/http/ImportJob.h"

#include "service/src/http/Pages.h"
#include "service/src/platform/Platform.h"
#include "service/src/text/Hex.h"

#include <exception>

namespace tarvelo {

CJobRunner::~CJobRunner() {
    // Destroying a std::thread that is still joinable ends the program, so this waits for a
    // running job.
    if (m_thread.joinable())
        m_thread.join();
}

bool CJobRunner::Claim(std::string& id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bRunning)
        return false;
    m_bRunning = true;
    // An id no other page can guess, so that a poll reads only the job its page started.
    id = LowerHexBytes(platform::RandomBytes(8));
    m_state = SJobState{};
    m_state.id = id;
    return true;
}

void CJobRunner::Run(const FJob& job) {
    CProgress progress([this](const std::string& label, int percent) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_state.label = label;
        m_state.percent = percent;
    });
    std::string html;
    int status = 500;
    try {
        status = job(progress, html);
    } catch (const std::exception& error) {
        html = "<p class=\"refused\">The service failed: " + EscapeHtml(error.what()) + "</p>";
    }
    // Result and release change under one lock: whoever sees done also sees the final status and
    // html.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state.done = true;
    m_state.status = status;
    m_state.percent = 100;
    m_state.html = std::move(html);
    m_bRunning = false;
    m_ended.notify_all();
}

bool CJobRunner::Start(FJob job, std::string& id) {
    if (!Claim(id))
        return false;
    // The previous job's thread has ended (it let go of the claim last thing).
    if (m_thread.joinable())
        m_thread.join();
    m_thread = std::thread([this, job = std::move(job)] { Run(job); });
    return true;
}

bool CJobRunner::RunHere(const FJob& job, int& status, std::string& html) {
    std::string id;
    if (!Claim(id))
        return false;
    Run(job);
    std::lock_guard<std::mutex> lock(m_mutex);
    status = m_state.status;
    html = m_state.html;
    return true;
}

bool CJobRunner::State(const std::string& id, SJobState& state) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Before the first claim m_state.id is empty, so an empty id would match it without the first
    // test.
    if (id.empty() || id != m_state.id)
        return false;
    state = m_state;
    return true;
}

bool CJobRunner::Wait(const std::string& id, SJobState& state) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (id.empty() || id != m_state.id)
        return false;
    m_ended.wait(lock, [&] { return m_state.done || m_state.id != id; });
    state = m_state;
    return true;
}

} // namespace tarvelo
