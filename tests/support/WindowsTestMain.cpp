// The entry point of the Windows test programs: the application object the framework expects
// (named as the program, so message boxes carry its caption), then every test.
#include "framework/App.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    CWinApp app("Tarvelo");
    app.AttachToCurrentThread(GetModuleHandleA(nullptr));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
