#pragma once

// Drives lookup workers as the main dialog does, for the worker's tests and benchmark: a
// window the workers notify, and a worker started the way the Search command starts one.

#include "framework/Wnd.h"
#include "lookup/MyThread.h"
#include "res/resource.h"

#include <windows.h>

#include <functional>
#include <utility>

// Stands in for the main dialog. onNotice runs inside each notice, while the notifying worker
// (CMyThread::Notifying()) waits for it, with the notice's message.
class CNoticeWindow : public CWnd {
public:
    explicit CNoticeWindow(std::function<void(const CMyThread&, const MSG&)> onNotice)
        : m_onNotice(std::move(onNotice)) {
        SubclassWindow(CreateWindowA("STATIC", "notices", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                     nullptr, nullptr));
    }
    ~CNoticeWindow() override { ::DestroyWindow(UnsubclassWindow()); }

protected:
    const MessageMap* GetMessageMap() const override {
        static const MessageEntry entries[] = {
            OnCommandId<ID_LOOKUP_DONE, &CNoticeWindow::OnLookupDone>(),
        };
        static const MessageMap map(entries, CWnd::GetMessageMap());
        return &map;
    }

private:
    void OnLookupDone() { m_onNotice(*CMyThread::Notifying(), *GetCurrentMessage()); }

    std::function<void(const CMyThread&, const MSG&)> m_onNotice;
};

// A worker started the way the Search command starts one, with its thread handle kept so the
// caller can wait for its end and read its exit code after the object has deleted itself.
class CStartedLookup {
public:
    explicit CStartedLookup(const char* pszTerm) {
        CMyThread* pWorker = static_cast<CMyThread*>(AfxBeginThread(
            RUNTIME_CLASS(CMyThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED, nullptr));
        pWorker->m_strTerm = pszTerm;
        DuplicateHandle(GetCurrentProcess(), pWorker->m_hThread, GetCurrentProcess(), &m_hThread, 0,
                        FALSE, DUPLICATE_SAME_ACCESS);
        ResumeThread(pWorker->m_hThread);
    }
    ~CStartedLookup() { CloseHandle(m_hThread); }
    CStartedLookup(const CStartedLookup&) = delete;
    CStartedLookup& operator=(const CStartedLookup&) = delete;

    bool Ended() const { return WaitForSingleObject(m_hThread, 0) == WAIT_OBJECT_0; }
    DWORD ExitCode() const {
        DWORD code = STILL_ACTIVE;
        GetExitCodeThread(m_hThread, &code);
        return code;
    }

private:
    HANDLE m_hThread = nullptr;
};
