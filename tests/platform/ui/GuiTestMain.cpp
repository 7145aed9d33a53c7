// The entry of the GUI test programs: the toolkit starts before the first test and ends after
// the last one. Listing the tests needs no display.
#include <gtest/gtest.h>

#include <cstdio>

#include "Resources.h"
#include "WinApp.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    res::RegisterResources();
    if (!AfxWinInit(argc, argv)) {
        std::fprintf(stderr, "The GUI tests need a display; run them with tests/platform/ui/run-gui-test.\n");
        return 1;
    }
    const int result = RUN_ALL_TESTS();
    AfxWinTerm();
    return result;
}
