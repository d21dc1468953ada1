#pragma once

// The one change of the inventory the service runs at a time (an import, an import taken
// back, a start over), and how far the running import got, for the page that waits for it.

#include "service/src/export/Progress.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace tarvelo {

struct SJobState {
    std::string id;
    bool done = false;
    int status = 200;  // of its result, once done
    std::string label; // what it does now ("reading keywords.csv")
    int percent = 0;
    std::string html; // its result, once done: a part of a page
};

// What a job does: it shows its progress, and returns its result's status and part of a page.
using FJob = std::function<int(CProgress& progress, std::string& html)>;

class CJobRunner {
public:
    CJobRunner() = default;
    ~CJobRunner();
    CJobRunner(const CJobRunner&) = delete;
    CJobRunner& operator=(const CJobRunner&) = delete;

    // Starts the job on a thread of its own; false (and nothing runs) while another job runs.
    bool Start(FJob job, std::string& id);
    // Runs the job on this thread; false (and nothing runs) while another job runs.
    bool RunHere(const FJob& job, int& status, std::string& html);
    // The state of the job with this id: the running one or the last one that ended. False for
    // any other.
    bool State(const std::string& id, SJobState& state) const;
    // Waits until the job with this id has ended; false for an id State() does not know.
    bool Wait(const std::string& id, SJobState& state);

private:
    bool Claim(std::string& id);
    void Run(const FJob& job);

    mutable std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_bRunning = false;
    SJobState m_state;
    std::thread m_thread;
};

} // namespace tarvelo
