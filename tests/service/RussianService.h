#pragma once

// What the tests of the Windows service on a Russian Windows share: the service beside the test
// program, run to its end, and text in code page 1251 as the program's ANSI controls hold it.

#include "service/src/platform/WindowsText.h"
#include "tests/support/ProcessOutput.h"

#include <windows.h>

#include <filesystem>
#include <string>

namespace tarvelo::test {

constexpr DWORD kPatience = 20000; // ms; a bound, not an expected duration

inline std::string SuggestExe() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return (std::filesystem::path(path).parent_path() / TARVELO_SUGGEST_EXE).string();
}

inline SRun Suggest(const std::string& arguments) {
    return RunCaptured(Widen("\"" + SuggestExe() + "\" " + arguments), kPatience);
}

inline std::string In1251(const std::wstring& text) {
    std::string bytes(text.size(), '\0');
    bytes.resize(static_cast<std::size_t>(
        WideCharToMultiByte(1251, 0, text.data(), static_cast<int>(text.size()), bytes.data(),
                            static_cast<int>(bytes.size()), nullptr, nullptr)));
    return bytes;
}

} // namespace tarvelo::test
