#pragma once

#include "framework/Object.h"

#include <windows.h>

class CWnd;

[[noreturn]] void AfxEndThread(UINT nExitCode, BOOL bDelete);

// A thread of the program. Worker threads are made by AfxBeginThread from a class record;
// the application object is the user-interface thread's.
class CWinThread : public CObject {
public:
    static const CRuntimeClass s_runtimeClass;
    const CRuntimeClass* GetRuntimeClass() const override { return RUNTIME_CLASS(CWinThread); }

    CWinThread() = default;
    ~CWinThread() override;

    // Overrides
    virtual BOOL InitInstance() { return FALSE; }
    virtual int Run(); // runs the message loop until WM_QUIT
    virtual int ExitInstance() { return 0; }
    virtual BOOL PreTranslateMessage(MSG* pMsg);

    // Attributes: a thread without a main window of its own answers the application's.
    CWnd* GetMainWnd() const;
    // The same window as a handle, for a thread other than the window's: it is read under the
    // lock SetMainWnd takes, so the window object is alive while its handle is read. A message
    // sent to the handle once the window has gone fails instead of reaching a dead object.
    HWND GetMainWndHandle() const;
    // Changes m_pMainWnd under that lock; needed where another thread may read it meanwhile.
    void SetMainWnd(CWnd* pWnd);

    // Operations
    BOOL CreateThread(DWORD dwCreateFlags, UINT nStackSize, LPSECURITY_ATTRIBUTES pSecurity);
    // Takes one message and hands it to PreTranslateMessage, then to its window;
    // FALSE on WM_QUIT.
    BOOL PumpMessage();

    CWnd* m_pMainWnd = nullptr;
    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    BOOL m_bAutoDelete = TRUE; // the object is deleted when its thread ends

private:
    friend void AfxEndThread(UINT nExitCode, BOOL bDelete);
    static unsigned __stdcall ThreadEntry(void* pThread);
};

// Creates the object from its class record, then its thread (suspended with CREATE_SUSPENDED).
CWinThread* AfxBeginThread(const CRuntimeClass* pThreadClass,
                           int nPriority = THREAD_PRIORITY_NORMAL, UINT nStackSize = 0,
                           DWORD dwCreateFlags = 0, LPSECURITY_ATTRIBUTES pSecurity = nullptr);
// Ends the calling thread; with bDelete, an auto-deleting thread object is deleted first.
// Nothing on the caller's stack is destroyed: call it with no live locals that own memory.
[[noreturn]] void AfxEndThread(UINT nExitCode, BOOL bDelete = TRUE);
CWinThread* AfxGetThread();
