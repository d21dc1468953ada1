#pragma once

// Thin wrappers of the standard controls: one inline function per message the program sends.
// The larger ones have headers of their own.

#include "framework/HeaderCtrl.h"
#include "framework/ListCtrl.h"
#include "framework/Wnd.h"

class CEdit : public CWnd {};

class CButton : public CWnd {};

class CStatic : public CWnd {};
