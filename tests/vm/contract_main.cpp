// The HID backends' contract suite as a program of its own for the booted-kernel guest: no
// window system there, so a core application is enough.
#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
