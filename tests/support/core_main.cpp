// SPDX-License-Identifier: GPL-3.0-or-later
// main() for tests that need an event loop and no widgets: one
// QCoreApplication for the whole test program. A widget made under it aborts
// the program, so such a test fails when what it tests pulls one in.
#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
