#pragma once

#include <cstdarg>
#include <string>

// A byte string in the system's ANSI code page. It may hold NUL bytes (a reply page can);
// GetString() is always NUL-terminated. Bytes compare as unsigned values.
//
// Note for variadic calls: MinGW cannot pass class objects through "...", so pass
// GetString() to printf-style functions, Format included.
class CString {
public:
    CString() = default;
    CString(const char* psz) : m_str(psz ? psz : "") {}
    CString(const char* pch, int nLength) : m_str(pch, nLength > 0 ? nLength : 0) {}
    CString(char ch, int nRepeat) : m_str(nRepeat > 0 ? nRepeat : 0, ch) {}
    // A wide string or a number must not turn into a byte string by accident.
    CString(const wchar_t*) = delete;
    CString(int) = delete;
    CString(std::nullptr_t) = delete;

    // Attributes
    int GetLength() const { return static_cast<int>(m_str.size()); }
    bool IsEmpty() const { return m_str.empty(); }
    const char* GetString() const { return m_str.c_str(); }
    operator const char*() const { return m_str.c_str(); }
    char GetAt(int nIndex) const { return m_str[nIndex]; }
    char operator[](int nIndex) const { return m_str[nIndex]; }

    // Operations
    void Empty() { m_str.clear(); }
    CString& operator=(const char* psz);
    CString& operator+=(const CString& str);
    CString& operator+=(const char* psz);
    CString& operator+=(char ch);
    CString& Append(const char* pch, int nLength);

    // White space here is the six C bytes: space, \t, \n, \v, \f, \r.
    CString& TrimLeft();
    CString& TrimRight();
    CString& Trim();

    // Replaces every occurrence of pszOld (not empty) by pszNew; returns how many.
    int Replace(const char* pszOld, const char* pszNew);
    // Index of the first occurrence at or after nStart, or -1.
    int Find(const char* pszSub, int nStart = 0) const;
    int Find(char ch, int nStart = 0) const;
    int ReverseFind(char ch) const;

    CString Mid(int nFirst) const;
    CString Mid(int nFirst, int nCount) const;
    CString Left(int nCount) const;
    CString Right(int nCount) const;

    void Format(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
    void AppendFormat(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
    void AppendFormatV(const char* pszFormat, va_list args);

    // Byte-wise, as unsigned values; a prefix sorts first. <0, 0 or >0.
    int Compare(const CString& str) const { return m_str.compare(str.m_str); }

    // Direct access for APIs that fill a buffer: at least nMinLength bytes plus a NUL.
    char* GetBuffer(int nMinLength);
    // nNewLength -1 takes the length up to the first NUL.
    void ReleaseBuffer(int nNewLength = -1);

    friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }
    friend bool operator!=(const CString& a, const CString& b) { return a.m_str != b.m_str; }
    friend bool operator==(const CString& a, const char* b) { return a.m_str == b; }
    friend bool operator!=(const CString& a, const char* b) { return a.m_str != b; }
    friend bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
    friend CString operator+(CString a, const CString& b) { return a += b; }
    friend CString operator+(CString a, const char* b) { return a += b; }
    friend CString operator+(CString a, char b) { return a += b; }
    friend CString operator+(const char* a, const CString& b) { return CString(a) += b; }

private:
    // std::string compares with char_traits<char>, which compares as unsigned char.
    std::string m_str;
};
