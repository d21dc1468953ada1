#include "service/src/text/CodePage.h"

#include "service/src/text/CodePageConvert.h"

#include <cctype>
#include <stdexcept>

namespace tarvelo {
namespace {

bool AllDigits(const std::string& s) {
    if (s.empty())
        return false;
    for (const char ch : s)
        if (!std::isdigit(static_cast<unsigned char>(ch)))
            return false;
    return true;
}

std::string Upper(std::string s) {
    for (char& ch : s)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

} // namespace

CCodePage::CCodePage(const std::string& name) {
    const std::string upper = Upper(name);
    std::string number;
    if (AllDigits(upper))
        number = upper;
    else if (upper.rfind("CP", 0) == 0 && AllDigits(upper.substr(2)))
        number = upper.substr(2);
    else if (upper.rfind("WINDOWS-", 0) == 0 && AllDigits(upper.substr(8)))
        number = upper.substr(8);
    if (number == "65001") {
        m_strSystem = "UTF-8";
        m_strLabel = "utf-8";
    } else if (!number.empty()) {
        m_strSystem = "CP" + number;
        m_strLabel = (number.size() == 4 && number.rfind("125", 0) == 0) ? "windows-" + number
                                                                         : "cp" + number;
    } else {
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
