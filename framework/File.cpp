/*
 * Holds one Windows file handle, with INVALID_HANDLE_VALUE meaning closed. Open reports failure by
 * its result and the optional pError, while Write and Close throw a CFileException that carries
 * the path. Abort ignores errors, so the destructor and a repeated Open can use it.
 */
#include "framework/File.h"

CFile::~CFile() {
    Abort();
}

BOOL CFile::Open(const char* pszFileName, UINT nOpenFlags, CFileException* pError) {
    Abort();
    DWORD access = 0;
    // The low two bits hold the access mode: modeCreate | modeWrite is 0x1001, which masks to 1.
    switch (nOpenFlags & 3) {
    case modeRead:
        access = GENERIC_READ;
        break;
    case modeWrite:
        access = GENERIC_WRITE;
        break;
    default:
        access = GENERIC_READ | GENERIC_WRITE;
        break;
    }
    DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    if (nOpenFlags & shareExclusive)
        share = 0;
    else if (nOpenFlags & shareDenyWrite)
        share = FILE_SHARE_READ;
    DWORD disposition = OPEN_EXISTING;
    // modeCreate alone empties an existing file; adding modeNoTruncate keeps its contents.
    if (nOpenFlags & modeCreate)
        disposition = (nOpenFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;

    m_hFile = CreateFileA(pszFileName, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                          nullptr);
    if (m_hFile == INVALID_HANDLE_VALUE) {
        if (pError) {
            const LONG error = static_cast<LONG>(GetLastError());
            *pError = CFileException(CFileException::CauseFromOsError(error), error, pszFileName);
        }
        return FALSE;
    }
    m_strFileName = pszFileName;
    return TRUE;
}

void CFile::Write(const void* pBuffer, UINT nCount) {
    DWORD written = 0;
    if (!WriteFile(m_hFile, pBuffer, nCount, &written, nullptr))
        ThrowOsError(static_cast<LONG>(GetLastError()));
    // A short write that WriteFile reports as successful is treated as a full disk.
    if (written < nCount)
        ThrowOsError(ERROR_DISK_FULL);
}

void CFile::Close() {
    if (m_hFile == INVALID_HANDLE_VALUE)
        return;
    const BOOL closed = CloseHandle(m_hFile);
    const LONG error = static_cast<LONG>(GetLastError());
    // Cleared before the throw, so the destructor does not close the handle again.
    m_hFile = INVALID_HANDLE_VALUE;
    if (!closed)
        ThrowOsError(error);
}

void CFile::Abort() {
    if (m_hFile != INVALID_HANDLE_VALUE)
        CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
}

void CFile::ThrowOsError(LONG lOsError) const {
    throw CFileException(CFileException::CauseFromOsError(lOsError), lOsError, m_strFileName);
}
