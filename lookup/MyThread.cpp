#include "lookup/MyThread.h"

#include "framework/Wnd.h"
#include "lookup/Suggestions.h"
#include "res/resource.h"

#include <wininet.h>

#include <memory>

const CRuntimeClass CMyThread::s_runtimeClass{"CMyThread", &CreateObjectOf<CMyThread>,
                                              RUNTIME_CLASS(CWinThread)};
CMyThread* CMyThread::s_pNotifying = nullptr;
// Never destroyed: a worker may still hold it or wait for it while the program ends, which
// does not wait for a reply that may never come.
CCriticalSection& g_lookupLock = *new CCriticalSection;

namespace {

constexpr const char kAgentName[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)";

// Holds the lookup lock for one scope, so every way out of a lookup leaves it.
class CLookupLockGuard {
public:
    CLookupLockGuard() { g_lookupLock.Lock(); }
    ~CLookupLockGuard() { g_lookupLock.Unlock(); }
    CLookupLockGuard(const CLookupLockGuard&) = delete;
    CLookupLockGuard& operator=(const CLookupLockGuard&) = delete;
};

// Reads the reply in pieces right behind each other until a read gives nothing or the buffer
// is full; a longer reply is cut there. A failing read reports 0 bytes and so ends the reading.
DWORD ReadReply(HINTERNET hUrl, char* pBuffer) {
    DWORD total = 0;
    while (total < CMyThread::kReplyBufferSize) {
        const DWORD room = CMyThread::kReplyBufferSize - total;
        DWORD read = 0;
        InternetReadFile(hUrl, pBuffer + total,
                         room < CMyThread::kReadSize ? room : CMyThread::kReadSize, &read);
        if (read == 0)
            break;
        total += read;
    }
    return total;
}

} // namespace

BOOL CMyThread::InitInstance() {
    for (int k = 0; k < kMaxResults; ++k) {
        m_strKeyword[k].Empty();
        m_strCount[k].Empty();
    }
    m_strSeedTerm.Empty();
    m_strSeedCount.Empty();
    m_nResults = 0;
    return TRUE;
}

int CMyThread::Run() {
    // The lookup's strings, handles and buffer are all gone when it returns: AfxEndThread ends
    // the thread without unwinding this frame.
    const UINT code = Lookup();
    AfxEndThread(code, TRUE);
}

UINT CMyThread::Lookup() {
    const CLookupLockGuard lock;
    // The window as a handle: the dialog object may be gone by the time the notice is sent,
    // and a notice to a window that has gone simply fails.
    const HWND hMainWnd = AfxGetThread()->GetMainWndHandle();
    const CString strUrl = BuildRequestUrl(m_strTerm);

    HINTERNET hInternet =
        InternetOpenA(kAgentName, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!hInternet)
        return kInternetOpenFailed;
    HINTERNET hUrl =
        InternetOpenUrlA(hInternet, strUrl, nullptr, 0, INTERNET_FLAG_EXISTING_CONNECT, 0);
    if (!hUrl) {
        InternetCloseHandle(hInternet);
        return kUrlOpenFailed;
    }

    std::unique_ptr<char[]> reply(new char[kReplyBufferSize]);
    const DWORD length = ReadReply(hUrl, reply.get());
    ExtractSuggestions(CString(reply.get(), static_cast<int>(length)), *this);

    s_pNotifying = this;
    if (hMainWnd)
        ::SendMessageA(hMainWnd, WM_COMMAND, MAKEWPARAM(ID_LOOKUP_DONE, 1), 0);
    s_pNotifying = nullptr;

    InternetCloseHandle(hUrl);
    InternetCloseHandle(hInternet);
    return kFetched;
}
