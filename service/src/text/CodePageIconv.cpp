/*
 * Converts between UTF-8 and a named code page with iconv, all or nothing: one invalid or
 * unwritable character fails the whole text and leaves the output empty. Both directions share one
 * routine, which takes its descriptor from a cache of the calling thread, so no lock is needed.
 */
#include "service/src/text/CodePageConvert.h"

#include <iconv.h>
#include <map>
#include <memory>

namespace tarvelo::codepage {
namespace {

// Each thread keeps its own conversion descriptors.
struct CIconvHandle {
    iconv_t handle = reinterpret_cast<iconv_t>(-1);
    CIconvHandle(const std::string& to, const std::string& from)
        : handle(iconv_open(to.c_str(), from.c_str())) {}
    ~CIconvHandle() {
        if (handle != reinterpret_cast<iconv_t>(-1))
            iconv_close(handle);
    }
    CIconvHandle(const CIconvHandle&) = delete;
    CIconvHandle& operator=(const CIconvHandle&) = delete;
};

// A failed open is cached as well, so a pair iconv does not know is tried once per thread. The
// descriptors are closed when the thread ends.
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
    // Puts the descriptor back to its initial state, since an earlier text that failed midway may
    // have left it in another.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Room for four bytes out of each byte in, and 8 for shift sequences: 3 bytes get 20. Too
    // little room would make iconv fail and the text look invalid.
    out.assign(in.size() * 4 + 8, '\0');
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char* dst = out.data();
    std::size_t dstLeft = out.size();
    // The second call, without input, writes out what the converter still holds back and a closing
    // shift sequence; without it the end of a text in a stateful encoding could be lost.
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1) ||
        iconv(cd, nullptr, nullptr, &dst, &dstLeft) == static_cast<std::size_t>(-1)) {
        out.clear();
        return false;
    }
    out.resize(out.size() - dstLeft);
    return true;
}

} // namespace

bool Known(const std::string& system) {
    const iconv_t probe = iconv_open("UTF-8", system.c_str());
    if (probe == reinterpret_cast<iconv_t>(-1))
        return false;
    iconv_close(probe);
    return true;
}

bool ToUtf8(const std::string& system, const std::string& bytes, std::string& utf8) {
    return Convert("UTF-8", system, bytes, utf8);
}

bool FromUtf8(const std::string& system, const std::string& utf8, std::string& bytes) {
    return Convert(system, "UTF-8", utf8, bytes);
}

} // namespace tarvelo::codepage
