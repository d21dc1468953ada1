/*
 * Converts text between UTF-8 and a code page given by number or by name, using iconv. The
 * constructor turns the name into an iconv name and a label, and throws when iconv does not know
 * it. Both conversion methods then go through Convert, which takes its descriptor from a cache
 * held by each thread. A failed conversion returns false.
 */
#include "service/src/CodePage.h"

#include <cctype>
#include <cerrno>
#include <iconv.h>
#include <map>
#include <memory>
#include <stdexcept>

namespace tarvelo {
namespace {

struct CIconvHandle {
    iconv_t handle = reinterpret_cast<iconv_t>(-1);
    CIconvHandle(const std::string& to, const std::string& from)
        : handle(iconv_open(to.c_str(), from.c_str())) {}
    ~CIconvHandle() {
        if (handle != reinterpret_cast<iconv_t>(-1))
            iconv_close(handle);
    }
    // A copy would close the same descriptor twice.
    CIconvHandle(const CIconvHandle&) = delete;
    CIconvHandle& operator=(const CIconvHandle&) = delete;
};

// The cache is per thread because an iconv descriptor carries conversion state and must not be
// used by two threads at once; a pair that iconv refuses is kept too, as -1.
iconv_t Descriptor(const std::string& to, const std::string& from) {
    thread_local std::map<std::pair<std::string, std::string>, std::unique_ptr<CIconvHandle>> cache;
    auto& slot = cache[{to, from}];
    if (!slot)
        slot = std::make_unique<CIconvHandle>(to, from);
    return slot->handle;
}

bool Convert(const std::string& to, const std::string& from, const std::string& in,
             std::string& out) {
    iconv_t cd = Descriptor(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    // Returns the cached descriptor to its initial state, which an earlier failed conversion may
    // have left.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    out.assign(in.size() * 4 + 8, '\0');
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char* dst = out.data();
    std::size_t dstLeft = out.size();
    // The second call flushes what a stateful encoding still owes; too little room counts as
    // failure, like bad input.
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1) ||
        iconv(cd, nullptr, nullptr, &dst, &dstLeft) == static_cast<std::size_t>(-1)) {
        out.clear();
        return false;
    }
    out.resize(out.size() - dstLeft);
    return true;
}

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

// "1252" and "cp1252" give CP1252 with the label windows-1252, "850" is labelled cp850, "65001"
// gives UTF-8; other names go to iconv in capitals.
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
        m_strIconv = "UTF-8";
        m_strLabel = "utf-8";
    } else if (!number.empty()) {
        m_strIconv = "CP" + number;
        m_strLabel = (number.size() == 4 && number.rfind("125", 0) == 0) ? "windows-" + number
                                                                         : "cp" + number;
    } else {
        m_strIconv = upper;
        m_strLabel = name;
    }
    const iconv_t probe = iconv_open("UTF-8", m_strIconv.c_str());
    if (probe == reinterpret_cast<iconv_t>(-1))
        throw std::invalid_argument("unknown code page \"" + name + "\"");
    iconv_close(probe);
}

bool CCodePage::ToUtf8(const std::string& bytes, std::string& utf8) const {
    return Convert("UTF-8", m_strIconv, bytes, utf8);
}

bool CCodePage::FromUtf8(const std::string& utf8, std::string& bytes) const {
    return Convert(m_strIconv, "UTF-8", utf8, bytes);
}

} // namespace tarvelo
