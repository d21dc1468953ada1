#pragma once

#include "framework/App.h"

// Runs the main dialog modally; the program ends when it ends.
class CMainApp : public CWinApp {
public:
    BOOL InitInstance() override;
};

extern CMainApp theApp;

// The application's name, the caption of its message boxes.
constexpr const char kAppName[] = "Tarvelo";
