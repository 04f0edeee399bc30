#pragma once
#include "data/timezone.h"
#include <QApplication>
#include <QTest>

namespace TestEnv {
// The look every test runs with: the CJK font as application font and Qt's
// Chinese translations, so standard buttons read 确定 / 取消 / 是 / 否.
void setup(QApplication& app);
// Folder for screenshots a test writes (created on demand).
QString screenshotDir();
// Before the application starts: an offscreen run gets one screen of this
// size (the smallest a shop's till has), so placement and "everything
// visible" are judged there. A run on a real display keeps its screens.
void useScreen(int width, int height);
}

// main() of a Qt Test binary with the test environment set up.
#define TESSELLA_TEST_MAIN(TestClass)                                                                  \
    int main(int argc, char** argv)                                                                    \
    {                                                                                                  \
        pinLocalTimeZone();                                                                            \
        QApplication app(argc, argv);                                                                  \
        TestEnv::setup(app);                                                                           \
        TestClass tc;                                                                                  \
        QTEST_SET_MAIN_SOURCE_PATH                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                          \
    }

// The same, with the windows on a screen of width x height.
#define TESSELLA_TEST_MAIN_ON_SCREEN(TestClass, width, height)                                        \
    int main(int argc, char** argv)                                                                    \
    {                                                                                                  \
        pinLocalTimeZone();                                                                            \
        TestEnv::useScreen(width, height);                                                             \
        QApplication app(argc, argv);                                                                  \
        TestEnv::setup(app);                                                                           \
        TestClass tc;                                                                                  \
        QTEST_SET_MAIN_SOURCE_PATH                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                          \
    }
