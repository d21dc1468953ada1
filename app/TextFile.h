#pragma once

#include "framework/String.h"

// Saves text as a file's whole content, exactly its bytes. The target is opened first as the
// save always has (created when missing, shared with nobody); the text then goes into a new
// file in the same folder, which replaces the target only once it is complete. So a failed
// write leaves the old file as it was and no partial file.
//
// FALSE when the target cannot be created or opened. A failure while writing throws
// CFileException naming the target.
bool SaveTextFile(const CString& strPath, const CString& strText);
