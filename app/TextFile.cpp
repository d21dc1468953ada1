/*
 * Replaces a file's content in steps: the target is opened to show that it can be written, the
 * text goes to a temporary file beside it, and a move puts that file in the target's place.
 */
#include "app/TextFile.h"

#include "framework/File.h"

#include <windows.h>

namespace {

CString FolderOf(const CString& strPath) {
    const int slash = strPath.ReverseFind('\\');
    return slash < 0 ? CString(".") : strPath.Left(slash + 1);
}

[[noreturn]] void ThrowLastError(const CString& strPath) {
    const LONG error = static_cast<LONG>(GetLastError());
    throw CFileException(CFileException::CauseFromOsError(error), error, strPath);
}

} // namespace

bool SaveTextFile(const CString& strPath, const CString& strText) {
    // Must be asked before the open, which creates a missing file; the cleanup below deletes only
    // a target that was not there before.
    const bool existed = GetFileAttributesA(strPath) != INVALID_FILE_ATTRIBUTES;
    CFile target;
    if (!target.Open(strPath, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite |
                                  CFile::shareExclusive))
        return false;

    char szTempPath[MAX_PATH];
    if (!GetTempFileNameA(FolderOf(strPath), "tvo", 0, szTempPath)) {
        target.Abort();
        if (!existed)
            DeleteFileA(strPath);
        ThrowLastError(strPath);
    }
    try {
        CFile temp;
        if (!temp.Open(szTempPath, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive))
            ThrowLastError(strPath);
        temp.Write(strText.GetString(), strText.GetLength());
        temp.Close();
    } catch (CFileException& e) {
        DeleteFileA(szTempPath);
        target.Abort();
        if (!existed)
            DeleteFileA(strPath);
        e.m_strFileName = strPath;
        throw;
    }
    // The exclusive handle must go first, or the move could not replace the file.
    target.Close();
    if (!MoveFileExA(szTempPath, strPath, MOVEFILE_REPLACE_EXISTING)) {
        // DeleteFileA can overwrite the last error, so the move's own code is kept and restored
        // for the exception.
        const DWORD error = GetLastError();
        DeleteFileA(szTempPath);
        SetLastError(error);
        ThrowLastError(strPath);
    }
    return true;
}
