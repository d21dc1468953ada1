#pragma once

#include "framework/CriticalSection.h"
#include "framework/Thread.h"
#include "lookup/LookupRecord.h"

// One keyword lookup on a worker thread of its own: it builds the request, fetches the reply
// page, extracts it into its record and tells the main window with ID_LOOKUP_DONE, which the
// window handles while the worker waits. The object deletes itself when its thread ends.
class CMyThread : public CWinThread, public CLookupRecord {
public:
    static const CRuntimeClass s_runtimeClass;
    const CRuntimeClass* GetRuntimeClass() const override { return RUNTIME_CLASS(CMyThread); }

    // Exit codes of the thread.
    enum : UINT { kFetched = 0, kInternetOpenFailed = 10, kUrlOpenFailed = 11 };
    static constexpr int kReplyBufferSize = 100000;
    static constexpr DWORD kReadSize = 1024;

    CMyThread() { m_bAutoDelete = TRUE; }
    ~CMyThread() override = default;

    BOOL InitInstance() override;
    // Runs the lookup and ends the thread; never returns.
    int Run() override;
    int ExitInstance() override { return CWinThread::ExitInstance(); }

    // The worker whose completion notice the main window is handling right now, or null. Only
    // meaningful on the window's thread, inside that handler: the worker is blocked in the
    // notice, holding the lookup lock.
    static CMyThread* Notifying() { return s_pNotifying; }

private:
    UINT Lookup();

    static CMyThread* s_pNotifying;
};

// Lets one lookup at a time fetch, extract and notify.
extern CCriticalSection& g_lookupLock;
