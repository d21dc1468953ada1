// The resources Windows reads from both shipped programs before either runs: the application
// manifest (no elevation; the supported Windows versions; and, so that the controls keep their
// look and Windows keeps scaling the windows, no Common Controls 6 and no DPI awareness), the
// version block Explorer shows, and the service's icon, which is the program's.
#include "res/resource.h"
#include "res/version.h"
#include "tests/support/OtherProgram.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

const char* const kPrograms[] = {TARVELO_EXE, TARVELO_SUGGEST_EXE};

// A program's file loaded for its resources only.
class CResources {
public:
    explicit CResources(const char* unixPath)
        : m_hModule(LoadLibraryExA(WindowsPathOf(unixPath).c_str(), nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
    ~CResources() {
        if (m_hModule)
            FreeLibrary(m_hModule);
    }
    CResources(const CResources&) = delete;
    CResources& operator=(const CResources&) = delete;

    bool Loaded() const { return m_hModule != nullptr; }

    // The bytes of one resource; empty when there is none.
    std::string Bytes(LPCSTR type, LPCSTR name) const {
        const HRSRC hInfo = FindResourceA(m_hModule, name, type);
        if (!hInfo)
            return "";
        const void* data = LockResource(LoadResource(m_hModule, hInfo));
        return std::string(static_cast<const char*>(data), SizeofResource(m_hModule, hInfo));
    }

    // The image of the first icon of an icon group, as Explorer picks it for the file.
    std::string FirstIcon(LPCSTR group) const {
        std::string directory = Bytes(RT_GROUP_ICON, group);
        if (directory.empty())
            return "";
        const int id = LookupIconIdFromDirectoryEx(reinterpret_cast<BYTE*>(directory.data()), TRUE,
                                                   32, 32, LR_DEFAULTCOLOR);
        return Bytes(RT_ICON, MAKEINTRESOURCEA(id));
    }

private:
    HMODULE m_hModule;
};

std::string VersionValue(const char* unixPath, const char* name) {
    const std::string path = WindowsPathOf(unixPath);
    DWORD ignored = 0;
    std::vector<char> block(GetFileVersionInfoSizeA(path.c_str(), &ignored));
    char* value = nullptr;
    UINT length = 0;
    const std::string query = std::string("\\StringFileInfo\\040904b0\\") + name;
    if (block.empty() || !GetFileVersionInfoA(path.c_str(), 0, block.size(), block.data()) ||
        !VerQueryValueA(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &length))
        return "(none)";
    return value;
}

TEST(ProgramResources, BothProgramsRunAsInvokerAndKeepTheClassicControlsAndScaling) {
    for (const char* program : kPrograms) {
        SCOPED_TRACE(program);
        const CResources resources(program);
        ASSERT_TRUE(resources.Loaded());
        const std::string manifest =
            resources.Bytes(RT_MANIFEST, CREATEPROCESS_MANIFEST_RESOURCE_ID);
        ASSERT_FALSE(manifest.empty()) << "no application manifest";
        EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
        // Windows 10 and 11, the versions Windows checks the manifest for most.
        EXPECT_NE(manifest.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"), std::string::npos);
        for (const char* unwanted :
             {"Common-Controls", "dependentAssembly", "dpiAware", "dpiAwareness", "activeCodePage"})
            EXPECT_EQ(manifest.find(unwanted), std::string::npos) << unwanted;
    }
}

TEST(ProgramResources, BothProgramsCarryTheProductAndItsVersion) {
    for (const char* program : kPrograms) {
        SCOPED_TRACE(program);
        EXPECT_EQ(VersionValue(program, "ProductName"), "Tarvelo");
        EXPECT_EQ(VersionValue(program, "ProductVersion"), TARVELO_VERSION);
        EXPECT_EQ(VersionValue(program, "FileVersion"), TARVELO_VERSION);
        const std::string name = program;
        EXPECT_EQ(VersionValue(program, "OriginalFilename"), name.substr(name.rfind('/') + 1));
    }
}

TEST(ProgramResources, TheServiceShowsTheProgramsIcon) {
    const CResources tarvelo(TARVELO_EXE), service(TARVELO_SUGGEST_EXE);
    const std::string icon = tarvelo.FirstIcon(MAKEINTRESOURCEA(IDR_MAINFRAME));
    ASSERT_FALSE(icon.empty());
    EXPECT_EQ(service.FirstIcon(MAKEINTRESOURCEA(1)), icon);
}

} // namespace
