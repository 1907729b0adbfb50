// The main() of every Qt test program: a QApplication on the offscreen
// platform, so widgets, timers and sockets work with no display. An
// offscreen platform given with options (a screen of a chosen size, from
// tests/data/screens/) is kept.
#include <gtest/gtest.h>
#include <QApplication>
#include <clocale>

int main(int argc, char** argv)
{
    if (!qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(QLatin1String("offscreen:")))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // As the program does (src/main.cpp): Hamlib's rig_open frees and then
    // reads a numeric locale name other than the built-in "C".
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
