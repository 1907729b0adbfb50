// Help document location, the help window's life, the topics F1 opens and
// the document itself.
#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QToolBar>
#include <functional>

#include "shell/ContextIDs.h"
#include "shell/HelpWindow.h"
#include "support/ProgramFixture.h"

namespace {

// The folder in the source tree, so the window opens the same document that ReadDocument() parses,
// and an anchor found in the text is one the viewer can scroll to.
const QString kDocFolder = QStringLiteral(SONVALE_SOURCE_DIR "/doc");

// The help functions are called without getting a window back, so it is looked up among the
// application's top-level widgets. Hidden ones are passed over: a window that has closed may still
// exist until its deferred deletion runs, and must count as gone. Returns null when none is
// showing.
HelpWindow* OpenHelpWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* help = qobject_cast<HelpWindow*>(w); help && help->isVisible())
            return help;
    }
    return nullptr;
}

// The browser belongs to its window and dies with it; a test that looks at it after closing must
// hold it in a QPointer.
QTextBrowser* OpenViewer()
{
    HelpWindow* help = OpenHelpWindow();
    return help ? help->browser() : nullptr;
}

// An unreadable file gives an empty string. The HelpDocument tests assert that it is not empty
// first, because their loops over matches would otherwise find nothing to check.
QString ReadDocument()
{
    QFile file(kDocFolder + QStringLiteral("/sonvale.HLP"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(Help, DocumentSitsBesideTheProgramWithOneSeparator)
{
    // The root folder is the edge case: it already ends in a separator, and simply adding
    // "/sonvale.HLP" would give "//sonvale.HLP".
    struct Case {
        const char* folder;
        const char* path;
    } cases[] = {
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
    // Counts all visible help windows instead of using OpenHelpWindow(), which stops at the first
    // and would not notice a second one.
    auto visibleViewers = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += qobject_cast<HelpWindow*>(w) && w->isVisible();
        return n;
    };
    EXPECT_EQ(visibleViewers(), 1);
    HelpContents();  // a second request raises the same window
    EXPECT_EQ(visibleViewers(), 1);
    HelpQuit();
    // No events are processed after HelpQuit(), so the window must be out of sight by the time the
    // call returns, even if its deletion comes later.
    EXPECT_EQ(visibleViewers(), 0);
}

TEST(Help, EachWindowsTopicOpensAtItsOwnPlaceInTheDocument)
{
    HelpInit(nullptr, kDocFolder);
    // The order matters. The unknown topic comes after the setup dialog, when the viewer is
    // already scrolled down, so ending at the top shows that it moved there and did not merely
    // stay put.
    const struct {
        const char* name;
        std::function<void()> open;
        const char* fragment;
    } cases[] = {
        {"contents", [] { HelpContents(); }, ""},
        {"main window", [] { HelpShowContext(kHelpContextMainWindow); }, "main-window"},
        {"setup dialog", [] { HelpShowContext(kHelpContextSetup); }, "setup-dialog"},
        {"unknown topic", [] { HelpShowContext(99); }, ""},
        {"signals window", [] { HelpShowContext(kHelpContextSignals); }, "signals-window"},
    };
    // Filled in step with cases, so both the size and the loop bound must follow when a row is
    // added.
    int scrolled[5] = {};
    for (int i = 0; i < 5; ++i) {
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
    // Index 3 is the unknown topic, which falls back to the document without a fragment; it is
    // therefore left out of the rising sequence 1, 2, 4.
    EXPECT_EQ(scrolled[3], 0);
    EXPECT_GT(scrolled[4], scrolled[2]);
    HelpQuit();
}

// Clicks what a user clicks: a link in the document, a button of the tool bar.
// The link clicked is one in view (a document links a topic from several
// places); it must be in view.
void ClickLink(QTextBrowser* viewer, const QString& href)
{
    // Walks the document block by block and, within a block, through its fragments, which are runs
    // of text sharing one character format. Matches out of view are skipped, not scrolled to.
    for (QTextBlock block = viewer->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().anchorHref() != href)
                continue;
            QTextCursor cursor(viewer->document());
            // One past the start puts the cursor inside the link's text: for a fragment at
            // position 40 it stands at 41, between the first and second characters. cursorRect()
            // answers in viewport coordinates, which is why the viewport is both tested against
            // and clicked.
            cursor.setPosition(it.fragment().position() + 1);
            const QPoint at = viewer->cursorRect(cursor).center();
            if (!viewer->viewport()->rect().contains(at))
                continue;
            QTest::mouseClick(viewer->viewport(), Qt::LeftButton, {}, at);
            return;
        }
    }
    // Records the failure without ending the test; the caller's next expectations still run.
    ADD_FAILURE() << "no link to " << href.toStdString() << " in view";
}

void ClickToolButton(HelpWindow* help, QAction* action)
{
    // The assertions here return from this helper only, not from the test that called it. The
    // button must be enabled, as a disabled one would swallow the click and the failure would show
    // up later as a wrong topic.
    auto* tools = help->findChild<QToolBar*>();
    ASSERT_NE(tools, nullptr);
    QWidget* button = tools->widgetForAction(action);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled()) << action->text().toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
}

std::string Fragment(const QTextBrowser* viewer) { return viewer->source().fragment().toStdString(); }

// A reader who follows a link can go back to where they were, and reach the
// contents from any topic.
TEST(HelpWindow, BackReturnsFromAFollowedLinkAndContentsIsOneClickAway)
{
    HelpInit(nullptr, kDocFolder);
    HelpContents();
    HelpWindow* help = OpenHelpWindow();
    ASSERT_NE(help, nullptr);
    QTextBrowser* viewer = help->browser();
    EXPECT_FALSE(help->backAction()->isEnabled());  // nowhere to go back to yet

    ClickLink(viewer, QStringLiteral("#menus"));
    EXPECT_EQ(Fragment(viewer), "menus");
    EXPECT_GT(viewer->verticalScrollBar()->value(), 0);
    ClickToolButton(help, help->backAction());
    EXPECT_EQ(Fragment(viewer), "");
    EXPECT_EQ(viewer->verticalScrollBar()->value(), 0);

    HelpShowContext(kHelpContextMainWindow);  // F1 in the main window
    // Used twice: the contents must lie above this position, and going back must restore exactly
    // this position, not just the right fragment.
    const int topicAt = viewer->verticalScrollBar()->value();
    ClickToolButton(help, help->contentsAction());
    EXPECT_EQ(Fragment(viewer), "contents");
    EXPECT_LT(viewer->verticalScrollBar()->value(), topicAt);  // the contents come first
    // Back from the keyboard, too.
    QTest::keyClick(viewer, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(Fragment(viewer), "main-window");
    EXPECT_EQ(viewer->verticalScrollBar()->value(), topicAt);
    HelpQuit();
}

TEST(HelpWindow, EscapeClosesIt)
{
    HelpInit(nullptr, kDocFolder);
    HelpContents();
    // A QPointer turns null when the window is destroyed, which a plain pointer could not show.
    QPointer<HelpWindow> help = OpenHelpWindow();
    ASSERT_NE(help, nullptr);
    help->activateWindow();
    // Qt matches a window's shortcuts only while that window is active, so the key press waits for
    // activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(help));
    QTest::keyClick(help->browser(), Qt::Key_Escape);
    EXPECT_EQ(OpenHelpWindow(), nullptr);
    // Deferred deletions normally wait for an event loop, and none is running here; this delivers
    // them so that the pointer can be checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(help.isNull());
}

// The whole window, frame and all, on the free area of the screen the
// program's window is on; run on a small screen too (the help_small_screen
// test).
TEST(HelpWindow, OpensWithinTheScreen)
{
    QWidget owner;
    owner.show();
    HelpInit(&owner, kDocFolder);
    HelpContents();
    HelpWindow* help = OpenHelpWindow();
    ASSERT_NE(help, nullptr);
    // Also sets the least page width asked for below: 1024 pixels of free width ask for min(600,
    // 944) = 600, while 640 ask for min(600, 560) = 560.
    const QRect free = owner.screen()->availableGeometry();
    EXPECT_EQ(help->screen(), owner.screen());
    EXPECT_TRUE(free.contains(help->frameGeometry()))
        << "screen " << free.width() << "x" << free.height() << ", window " << help->frameGeometry().x()
        << "," << help->frameGeometry().y() << " " << help->frameGeometry().width() << "x"
        << help->frameGeometry().height();
    // Still a page wide: the guide's pictures fit without scrolling sideways.
    EXPECT_GE(help->browser()->viewport()->width(), std::min(600, free.width() - 80));
    // The owner lives on the stack, so the help window is closed before it goes out of scope.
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
    // These names come from the program's own topic table, so renaming an anchor in the document
    // alone fails here.
    for (const QString& topic : {HelpAnchor(kHelpContextMainWindow), HelpAnchor(kHelpContextSetup)})
        EXPECT_TRUE(anchors.contains(topic)) << topic.toStdString();
    int links = 0;
    for (const auto& m : QRegularExpression(QStringLiteral("href=\"#([^\"]+)\"")).globalMatch(doc)) {
        EXPECT_TRUE(anchors.contains(m.captured(1))) << "link to #" << m.captured(1).toStdString();
        ++links;
    }
    // A lower bound on the matches: if the markup changed so that the pattern no longer fitted,
    // the loop would check nothing and still pass.
    EXPECT_GT(links, 10);
    for (const auto& m : QRegularExpression(QStringLiteral("<img src=\"([^\"]+)\"")).globalMatch(doc)) {
        const QFileInfo picture(kDocFolder + QLatin1Char('/') + m.captured(1));
        EXPECT_TRUE(picture.isFile() && picture.size() > 1000) << m.captured(1).toStdString();
    }
}

// A topic told twice in two places drifts apart: every section has its own
// heading, and the contents list each once.
TEST(HelpDocument, EachTopicIsOneSectionListedOnceInTheContents)
{
    const QString doc = ReadDocument();
    ASSERT_FALSE(doc.isEmpty());
    QStringList headings;
    QStringList sections;
    // Group 1 is the anchor's name, group 2 the heading up to the next tag. The optional closing
    // tag admits both forms: an anchor around the heading and an empty anchor before it, so
    // "<h2><a name="menus"></a>Menus" gives "menus" and "Menus".
    for (const auto& m :
         QRegularExpression(QStringLiteral("<h2><a name=\"([^\"]+)\">(?:</a>)?([^<]*)")).globalMatch(doc)) {
        sections.append(m.captured(1));
        headings.append(m.captured(2).trimmed());
    }
    ASSERT_GT(sections.size(), 10);
    // Everything up to the first closed list is taken as the contents, so that list must stay the
    // first in the document and hold no nested list.
    const qsizetype contentsEnd = doc.indexOf(QStringLiteral("</ul>"));
    ASSERT_GT(contentsEnd, 0);
    const QString contents = doc.left(contentsEnd);
    for (qsizetype i = 0; i < sections.size(); ++i) {
        SCOPED_TRACE(sections[i].toStdString());
        EXPECT_EQ(headings.count(headings[i]), 1) << headings[i].toStdString();
        if (sections[i] != QLatin1String("contents")) {
            // The closing quote is part of the search, so that a link to "#menus" is not counted
            // for a section named "menu".
            EXPECT_EQ(contents.count(QStringLiteral("href=\"#") + sections[i] + QLatin1Char('"')), 1);
        }
    }
}

// The README and the pages in doc/ link each other by relative paths and
// heading anchors; a page moved or a heading renamed leaves a link that
// goes nowhere.
QString HeadingAnchor(QString heading)
{
    // As the repository's web view makes them: lower case, punctuation
    // other than "-" and "_" dropped, blanks become "-".
    heading = heading.trimmed().toLower();
    // Each blank gives its own dash, even where a dropped character leaves two side by side:
    // "Set-up & first run" becomes "set-up--first-run".
    QString anchor;
    for (const QChar c : heading) {
        if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_'))
            anchor += c;
        else if (c == QLatin1Char(' '))
            anchor += QLatin1Char('-');
    }
    return anchor;
}

QSet<QString> MarkdownAnchors(const QString& text)
{
    QSet<QString> anchors;
    bool inCode = false;
    // A "#" inside a fenced block is usually a shell comment, not a heading, so fences are
    // tracked. Removing the marks from "## Build" leaves " Build"; HeadingAnchor() trims the
    // blank, which would otherwise give "-build".
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("```")))
            inCode = !inCode;
        else if (!inCode && line.startsWith(QLatin1Char('#')))
            anchors.insert(HeadingAnchor(QString(line).remove(QRegularExpression(QStringLiteral("^#+")))));
    }
    return anchors;
}

