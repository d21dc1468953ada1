/*
 * Turns the spellings of a code page name into two strings, the converter's name and the label for
 * browsers, and forwards conversions to the platform's converter under the first. A Windows number
 * is taken out of the name where there is one, and a fixed table gives its label. ForPages admits
 * only pages of that table and hands the bare number to the constructor, while the constructor
 * itself takes whatever name the converter knows. Both throw on a name they refuse, so an object
 * that exists has a name the converter accepted.
 */
#include "service/src/text/CodePage.h"

#include "service/src/text/CodePageConvert.h"

#include <cctype>
#include <stdexcept>

namespace tarvelo {
namespace {

// Empty text is refused so that "CP" or "WINDOWS-" with nothing after it does not count as a
// number.
bool AllDigits(const std::string& s) {
    if (s.empty())
        return false;
    for (const char ch : s)
        if (!std::isdigit(static_cast<unsigned char>(ch)))
            return false;
    return true;
}

// The cast to unsigned char matters: toupper is undefined for the negative values a plain char can
// have.
std::string Upper(std::string s) {
    for (char& ch : s)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

// The ANSI code pages of Windows, with the charset label browsers know each by.
struct SAnsiCodePage {
    const char* number;
    const char* label;
};
constexpr SAnsiCodePage kAnsiCodePages[] = {
    {"874", "windows-874"},   {"932", "shift_jis"},     {"936", "gbk"},
    {"949", "euc-kr"},        {"950", "big5"},          {"1250", "windows-1250"},
    {"1251", "windows-1251"}, {"1252", "windows-1252"}, {"1253", "windows-1253"},
    {"1254", "windows-1254"}, {"1255", "windows-1255"}, {"1256", "windows-1256"},
    {"1257", "windows-1257"}, {"1258", "windows-1258"}, {"65001", "utf-8"},
};

// Compares as text, so "0874" does not find "874". The pointer leads into the constant table and
// stays valid; an empty number finds nothing.
const SAnsiCodePage* AnsiCodePage(const std::string& number) {
    for (const SAnsiCodePage& page : kAnsiCodePages)
        if (number == page.number)
            return &page;
    return nullptr;
}

// The number in "1252", "CP1252", "windows-1252" (upper case), or "".
std::string NumberIn(const std::string& upper) {
    if (AllDigits(upper))
        return upper;
    if (upper.rfind("CP", 0) == 0 && AllDigits(upper.substr(2)))
        return upper.substr(2);
    if (upper.rfind("WINDOWS-", 0) == 0 && AllDigits(upper.substr(8)))
        return upper.substr(8);
    return std::string();
}

} // namespace

std::vector<unsigned> AnsiCodePageNumbers() {
    std::vector<unsigned> numbers;
    for (const SAnsiCodePage& page : kAnsiCodePages)
        if (std::string(page.number) != "65001")
            numbers.push_back(static_cast<unsigned>(std::stoul(page.number)));
    return numbers;
}

CCodePage CCodePage::ForPages(const std::string& name) {
    const std::string upper = Upper(name);
    std::string number = NumberIn(upper);
    if (upper == "UTF-8" || upper == "UTF8")
        number = "65001";
    // Labels are compared in upper case on both sides, so "Shift_JIS" becomes 932. A name that
    // matches nothing leaves number empty, or outside the table as "CP437" does with 437, and the
    // lookup below then refuses it.
    for (const SAnsiCodePage& page : kAnsiCodePages)
        if (upper == Upper(page.label))
            number = page.number;
    if (!AnsiCodePage(number))
        throw std::invalid_argument(
            "the code page \"" + name +
            "\" is not one a Windows program has as its ANSI code page; give 874, 932, 936, "
            "949, 950, 1250 to 1258 or UTF-8 (as a number, CPnnnn or windows-nnnn)");
    // Passing the number rather than the name gives every spelling the same result: "gbk" and
    // "windows-936" both become system name "CP936" with label "gbk".
    return CCodePage(number);
}

// "1252" becomes "CP1252" with label "windows-1252"; "437", a number outside the table, becomes
// "CP437" with label "cp437".
CCodePage::CCodePage(const std::string& name) {
    const std::string upper = Upper(name);
    const std::string number = NumberIn(upper);
    if (number == "65001") {
        m_strSystem = "UTF-8";
        m_strLabel = "utf-8";
    } else if (!number.empty()) {
        m_strSystem = "CP" + number;
        const SAnsiCodePage* ansi = AnsiCodePage(number);
        m_strLabel = ansi ? ansi->label : "cp" + number;
    } else {
        // A name without a number goes to the converter in upper case, but the label keeps the
        // caller's spelling.
        m_strSystem = upper;
        m_strLabel = name;
    }
    if (!codepage::Known(m_strSystem))
        throw std::invalid_argument("unknown code page \"" + name + "\"");
}

bool CCodePage::ToUtf8(const std::string& bytes, std::string& utf8) const {
    return codepage::ToUtf8(m_strSystem, bytes, utf8);
}

bool CCodePage::FromUtf8(const std::string& utf8, std::string& bytes) const {
    return codepage::FromUtf8(m_strSystem, utf8, bytes);
}

} // namespace tarvelo
