#include "tests/support/RemoteListView.h"

#include <commctrl.h>

#include <vector>

int CRemoteListView::GetItemCount() const {
    return static_cast<int>(SendMessageA(m_hList, LVM_GETITEMCOUNT, 0, 0));
}

namespace {

// Memory in another process: an item record followed by its text buffer.
class CRemoteItem {
public:
    CRemoteItem(HANDLE hProcess, size_t textSize) : m_hProcess(hProcess), m_textSize(textSize) {
        m_pBase = static_cast<char*>(VirtualAllocEx(hProcess, nullptr, sizeof(LVITEMA) + textSize,
                                                    MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    }
    ~CRemoteItem() {
        if (m_pBase)
            VirtualFreeEx(m_hProcess, m_pBase, 0, MEM_RELEASE);
    }
    CRemoteItem(const CRemoteItem&) = delete;
    CRemoteItem& operator=(const CRemoteItem&) = delete;

    // Sends LVM_GETITEMTEXTA for the cell; the text's length, or -1 on failure.
    int ReadText(HWND hList, int nItem, int nSubItem, std::vector<char>& text) const {
        LVITEMA item = {};
        item.iSubItem = nSubItem;
        item.pszText = m_pBase + sizeof(LVITEMA);
        item.cchTextMax = static_cast<int>(m_textSize);
        text.assign(m_textSize, '\0');
        if (!m_pBase || !WriteProcessMemory(m_hProcess, m_pBase, &item, sizeof item, nullptr))
            return -1;
        const int length = static_cast<int>(
            SendMessageA(hList, LVM_GETITEMTEXTA, nItem, reinterpret_cast<LPARAM>(m_pBase)));
        if (!ReadProcessMemory(m_hProcess, item.pszText, text.data(), m_textSize, nullptr))
            return -1;
        return length;
    }

private:
    HANDLE m_hProcess;
    size_t m_textSize;
    char* m_pBase = nullptr;
};

} // namespace

// Wine's list view writes no terminating NUL and returns a wrong length when the text does not
// fit the buffer, so the buffer grows until the text is shorter than it.
std::string CRemoteListView::GetItemText(int nItem, int nSubItem) const {
    for (size_t size = 256; size <= (1u << 20); size *= 4) {
        const CRemoteItem item(m_hProcess, size);
        std::vector<char> text;
        const int length = item.ReadText(m_hList, nItem, nSubItem, text);
        if (length < 0)
            return "<unreadable>";
        if (static_cast<size_t>(length) + 1 < size)
            return std::string(text.data(), length);
    }
    return "<unreadable>";
}
