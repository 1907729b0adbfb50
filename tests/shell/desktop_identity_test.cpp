// The desktop shows the program's own icon on its windows and matches them
// with its menu entry.
#include <gtest/gtest.h>
#include <QColor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QWidget>

#include "shell/DesktopIdentity.h"

namespace {

TEST(DesktopIdentity, WindowsShowTheProgramsIconAndTheMenuEntryIsNamed)
{
    ApplyDesktopIdentity();
    EXPECT_EQ(QGuiApplication::desktopFileName().toStdString(), kDesktopFileName);
    // The name is that of the menu entry the package installs.
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral(SONVALE_SOURCE_DIR "/packaging/")
                                  + QString::fromLatin1(kDesktopFileName) + QStringLiteral(".desktop")));

    QWidget window;  // any window made afterwards
    const QIcon icon = window.windowIcon();
    ASSERT_FALSE(icon.isNull());
    for (int size : {16, 32, 48, 256}) {
        SCOPED_TRACE(size);
        const QImage picture = icon.pixmap(size, size).toImage();
        ASSERT_EQ(picture.size(), QSize(size, size));
        // The icon's own colours: a transparent corner, the dark blue ground
        // of the rounded square at its left edge halfway down.
        EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
        const QColor ground = picture.pixelColor(size / 8, size / 2);
        EXPECT_NEAR(ground.red(), 0x12, 8);
        EXPECT_NEAR(ground.green(), 0x32, 8);
        EXPECT_NEAR(ground.blue(), 0x4a, 8);
    }
}

}  // namespace
