// The link label's hand cursor, with a stand-in Help program put into the Windows directory for
// the test (Wine has none there): its cursor 106, told apart by its hotspot, shows over the link.
// A process of its own, since the label tries to load the cursor once per process.
#include "tests/app/AboutBoxTest.h"

#include "tests/support/OtherProgram.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The stand-in copied to WINDOWS\winhlp32.exe while the object lives. Wine would load its own
// built-in winhlp32 (no cursors) in its place, so a load-order setting prefers the file while
// the object lives.
class CHelpProgramInPlace {
public:
    CHelpProgramInPlace() {
        RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\DllOverrides", 0, nullptr, 0,
                        KEY_SET_VALUE, nullptr, &m_hOverrides, nullptr);
        static const char kNative[] = "native";
        RegSetValueExA(m_hOverrides, "winhlp32.exe", 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(kNative), sizeof(kNative));
        char szPath[MAX_PATH];
        GetWindowsDirectoryA(szPath, MAX_PATH);
        m_strPath = std::string(szPath) + "\\winhlp32.exe";
        m_bCopied =
            CopyFileA(WindowsPathOf(HELP_PROGRAM_STAND_IN).c_str(), m_strPath.c_str(), TRUE);
    }
    ~CHelpProgramInPlace() {
        if (m_bCopied)
            DeleteFileA(m_strPath.c_str());
        RegDeleteValueA(m_hOverrides, "winhlp32.exe");
        RegCloseKey(m_hOverrides);
    }
    bool Copied() const { return m_bCopied; }
    const std::string& Path() const { return m_strPath; }

private:
    HKEY m_hOverrides = nullptr;
    std::string m_strPath;
    BOOL m_bCopied = FALSE;
};

TEST(HandCursor, FromTheHelpProgramsCursor106) {
    const CHelpProgramInPlace helpProgram;
    ASSERT_TRUE(helpProgram.Copied())
        << "could not put the stand-in at " << helpProgram.Path() << " (is one there already?)";
    COpenAboutBox about;
    const HCURSOR hCursor = CursorOverTheLink(about);
    const POINT hotspot = HotspotOf(hCursor);
    EXPECT_EQ(hotspot.x, kStandInHandHotspot.x);
    EXPECT_EQ(hotspot.y, kStandInHandHotspot.y);
    // Loaded once: a second box shows the same cursor without the program.
    DeleteFileA(helpProgram.Path().c_str());
    COpenAboutBox again;
    EXPECT_EQ(CursorOverTheLink(again), hCursor);
}

} // namespace
