#pragma once

// The program's ANSI code page: the request's term arrives in it and the page is sent in it.
// Conversions go through the platform's converter (CodePageConvert.h): glibc's iconv, or
// Windows' own code page functions.

#include <string>
#include <vector>

namespace tarvelo {

class CCodePage {
public:
    // Accepts a Windows code page number ("1252"), "CP1252", "windows-1252" or another name
    // the converter knows ("ISO-8859-15", "UTF-8"). Throws std::invalid_argument for an
    // unknown one.
    explicit CCodePage(const std::string& name = "1252");

    // The code page of the program's pages (--codepage): one a Windows program can have as
    // its ANSI code page, which keeps ASCII as ASCII: 874, 932, 936, 949, 950, 1250-1258 or
    // UTF-8, by number ("1252"), "CP1252", "windows-1252", or the name browsers know it by
    // ("shift_jis", "gbk", "euc-kr", "big5", "utf-8"). Throws std::invalid_argument for another.
    static CCodePage ForPages(const std::string& name);

    // The converter's name of the code page, and the charset label the page declares.
    const std::string& SystemName() const { return m_strSystem; }
    const std::string& Label() const { return m_strLabel; }

    // False when the bytes are not valid in the code page.
    bool ToUtf8(const std::string& bytes, std::string& utf8) const;
    // False when the text has a character the code page cannot write.
    bool FromUtf8(const std::string& utf8, std::string& bytes) const;

private:
    std::string m_strSystem;
    std::string m_strLabel;
};

// The numbers of the code pages CCodePage::ForPages accepts, UTF-8 aside: 874, 932, 936, 949,
// 950, 1250 to 1258.
std::vector<unsigned> AnsiCodePageNumbers();

} // namespace tarvelo
