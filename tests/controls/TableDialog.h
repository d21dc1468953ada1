#pragma once

// A dialog for the result list's tests and benchmark: the main window's template, with its list
// bound to a CResultList set up as the main window sets it up, and a parent that answers the
// begin-edit requests as told and writes down the cell notifications it receives.

#include "controls/ResultList.h"
#include "framework/Dialog.h"
#include "res/resource.h"

#include <optional>
#include <string>
#include <vector>

// One WM_NOTIFY about a cell, as the parent received it.
struct CellNote {
    UINT code;
    UINT_PTR idFrom;
    WPARAM wParam;
    int row, column;
    std::optional<std::string> text; // none for a null text
    int cchTextMax;

    bool operator==(const CellNote& o) const {
        return code == o.code && idFrom == o.idFrom && wParam == o.wParam && row == o.row &&
               column == o.column && text == o.text && cchTextMax == o.cchTextMax;
    }
};

class CTableDialog : public CDialog {
public:
    explicit CTableDialog(bool bEditLabels = false)
        : CDialog(IDD_MAIN_DIALOG), m_bEditLabels(bEditLabels) {}

    CResultList m_list;
    LRESULT m_nAnswer = 0; // the answer to every begin-edit request
    bool m_bRecord = true; // whether the notes below are written
    std::vector<CellNote> m_notes;
    int m_nColumnClicksSeen = 0; // column clicks that reached this parent's own handling

    std::vector<CellNote> Requests() const { return Notes(LVN_BEGINLABELEDITA); }
    std::vector<CellNote> Ends() const { return Notes(LVN_ENDLABELEDITA); }

protected:
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, IDC_RESULT_LIST, m_list); }

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        m_list.InsertColumn(0, "Popularity", LVCFMT_LEFT, 70);
        m_list.InsertColumn(1, "Similar Keywords", LVCFMT_LEFT, 201);
        m_list.InsertColumn(2, "Counter", LVCFMT_LEFT, 70);
        m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_GRIDLINES |
                                LVS_EX_HEADERDRAGDROP | LVS_EX_FULLROWSELECT);
        if (m_bEditLabels) {
            SetWindowLongA(m_list, GWL_STYLE, GetWindowLongA(m_list, GWL_STYLE) | LVS_EDITLABELS);
        }
        return TRUE;
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_NOTIFY) {
            const auto* pInfo = reinterpret_cast<const NMLVDISPINFOA*>(lParam);
            const UINT code = pInfo->hdr.code;
            if (code == LVN_BEGINLABELEDITA || code == LVN_ENDLABELEDITA) {
                if (m_bRecord) {
                    m_notes.push_back(
                        {code, pInfo->hdr.idFrom, wParam, pInfo->item.iItem, pInfo->item.iSubItem,
                         pInfo->item.pszText ? std::optional<std::string>(pInfo->item.pszText)
                                             : std::nullopt,
                         pInfo->item.cchTextMax});
                }
                if (code == LVN_BEGINLABELEDITA)
                    return m_nAnswer;
            }
        }
        return CDialog::WindowProc(message, wParam, lParam);
    }

    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
        if (reinterpret_cast<const NMHDR*>(lParam)->code == LVN_COLUMNCLICK)
            ++m_nColumnClicksSeen;
        return CDialog::OnNotify(wParam, lParam, pResult);
    }

private:
    std::vector<CellNote> Notes(UINT code) const {
        std::vector<CellNote> notes;
        for (const CellNote& note : m_notes) {
            if (note.code == code)
                notes.push_back(note);
        }
        return notes;
    }

    bool m_bEditLabels;
};
