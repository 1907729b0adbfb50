// Help document location, the help window's life, the topics F1 opens and
// the document itself.
#include <gtest/gtest.h>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTextBrowser>
#include <functional>

#include "shell/ContextIDs.h"
#include "support/ProgramFixture.h"

namespace {

// The tests point the help module at a folder with HelpInit, ask for a topic, and then look for
// the viewer among the application's top-level widgets. That folder and the open viewer are shared
// by the whole process, so the tests that call HelpInit and open a viewer end with HelpQuit.
const QString kDocFolder = QStringLiteral(SONVALE_SOURCE_DIR "/doc");

QTextBrowser* OpenViewer()
{
    // A hidden viewer counts as none, so a null result means that no help is on the screen, not
    // that no viewer object exists.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* viewer = qobject_cast<QTextBrowser*>(w); viewer && viewer->isVisible())
            return viewer;
    }
    return nullptr;
}

QString ReadDocument()
{
    // An unreadable document comes back as an empty string. The caller must check for that first,
    // because its loops over matches would pass on empty text.
    QFile file(kDocFolder + QStringLiteral("/sonvale.HLP"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(Help, DocumentSitsBesideTheProgramWithOneSeparator)
{
    struct Case {
        const char* folder;
        const char* path;
    } cases[] = {
        {"/opt/radio", "/opt/radio/sonvale.HLP"},
        {"/", "/sonvale.HLP"},
    };
    // The root folder is the edge case: its path already ends in the separator, so adding another
    // would give "//sonvale.HLP", while "/opt/radio" needs one added.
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
    // Counts the viewers instead of taking the first, so a second window opened by a repeated
    // request would show up as 2.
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

TEST(Help, EachWindowsTopicOpensAtItsOwnPlaceInTheDocument)
{
    HelpInit(nullptr, kDocFolder);
    const struct {
        const char* name;
        std::function<void()> open;
        const char* fragment;
    } cases[] = {
        {"contents", [] { HelpContents(); }, ""},
        {"main window", [] { HelpShowContext(kHelpContextMainWindow); }, "main-window"},
        {"setup dialog", [] { HelpShowContext(kHelpContextSetup); }, "setup-dialog"},
        {"unknown topic", [] { HelpShowContext(99); }, ""},
    };
    // One scroll position per row of the table, kept so that the rows can be compared after the
    // loop. This size and the loop bound must follow the number of cases.
    int scrolled[4] = {};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(cases[i].name);
        cases[i].open();
        QTextBrowser* viewer = OpenViewer();
        ASSERT_NE(viewer, nullptr);
        EXPECT_EQ(viewer->source().fragment().toStdString(), cases[i].fragment);
        EXPECT_EQ(viewer->source().toLocalFile(), kDocFolder + QStringLiteral("/sonvale.HLP"));
        scrolled[i] = viewer->verticalScrollBar()->value();
    }
    // The anchors exist: the viewer scrolled to them, in document order.
    EXPECT_EQ(scrolled[0], 0);
    EXPECT_GT(scrolled[1], 0);
    EXPECT_GT(scrolled[2], scrolled[1]);
    // The viewer was left at the setup topic by the row before, so 0 here shows that an unknown
    // topic goes back to the top.
    EXPECT_EQ(scrolled[3], 0);
    HelpQuit();
}

// Broken links and missing pictures are what a reader notices first.
TEST(HelpDocument, EveryLinkAndPictureResolves)
{
    const QString doc = ReadDocument();
    ASSERT_FALSE(doc.isEmpty());
    QSet<QString> anchors;
    for (const auto& m : QRegularExpression(QStringLiteral("<a name=\"([^\"]+)\"")).globalMatch(doc))
        anchors.insert(m.captured(1));
    for (const QString& topic : {HelpAnchor(kHelpContextMainWindow), HelpAnchor(kHelpContextSetup)})
        EXPECT_TRUE(anchors.contains(topic)) << topic.toStdString();
    int links = 0;
    for (const auto& m : QRegularExpression(QStringLiteral("href=\"#([^\"]+)\"")).globalMatch(doc)) {
        EXPECT_TRUE(anchors.contains(m.captured(1))) << "link to #" << m.captured(1).toStdString();
        ++links;
    }
    // Keeps the loop above from passing on a document in which the pattern found few links or
    // none.
    EXPECT_GT(links, 10);
    for (const auto& m : QRegularExpression(QStringLiteral("<img src=\"([^\"]+)\"")).globalMatch(doc)) {
        const QFileInfo picture(kDocFolder + QLatin1Char('/') + m.captured(1));
        EXPECT_TRUE(picture.isFile() && picture.size() > 1000) << m.captured(1).toStdString();
    }
}

class HelpWindowTest : public ProgramFixture {};

TEST_F(HelpWindowTest, F1InTheMainWindowOpensTheMainWindowsTopic)
{
    // The copy is in place before the window is made, and the last check expects the viewer to
    // show this copy, not the one in the source tree.
    ASSERT_TRUE(QFile::copy(kDocFolder + QStringLiteral("/sonvale.HLP"),
                            dir.filePath(QStringLiteral("sonvale.HLP"))));
    frmPSK& w = MakeWindow();
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // With no viewer open beforehand, the one found after the key press must have been opened by
    // it.
    ASSERT_EQ(OpenViewer(), nullptr);
    // The key goes to a control inside the window, so F1 has to work from there too.
    QTest::keyClick(w.txtRx, Qt::Key_F1);
    QTextBrowser* viewer = OpenViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->source().fragment(), QStringLiteral("main-window"));
    EXPECT_EQ(viewer->source().toLocalFile(), dir.filePath(QStringLiteral("sonvale.HLP")));
}

TEST_F(HelpWindowTest, ClosingTheProgramClosesTheHelpWindow)
{
    frmPSK& w = MakeWindow();
    w.show();
    w.mnuHelpContents->trigger();
    QPointer<QTextBrowser> viewer = OpenViewer();
    ASSERT_NE(viewer, nullptr);
    // No event loop runs after this close, so an object released with deleteLater would still
    // exist. The posted deletions are delivered by hand before the pointer is checked.
    w.close();
    // Closed, not merely hidden with its owner: nothing of it is left.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(viewer.isNull());
    EXPECT_EQ(OpenViewer(), nullptr);
}

TEST(Help, AboutTextJoinsItsLinesWithCrLf)
{
    const QStringList lines = AboutText().split(QStringLiteral("\r\n"));
    // Three fixed lines and at least four acknowledgements; stopping here on a shorter text also
    // keeps the indexing below in range.
    ASSERT_GE(lines.size(), 7);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Written by ")));
    EXPECT_TRUE(lines[1].isEmpty());
    EXPECT_EQ(lines[2], QStringLiteral("Many thanks and all due acknowledgements go to:-"));
    for (qsizetype i = 3; i < lines.size(); ++i)  // one acknowledgement a line
        EXPECT_FALSE(lines[i].isEmpty()) << i;
    EXPECT_FALSE(AboutText().endsWith(QStringLiteral("\r\n")));
}

}  // namespace
