// The time of one whole lookup, from the worker's start to its notice handled on this thread,
// against the loopback fixture serving a 200-row page. The baseline, in the same run, fetches
// the same page with plain WinINet on this thread: no worker, no lock, no extraction, no notice.
#include "tests/support/HttpFixture.h"

#include "tests/lookup/LookupDriver.h"
#include "tests/support/SuggestionPage.h"
#include "tests/support/Timing.h"
#include "tests/support/WindowsTest.h"

#include <wininet.h>

#include <cstdio>
#include <string>
#include <vector>

using timing::CStopwatch;
using windows_test::PumpUntil;

namespace {

const int kRuns = 50;
const char kTerm[] = "bench";
const std::string kTarget = std::string("/d/searchinventory/suggestion/?term=") + kTerm;

// What the notice window saw of the last lookup.
struct LastNotice {
    bool notified = false;
    int nResults = 0;
};

// One lookup as the Search command starts it; the time until its notice was handled, or a
// negative time when none came. Returns after the worker's thread has ended.
double TimeLookup(LastNotice& last) {
    last.notified = false;
    const CStopwatch stopwatch;
    const CStartedLookup lookup(kTerm);
    const bool notified = PumpUntil([&] { return last.notified; });
    const double elapsed = stopwatch.Milliseconds();
    PumpUntil([&] { return lookup.Ended(); });
    return notified ? elapsed : -1;
}

// The page fetched the way the worker fetches it, into a buffer of the worker's size.
double TimeFetch(const std::string& url, size_t& received) {
    static char buffer[CMyThread::kReplyBufferSize];
    const CStopwatch stopwatch;
    HINTERNET hInternet = InternetOpenA("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)",
                                        INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    HINTERNET hUrl =
        InternetOpenUrlA(hInternet, url.c_str(), nullptr, 0, INTERNET_FLAG_EXISTING_CONNECT, 0);
    received = 0;
    DWORD read = 0;
    while (hUrl && received < sizeof buffer &&
           InternetReadFile(hUrl, buffer + received, CMyThread::kReadSize, &read) && read > 0)
        received += read;
    InternetCloseHandle(hUrl);
    InternetCloseHandle(hInternet);
    return stopwatch.Milliseconds();
}

} // namespace

int main() {
    CWinApp app("Tarvelo");
    app.AttachToCurrentThread(GetModuleHandleA(nullptr));
    CHttpFixture fixture(TEST_SERVICE_PORT);
    const std::string page = suggestion_page::Page(
        "99900", kTerm, suggestion_page::NumberedRows(CLookupRecord::kMaxResults));
    fixture.SetReply(kTarget, {page});
    LastNotice last;
    CNoticeWindow window([&last](const CMyThread& worker, const MSG&) {
        last.notified = true;
        last.nResults = worker.m_nResults;
    });
    app.m_pMainWnd = &window;

    // The first of each loads and warms what the later ones reuse.
    size_t received = 0;
    TimeLookup(last);
    TimeFetch(fixture.Root() + kTarget, received);
    std::vector<double> lookups, fetches;
    for (int run = 0; run < kRuns; ++run) {
        lookups.push_back(TimeLookup(last));
        fetches.push_back(TimeFetch(fixture.Root() + kTarget, received));
        if (lookups.back() < 0 || last.nResults != CLookupRecord::kMaxResults ||
            received != page.size()) {
            fprintf(stderr, "lookup_bench: run %d did not get the whole page\n", run);
            return 1;
        }
    }
    app.m_pMainWnd = nullptr;

    printf("page of %d rows, %u bytes, from the loopback fixture\n", CLookupRecord::kMaxResults,
           static_cast<unsigned>(page.size()));
    const timing::Figures lookup = timing::Summarize(lookups);
    const timing::Figures fetch = timing::Summarize(fetches);
    timing::Print("lookup: worker start to notice handled", lookup);
    timing::Print("baseline: WinINet fetch on the calling thread", fetch);
    timing::PrintRatio(lookup, fetch);
    return 0;
}
