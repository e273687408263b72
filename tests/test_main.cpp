// Every test program runs headless: it picks the offscreen platform itself when none is
// set, before the QApplication, so discovery at build time works without a display, on a
// desktop's screen. The user's configuration is never touched: it is looked for in a
// temporary folder.
#include "tests/test_support.h"

int main(int argc, char** argv) {
    return kamvio::test::RunTestProgram(argc, argv, kamvio::test::kDesktopScreen);
}