TEST(Documentation, EveryRelativeLinkOfTheReadmeAndThePagesResolves)
{
    const QDir source(QStringLiteral(SONVALE_SOURCE_DIR));
    QStringList pages{QStringLiteral("README.md")};
    for (const QString& page : QDir(kDocFolder).entryList({QStringLiteral("*.md")}, QDir::Files))
        pages.append(QStringLiteral("doc/") + page);
    ASSERT_GT(pages.size(), 3);
    const QString help = ReadDocument();
    QSet<QString> helpAnchors;
    for (const auto& m : QRegularExpression(QStringLiteral("<a name=\"([^\"]+)\"")).globalMatch(help))
        helpAnchors.insert(m.captured(1));
    int links = 0;
    for (const QString& page : pages) {
        QFile file(source.filePath(page));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << page.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        // Relative links count from the page's own folder, not from the top of the source tree.
        const QString folder = QFileInfo(source.filePath(page)).absolutePath();
        for (const auto& m : QRegularExpression(QStringLiteral("\\]\\(([^)\\s]+)\\)")).globalMatch(text)) {
            const QString target = m.captured(1);
            if (target.contains(QStringLiteral("://")) || target.startsWith(QStringLiteral("mailto:")))
                continue;
            SCOPED_TRACE(page.toStdString() + " -> " + target.toStdString());
            ++links;
            // "guide.md#menus" splits into "guide.md" and "menus"; "#menus" leaves an empty path,
            // which stands for the page itself.
            const qsizetype hash = target.indexOf(QLatin1Char('#'));
            const QString path = hash < 0 ? target : target.left(hash);
            const QString fragment = hash < 0 ? QString() : target.mid(hash + 1);
            const QString resolved
                = path.isEmpty() ? source.filePath(page) : folder + QLatin1Char('/') + path;
            ASSERT_TRUE(QFileInfo::exists(resolved));
            if (fragment.isEmpty())
                continue;
            // The help document names its anchors explicitly; in other linked files they are
            // derived from Markdown headings.
            if (resolved.endsWith(QStringLiteral(".HLP"))) {
                EXPECT_TRUE(helpAnchors.contains(fragment));
            } else {
                QFile linked(resolved);
                ASSERT_TRUE(linked.open(QIODevice::ReadOnly));
                EXPECT_TRUE(MarkdownAnchors(QString::fromUtf8(linked.readAll())).contains(fragment));
            }
        }
    }
    EXPECT_GT(links, 20);
}

