#pragma once

#include "framework/String.h"

#include <windows.h>

// Exceptions the framework throws. The window procedure catches those that escape a handler
// and reports them in a message box, then carries on.
class CException {
public:
    virtual ~CException() = default;
    virtual CString GetErrorMessage() const = 0;
    // Shows the error text with the stop icon.
    void ReportError() const;
};

class CFileException : public CException {
public:
    enum Cause {
        generic,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        sharingViolation,
        diskFull,
        hardIO,
    };

    CFileException() = default;
    CFileException(Cause cause, LONG lOsError, const char* pszFileName)
        : m_cause(cause), m_lOsError(lOsError), m_strFileName(pszFileName) {}

    // The cause that a Windows error code stands for.
    static Cause CauseFromOsError(LONG lOsError);

    CString GetErrorMessage() const override;

    Cause m_cause = generic;
    LONG m_lOsError = 0;
    CString m_strFileName;
};

// A window, class or other system resource that could not be made.
class CResourceException : public CException {
public:
    CString GetErrorMessage() const override;
};

// Memory that could not be allocated.
class CMemoryException : public CException {
public:
    CString GetErrorMessage() const override;
};

[[noreturn]] void AfxThrowResourceException();
[[noreturn]] void AfxThrowMemoryException();

// Reports an exception that is not the framework's own.
void ReportUnexpectedException();
