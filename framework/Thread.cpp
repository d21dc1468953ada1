/*
 * Runs a thread around an object: AfxBeginThread creates it from a class record, CreateThread
 * starts it suspended, and ThreadEntry records it as the thread's own, then calls InitInstance,
 * the message loop in Run and ExitInstance. AfxEndThread ends the thread and deletes the object if
 * it is marked for that. One lock, shared by all thread objects, covers setting a main window and
 * reading its handle from another thread.
 */
#include "framework/Thread.h"

#include "framework/App.h"
#include "framework/CriticalSection.h"
#include "framework/Wnd.h"

#include <process.h>

const CRuntimeClass CWinThread::s_runtimeClass{"CWinThread", nullptr, RUNTIME_CLASS(CObject)};

namespace {

// The thread object of the calling thread; the application's on the user-interface thread.
thread_local CWinThread* t_pThread = nullptr;

// Guards the main windows for the threads that read them. Never destroyed: a worker may still
// ask while the program ends.
CCriticalSection& MainWndLock() {
    static CCriticalSection& lock = *new CCriticalSection;
    return lock;
}

} // namespace

CWinThread::~CWinThread() {
    if (m_hThread)
        CloseHandle(m_hThread);
}

CWnd* CWinThread::GetMainWnd() const {
    if (m_pMainWnd)
        return m_pMainWnd;
    const CWinApp* pApp = AfxGetApp();
    return pApp && pApp != this ? pApp->m_pMainWnd : nullptr;
}

HWND CWinThread::GetMainWndHandle() const {
    // The lock spans both the pointer and the handle read. Once SetMainWnd returns, no call here
    // still uses the window it replaced.
    CCriticalSection& lock = MainWndLock();
    lock.Lock();
    const CWnd* pWnd = GetMainWnd();
    HWND hWnd = pWnd ? pWnd->GetSafeHwnd() : nullptr;
    lock.Unlock();
    return hWnd;
}

void CWinThread::SetMainWnd(CWnd* pWnd) {
    CCriticalSection& lock = MainWndLock();
    lock.Lock();
    m_pMainWnd = pWnd;
    lock.Unlock();
}

int CWinThread::Run() {
    while (PumpMessage()) {
    }
    return ExitInstance();
}

BOOL CWinThread::PreTranslateMessage(MSG* pMsg) {
    return CWnd::WalkPreTranslateTree(pMsg);
}

BOOL CWinThread::PumpMessage() {
    MSG msg;
    // WM_QUIT gives 0 and an error gives -1; both end the loop in Run.
    if (GetMessageA(&msg, nullptr, 0, 0) <= 0)
        return FALSE;
    if (!PreTranslateMessage(&msg)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return TRUE;
}

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT nStackSize,
                              LPSECURITY_ATTRIBUTES pSecurity) {
    unsigned threadId = 0;
    // Always start suspended, so the handle and id are stored before the thread can use them.
    const uintptr_t handle =
        _beginthreadex(pSecurity, nStackSize, &ThreadEntry, this, CREATE_SUSPENDED, &threadId);
    if (!handle)
        return FALSE;
    m_hThread = reinterpret_cast<HANDLE>(handle);
    m_nThreadID = threadId;
    // Once resumed, the thread may end and delete this object, so no member is touched after this.
    if (!(dwCreateFlags & CREATE_SUSPENDED))
        ResumeThread(m_hThread);
    return TRUE;
}

unsigned __stdcall CWinThread::ThreadEntry(void* pParam) {
    CWinThread* pThread = static_cast<CWinThread*>(pParam);
    t_pThread = pThread;
    // When InitInstance fails, Run is skipped, but ExitInstance still supplies the exit code.
    const int code = pThread->InitInstance() ? pThread->Run() : pThread->ExitInstance();
    AfxEndThread(code, TRUE);
}

CWinThread* AfxBeginThread(const CRuntimeClass* pThreadClass, int nPriority, UINT nStackSize,
                           DWORD dwCreateFlags, LPSECURITY_ATTRIBUTES pSecurity) {
    if (!pThreadClass->IsDerivedFrom(RUNTIME_CLASS(CWinThread)))
        return nullptr;
    CWinThread* pThread = static_cast<CWinThread*>(pThreadClass->CreateObject());
    if (!pThread)
        return nullptr;
    // Kept suspended whatever the caller asked for, so the priority is set before the thread runs
    // and the object can't delete itself meanwhile.
    if (!pThread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, pSecurity)) {
        delete pThread;
        return nullptr;
    }
    SetThreadPriority(pThread->m_hThread, nPriority);
    if (!(dwCreateFlags & CREATE_SUSPENDED))
        ResumeThread(pThread->m_hThread);
    // With m_bAutoDelete set, a running thread deletes the object when it ends, so the caller can
    // count on the pointer only while the thread is suspended.
    return pThread;
}

void AfxEndThread(UINT nExitCode, BOOL bDelete) {
    CWinThread* pThread = t_pThread;
    // Cleared first, so AfxGetThread can't hand out the object while its destructor runs.
    t_pThread = nullptr;
    if (pThread && bDelete && pThread->m_bAutoDelete)
        delete pThread;
    _endthreadex(nExitCode);
}

CWinThread* AfxGetThread() {
    // Only ThreadEntry sets t_pThread, so a thread started any other way gets the application
    // object too.
    if (!t_pThread)
        return AfxGetApp(); // the user-interface thread before the application ran
    return t_pThread;
}
