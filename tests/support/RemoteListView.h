#pragma once

// A report-view list control of another process, read through its own messages. Messages that
// carry pointers need them in the list's process: the item record and its text buffer are
// allocated there and copied back.

#include <windows.h>

#include <string>

class CRemoteListView {
public:
    // hProcess needs PROCESS_VM_OPERATION, PROCESS_VM_READ and PROCESS_VM_WRITE access.
    CRemoteListView(HWND hList, HANDLE hProcess) : m_hList(hList), m_hProcess(hProcess) {}

    int GetItemCount() const;
    // The cell's text, whatever its length; "<unreadable>" if the other process's memory
    // could not be used.
    std::string GetItemText(int nItem, int nSubItem) const;

private:
    HWND m_hList;
    HANDLE m_hProcess;
};
