/*
 * Implements the byte string on top of one std::string, so lengths come from the stored size and
 * NUL bytes survive cutting and trimming. A const char* passed without a length ends at its first
 * NUL. Searches report a miss as -1, and cuts clamp their ranges instead of failing. GetBuffer
 * opens the storage to an outside writer, and ReleaseBuffer must follow to set the real length.
 */
#include "framework/String.h"

#include <cstdio>
#include <cstring>

namespace {

bool IsWhiteSpace(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

} // namespace

CString& CString::operator=(const char* psz) {
    m_str.assign(psz ? psz : "");
    return *this;
}

CString& CString::operator+=(const CString& str) {
    m_str += str.m_str;
    return *this;
}

CString& CString::operator+=(const char* psz) {
    // Null adds nothing here, whereas assigning null empties the string.
    if (psz)
        m_str += psz;
    return *this;
}

CString& CString::operator+=(char ch) {
    m_str += ch;
    return *this;
}

CString& CString::Append(const char* pch, int nLength) {
    if (nLength > 0)
        m_str.append(pch, nLength);
    return *this;
}

CString& CString::TrimLeft() {
    size_t first = 0;
    while (first < m_str.size() && IsWhiteSpace(m_str[first]))
        ++first;
    m_str.erase(0, first);
    return *this;
}

CString& CString::TrimRight() {
    size_t end = m_str.size();
    while (end > 0 && IsWhiteSpace(m_str[end - 1]))
        --end;
    m_str.resize(end);
    return *this;
}

CString& CString::Trim() {
    // Right end first, so that TrimLeft has fewer bytes to move.
    return TrimRight().TrimLeft();
}

int CString::Replace(const char* pszOld, const char* pszNew) {
    const size_t oldLength = std::strlen(pszOld);
    if (oldLength == 0)
        return 0;
    // Built anew in one pass: replacing in place would move the tail once per occurrence.
    std::string result;
    int count = 0;
    size_t from = 0;
    for (size_t at = m_str.find(pszOld, 0, oldLength); at != std::string::npos;
         at = m_str.find(pszOld, from, oldLength)) {
        // With "--" replaced by "+" in "a--b--", the matches at 1 and 4 append "a+" and "b+",
        // giving "a+b+". The search resumes after the match in the old text, so text from pszNew
        // is never matched again.
        result.append(m_str, from, at - from).append(pszNew);
        from = at + oldLength;
        ++count;
    }
    if (count > 0) {
        result.append(m_str, from, std::string::npos);
        m_str.swap(result);
    }
    return count;
}

int CString::Find(const char* pszSub, int nStart) const {
    // nStart may equal the length: an empty pszSub is then found there, and any other gives -1.
    if (nStart < 0 || nStart > GetLength())
        return -1;
    const size_t at = m_str.find(pszSub, nStart);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::Find(char ch, int nStart) const {
    if (nStart < 0 || nStart > GetLength())
        return -1;
    const size_t at = m_str.find(ch, nStart);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(char ch) const {
    const size_t at = m_str.rfind(ch);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

CString CString::Mid(int nFirst) const {
    return Mid(nFirst, GetLength());
}

CString CString::Mid(int nFirst, int nCount) const {
    // A negative start becomes 0 without shortening nCount: Mid(-2, 3) of "abcde" is "abc".
    if (nFirst < 0)
        nFirst = 0;
    if (nFirst >= GetLength() || nCount <= 0)
        return CString();
    CString result;
    result.m_str = m_str.substr(nFirst, nCount);
    return result;
}

CString CString::Left(int nCount) const {
    return Mid(0, nCount);
}

CString CString::Right(int nCount) const {
    if (nCount >= GetLength())
        return *this;
    return Mid(GetLength() - nCount, nCount);
}

void CString::Format(const char* pszFormat, ...) {
    // Cleared before the arguments are read, so none may point into this string.
    m_str.clear();
    va_list args;
    va_start(args, pszFormat);
    AppendFormatV(pszFormat, args);
    va_end(args);
}

void CString::AppendFormat(const char* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    AppendFormatV(pszFormat, args);
    va_end(args);
}

void CString::AppendFormatV(const char* pszFormat, va_list args) {
    // The measuring pass uses up its va_list, so it runs on a copy and args stays fresh for the
    // writing pass.
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, pszFormat, measure);
    va_end(measure);
    if (length <= 0)
        return;
    const size_t oldSize = m_str.size();
    // Appending "42" to "n=": length is 2, the string grows from 2 to 5 to hold the NUL vsnprintf
    // writes, then drops to 4.
    m_str.resize(oldSize + length + 1);
    std::vsnprintf(&m_str[oldSize], length + 1, pszFormat, args);
    m_str.resize(oldSize + length);
}

char* CString::GetBuffer(int nMinLength) {
    // The string only grows here, and its old bytes remain until the caller overwrites them.
    if (nMinLength > GetLength())
        m_str.resize(nMinLength);
    return &m_str[0];
}

void CString::ReleaseBuffer(int nNewLength) {
    if (nNewLength < 0)
        nNewLength = static_cast<int>(std::strlen(m_str.c_str()));
    m_str.resize(nNewLength);
}
