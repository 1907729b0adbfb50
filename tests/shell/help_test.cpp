// Help document location and the help window's life.
#include <QApplication>
#include <QTextBrowser>
#include <gtest/gtest.h>

#include "shell/ContextIDs.h"

namespace {

TEST(Help, DocumentSitsBesideTheProgramWithOneSeparator)
{
    struct Case { const char* folder; const char* path; } cases[] = {
        {"/opt/radio", "/opt/radio/sonvale.HLP"},
        {"/", "/sonvale.HLP"},
    };
    for (const Case& c : cases) {
        HelpInit(nullptr, QString::fromLatin1(c.folder));
        EXPECT_EQ(HelpFilePath().toStdString(), c.path);
    }
}

TEST(Help, QuitClosesAnOpenViewerAndIsHarmlessOtherwise)
{
    HelpInit(nullptr, QStringLiteral(SONVALE_BINARY_DIR));
    HelpQuit();  // never opened
    HelpContents();
    auto visibleViewers = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += qobject_cast<QTextBrowser*>(w) && w->isVisible();
        return n;
    };
    EXPECT_EQ(visibleViewers(), 1);
    HelpContents();  // a second request raises the same window
    EXPECT_EQ(visibleViewers(), 1);
    HelpQuit();
    EXPECT_EQ(visibleViewers(), 0);
}

TEST(Help, AboutTextJoinsItsLinesWithCrLf)
{
    const QStringList lines = AboutText().split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 7);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Written by ")));
    EXPECT_TRUE(lines[1].isEmpty());
    EXPECT_EQ(lines[2], QStringLiteral("Many thanks and all due acknowledgements go to:-"));
    EXPECT_FALSE(AboutText().endsWith(QStringLiteral("\r\n")));
}

}  // namespace
