// Resource identifiers of Tarvelo, shared by the resource script and the C++ code.
// Plain #defines only: windres reads this header through the C preprocessor.
#pragma once

// Unnamed static controls.
#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

// System-menu command; it must keep the low four bits clear because
// WM_SYSCOMMAND handlers compare it masked with 0xFFF0.
#define IDM_ABOUTBOX 0x0010

// Dialog templates.
#define IDD_ABOUTBOX    100
#define IDD_MAIN_DIALOG 102

// String table: the system-menu item and the button tooltips.
#define IDS_ABOUTBOX       101
#define IDS_TIP_COPY_TEXT  102
#define IDS_TIP_SAVE_TEXT  103
#define IDS_TIP_CLEAR_ALL  104
#define IDS_TIP_META_TAGS  105
#define IDS_TIP_WORDS_LIST 106
#define IDS_TIP_COMMA_LIST 107
#define IDS_TIP_EXIT       108
#define IDS_TIP_SEARCH     109

// Application icon (16x16 and 32x32 images).
#define IDR_MAINFRAME 128

// Button icons, 16x16. 130 is taken by the menu.
#define IDI_COPY_TEXT  129
#define IDI_CLEAR_ALL  131
#define IDI_META_TAGS  132
#define IDI_EXIT       133
#define IDI_SAVE_TEXT  134
#define IDI_WORDS_LIST 135
#define IDI_COMMA_LIST 136
#define IDI_SEARCH     137

// Menu bar of the main dialog.
#define IDR_MAIN_MENU 130

// Controls of the main dialog, in template order of their ids.
#define IDC_RESULT_LIST 1000
#define IDC_TEXT_PANEL  1001
#define IDC_KEYWORD     1002
#define IDC_SEARCH      1003
#define IDC_CLEAR_ALL   1004
#define IDC_COPY_TEXT   1005
#define IDC_META_TAGS   1006
#define IDC_SAVE_TEXT   1007
#define IDC_WORDS_LIST  1008
#define IDC_EXIT        1009
#define IDC_COMMA_LIST  1010

// Controls of the About box. The link label shares its value with
// IDC_COMMA_LIST; the two live in different dialogs.
#define IDC_WEB_ADDRESS 1010

// Completion notice a lookup worker sends the main dialog as WM_COMMAND.
#define ID_LOOKUP_DONE 1025

// In-place cell editor of the result list, created at run time.
#define IDC_CELL_EDIT 30000

// Menu commands.
#define ID_FILE_SAVE_TEXT    32771
#define ID_FILE_EXIT         32772
#define ID_TOOLS_SEARCH      32774
#define ID_TOOLS_CLEAR       32775
#define ID_TOOLS_COPY        32776
#define ID_TOOLS_COLUMN_LIST 32777
#define ID_TOOLS_COMMA_LIST  32778
#define ID_TOOLS_META_TAGS   32779
#define ID_HELP_PAGE         32780
