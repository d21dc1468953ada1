#pragma once

#include "framework/Exception.h"
#include "framework/String.h"

#include <windows.h>

// A file opened by path. Opening reports failure by its result; reading and writing throw
// CFileException.
class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyNone = 0x0040,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
    };

    CFile() = default;
    ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    BOOL Open(const char* pszFileName, UINT nOpenFlags, CFileException* pError = nullptr);
    void Write(const void* pBuffer, UINT nCount);
    void Close();
    // Closes without throwing, for paths that are already failing.
    void Abort();

    const CString& GetFilePath() const { return m_strFileName; }

private:
    [[noreturn]] void ThrowOsError(LONG lOsError) const;

    HANDLE m_hFile = INVALID_HANDLE_VALUE;
    CString m_strFileName;
};
