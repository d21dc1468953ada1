/*
 * Turns failures into texts for the user. CauseFromOsError folds a Windows error code into a
 * cause, GetErrorMessage uses that cause as an index into its table of texts, and ReportError
 * shows the result. The throw helpers raise their exceptions by value, so a handler can catch them
 * by reference to CException.
 */
#include "framework/Exception.h"

#include "framework/App.h"

void CException::ReportError() const {
    AfxMessageBox(GetErrorMessage(), MB_OK | MB_ICONSTOP);
}

// Several codes share one cause: ERROR_LOCK_VIOLATION gives sharingViolation, and a code not
// listed gives generic.
CFileException::Cause CFileException::CauseFromOsError(LONG lOsError) {
    switch (lOsError) {
    case ERROR_FILE_NOT_FOUND:
        return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
        return badPath;
    case ERROR_TOO_MANY_OPEN_FILES:
        return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
        return accessDenied;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return sharingViolation;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return diskFull;
    case ERROR_CRC:
    case ERROR_GEN_FAILURE:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
        return hardIO;
    default:
        return generic;
    }
}

CString CFileException::GetErrorMessage() const {
    // The order must follow the Cause enumerators: fileNotFound is 1 and picks "%s was not
    // found.". The assertion below checks the number of texts, not their order, and relies on
    // hardIO being the last cause.
    static const char* const kTexts[] = {
        "An unexpected error occurred while accessing %s.",
        "%s was not found.",
        "%s contains an invalid path.",
        "%s could not be opened because there are too many open files.",
        "Access to %s was denied.",
        "A sharing violation occurred while accessing %s.",
        "Disk full while accessing %s.",
        "A hardware I/O error was reported while accessing %s.",
    };
    static_assert(sizeof(kTexts) / sizeof(kTexts[0]) == hardIO + 1, "one text per cause");
    CString text;
    text.Format(kTexts[m_cause],
                m_strFileName.IsEmpty() ? "an unnamed file" : m_strFileName.GetString());
    return text;
}

void ReportUnexpectedException() {
    AfxMessageBox("An unexpected error occurred.", MB_OK | MB_ICONSTOP);
}

CString CResourceException::GetErrorMessage() const {
    return "A required resource was unavailable.";
}

CString CMemoryException::GetErrorMessage() const {
    return "Out of memory.";
}

void AfxThrowResourceException() {
    throw CResourceException();
}

void AfxThrowMemoryException() {
    throw CMemoryException();
}
