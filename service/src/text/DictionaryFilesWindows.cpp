#include "service/src/text/DictionaryFiles.h"

#include <windows.h>

namespace tarvelo {
namespace {

// The folder beside the running program. The platform layer has the program's path too, but
// the text layer sits below it.
std::wstring FolderBesideProgram() {
    wchar_t exe[MAX_PATH * 2];
    const DWORD length = GetModuleFileNameW(nullptr, exe, MAX_PATH * 2);
    if (length == 0 || length >= MAX_PATH * 2)
        return {};
    std::wstring path(exe, length);
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash) + L"\\dictionaries";
}

std::wstring Folder() {
    wchar_t value[MAX_PATH * 2];
    const DWORD length = GetEnvironmentVariableW(L"TARVELO_DICTIONARIES", value, MAX_PATH * 2);
    if (length > 0 && length < MAX_PATH * 2)
        return std::wstring(value, length);
    return FolderBesideProgram();
}

// The path in the ANSI code page, exactly (no best-fit letters); false when it has a character
// that code page cannot write.
bool InAnsiCodePage(const std::wstring& path, std::string& ansi) {
    BOOL lossy = FALSE;
    const int size = static_cast<int>(path.size());
    const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.data(), size, nullptr,
                                           0, nullptr, &lossy);
    if (length <= 0 || lossy)
        return false;
    ansi.assign(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.data(), size, ansi.data(), length,
                        nullptr, &lossy);
    return !lossy;
}

} // namespace

std::string DictionaryFilePath(const std::string& fileName) {
    const std::wstring folder = Folder();
    if (folder.empty())
        return {};
    std::string ansi;
    if (InAnsiCodePage(folder, ansi))
        return ansi + "\\" + fileName;
    // A folder such as C:\Users\Łukasz\... in a Western code page: its short name is ASCII
    // where the volume keeps short names.
    wchar_t shortPath[MAX_PATH * 2];
    const DWORD length = GetShortPathNameW(folder.c_str(), shortPath, MAX_PATH * 2);
    if (length == 0 || length >= MAX_PATH * 2 ||
        !InAnsiCodePage(std::wstring(shortPath, length), ansi))
        return {};
    return ansi + "\\" + fileName;
}

} // namespace tarvelo