class HelpWindowTest : public ProgramFixture {};

TEST_F(HelpWindowTest, F1InTheMainWindowOpensTheMainWindowsTopic)
{
    ASSERT_TRUE(QFile::copy(kDocFolder + QStringLiteral("/sonvale.HLP"),
                            dir.filePath(QStringLiteral("sonvale.HLP"))));
    frmPSK& w = MakeWindow();
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // A window left open by an earlier test would be found by OpenViewer() and make the F1 check
    // meaningless.
    ASSERT_EQ(OpenViewer(), nullptr);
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
    w.close();
    // Closed, not merely hidden with its owner: nothing of it is left.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(viewer.isNull());
    EXPECT_EQ(OpenViewer(), nullptr);
}

TEST(Help, AboutTextJoinsItsLinesWithCrLf)
{
    // Two line breaks in a row yield an empty entry, which is how the blank line after the author
    // shows up as lines[1].
    const QStringList lines = AboutText().split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 7);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Written by ")));
    EXPECT_TRUE(lines[1].isEmpty());
    EXPECT_EQ(lines[2], QStringLiteral("Many thanks and all due acknowledgements go to:-"));
    for (qsizetype i = 3; i < lines.size(); ++i)  // one acknowledgement a line
        EXPECT_FALSE(lines[i].isEmpty()) << i;
    EXPECT_FALSE(AboutText().endsWith(QStringLiteral("\r\n")));
}

}  // namespace
