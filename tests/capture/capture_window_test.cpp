// Locator capture in the main window: the automatic path from received
// characters to every client, the option with its profile key and display,
// and the manual path through real double-clicks and the button.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>

#include "gateway/GatewayWindow.h"
#include "ui/UpDownScrollBar.h"

namespace {

// Drives locator capture through a whole main window with a client socket connected to its server.
// Tests feed received characters with Receive and then read what the client got with
// ClientGetsBeforeEnd, whose closing line also proves that nothing was sent, without waiting for a
// timeout. A test that needs the option on from the start writes the profile before it makes the
// window. For the manual path Show must come before DoubleClick, which finds a word's place on
// screen from the text layout.
class CaptureWindowTest : public GatewayWindowTest {
protected:
    // The window on screen (offscreen), so text has a layout to click on.
    void Show(frmPSK& w)
    {
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    }

    // Double-clicks the first occurrence of the word in the receive window.
    void DoubleClick(frmPSK& w, const QString& word)
    {
        const qsizetype at = w.txtRx->document()->toPlainText().indexOf(word);
        ASSERT_GE(at, 0) << word.toStdString();
        QTextCursor cursor(w.txtRx->document());
        cursor.setPosition(static_cast<int>(at + 1));
        const QPoint point = w.txtRx->cursorRect(cursor).center();
        QTest::mouseDClick(w.txtRx->viewport(), Qt::LeftButton, {}, point);
        QTest::qWait(0);  // capture reads the selection once the click has made it
        w.txtRx->moveCursor(QTextCursor::End);
    }
};

TEST_F(CaptureWindowTest, CapturedFrameReachesEveryClientOnceAndNeverTheAir)
{
    // This replaces the profile that SetUp wrote, so PORT=0 has to be repeated: the server then
    // takes a free port, which boundPort reports.
    WriteProfile(QStringLiteral("[SETUP]\nAUTO_CAPTURE=TRUE\n[SERVER]\nPORT=0\n"));
    frmPSK& w = LoadedWithClient();
    TestClient second(w.server().boundPort());
    ASSERT_TRUE(second.connected());
    // The list has one entry more than there are clients, so two clients make 3. The wait is
    // needed because a socket can report itself connected before the server has accepted it.
    ASSERT_TRUE(WaitFor([&] { return w.server().intClientState().size() == 3; }));
    // Forgets the modem calls made while the window was loading, so the checks at the end see only
    // those that follow the received text.
    modem->clear();

    Receive(QStringLiteral("CQ CQ DE G4ABC G4ABC LOC IO91WB K\r"));

    EXPECT_EQ(ClientGetsBeforeEnd(), "G4ABC>APZPSK:[IO91WB]\r");
    // The closing line went to this client as well. Finding it directly after the frame shows that
    // the frame came once.
    EXPECT_TRUE(WaitFor([&] { return second.received.startsWith("G4ABC>APZPSK:[IO91WB]\rEND>APRS:end\r"); }))
        << second.received.toStdString();
    EXPECT_EQ(w.labCapture->text(), QStringLiteral("G4ABC>APZPSK:[IO91WB]"));
    EXPECT_TRUE(w.strTxQueue.isEmpty());
    EXPECT_TRUE(modem->matching("fnSendTX").empty());
    EXPECT_TRUE(modem->matching("fnStartTX").empty());
}

TEST_F(CaptureWindowTest, NothingIsCapturedWithTheOptionOff)
{
    frmPSK& w = LoadedWithClient();
    ASSERT_FALSE(w.blnAutoCapture);
    Receive(QStringLiteral("CQ DE G4ABC LOC IO91WB K\r"));
    EXPECT_EQ(ClientGetsBeforeEnd(), "");
    EXPECT_TRUE(w.labCapture->text().isEmpty());
}

TEST_F(CaptureWindowTest, OptionIsWrittenToTheProfileAndShowsTheDisplay)
{
    frmPSK& w = LoadedWithClient();
    // isVisibleTo tells whether the labels would show if the window did, so the window itself need
    // not be on screen.
    auto shown = [&] { return w.labCap->isVisibleTo(&w) && w.labCapture->isVisibleTo(&w); };
    EXPECT_FALSE(shown());
    EXPECT_FALSE(w.mnuAutoCaptureLocators->isChecked());

    w.mnuAutoCaptureLocators->trigger();
    EXPECT_TRUE(w.blnAutoCapture);
    EXPECT_TRUE(w.mnuAutoCaptureLocators->isChecked());
    EXPECT_TRUE(shown());
    EXPECT_TRUE(ReadProfile().contains(QStringLiteral("AUTO_CAPTURE=TRUE\r\n")));
    Receive(QStringLiteral("CQ DE G4ABC IO91\r"));
    EXPECT_EQ(ClientGetsBeforeEnd(), "G4ABC>APZPSK:[IO91]\r");

    w.mnuAutoCaptureLocators->trigger();
    EXPECT_FALSE(w.blnAutoCapture);
    EXPECT_FALSE(w.mnuAutoCaptureLocators->isChecked());
    EXPECT_FALSE(shown());
    EXPECT_TRUE(ReadProfile().contains(QStringLiteral("AUTO_CAPTURE=FALSE\r\n")));

    // The label was last filled with the G4ABC frame during the first spell, so an empty text here
    // means that switching cleared it.
    w.mnuAutoCaptureLocators->trigger();  // on again: an empty display
    EXPECT_TRUE(w.labCapture->text().isEmpty());
    CloseWindow();

    frmPSK& again = MakeWindow();  // the next start shows it as it was left
    EXPECT_TRUE(again.blnAutoCapture);
    EXPECT_TRUE(again.mnuAutoCaptureLocators->isChecked());
    EXPECT_TRUE(again.labCapture->isVisibleTo(&again));
}

TEST_F(CaptureWindowTest, RetuneOrSwitchingTheOptionBetweenCallAndLocatorCapturesNothing)
{
    WriteProfile(QStringLiteral("[SETUP]\nAUTO_CAPTURE=TRUE\n[SERVER]\nPORT=0\n"));
    frmPSK& w = LoadedWithClient();
    // Each action comes between a call and its locator and must make the window forget the call.
    // Without it, the two pieces of text together would give a frame.
    const struct {
        const char* name;
        std::function<void()> between;
    } cases[] = {
        {"waterfall click", [&] { w.picWFall_MouseDown(300); }},
        {"RX scroll bar", [&] { w.vscrRx->setValue(w.vscrRx->value() + 10); }},
        {"option off and on",
         [&] {
             w.mnuAutoCaptureLocators->trigger();
             w.mnuAutoCaptureLocators->trigger();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The blank at the end closes the word, so G4ABC is already held when the action runs.
        Receive(QStringLiteral("CQ DE G4ABC "));
        c.between();
        Receive(QStringLiteral("IO91WB K\r"));
        EXPECT_EQ(ClientGetsBeforeEnd(), "");
    }
}

TEST_F(CaptureWindowTest, DoubleClicksCaptureCallThenLocatorOnce)
{
    frmPSK& w = LoadedWithClient();
    Show(w);
    Receive(QStringLiteral("CQ DE G4ABC/P LOC IO91WB ES IO92 K\r"));

    // The text holds G4ABC/P, but the box gets the home call without the suffix.
    DoubleClick(w, QStringLiteral("G4ABC"));
    EXPECT_EQ(w.txtCapture->text(), QStringLiteral("G4ABC>APZPSK"));
    DoubleClick(w, QStringLiteral("IO91WB"));
    EXPECT_EQ(w.txtCapture->text(), QStringLiteral("G4ABC>APZPSK:[IO91WB]"));
    DoubleClick(w, QStringLiteral("IO92"));
    EXPECT_EQ(w.txtCapture->text(), QStringLiteral("G4ABC>APZPSK:[IO91WB]"));
    DoubleClick(w, QStringLiteral("LOC"));
    EXPECT_EQ(w.txtCapture->text(), QStringLiteral("G4ABC>APZPSK:[IO91WB]"));

    QTest::mouseClick(w.cmdToAPRS, Qt::LeftButton);
    EXPECT_TRUE(w.txtCapture->text().isEmpty());
    EXPECT_EQ(ClientGetsBeforeEnd(), "G4ABC>APZPSK:[IO91WB]\r");
    EXPECT_TRUE(w.strTxQueue.isEmpty());  // to the clients only

    // The button has emptied the box, so the same IO92 that was ignored above now counts as a
    // call.
    DoubleClick(w, QStringLiteral("IO92"));  // alone, in an empty box
    EXPECT_EQ(w.txtCapture->text(), QStringLiteral("IO92>APZPSK"));
}

TEST_F(CaptureWindowTest, SendToClientWithBlanksSendsNothingAndEmptiesTheBox)
{
    frmPSK& w = LoadedWithClient();
    // What is sent is the first line of the box, trimmed and closed with a carriage return. If
    // that line is blank nothing goes out, as with "\nG4ABC", where the text stands on the second
    // line.
    const struct {
        const char* box;
        const char* sent;
    } cases[] = {
        {"   ", ""},
        {"", ""},
        {"  G4ABC>APZPSK:[IO91]  ", "G4ABC>APZPSK:[IO91]\r"},                      // typed by hand, trimmed
        {"G4ABC>APZPSK:[IO91] \r\nG4XYZ>APZPSK:[IO92]", "G4ABC>APZPSK:[IO91]\r"},  // pasted lines: the first
        {"\nG4ABC", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        w.txtCapture->setText(QString::fromLatin1(c.box));
        QTest::mouseClick(w.cmdToAPRS, Qt::LeftButton);
        EXPECT_TRUE(w.txtCapture->text().isEmpty());
        EXPECT_EQ(ClientGetsBeforeEnd(), c.sent);
    }
}

TEST_F(CaptureWindowTest, CaptureBoxSelectsAllItsTextWhenItGetsTheFocus)
{
    frmPSK& w = MakeWindow();
    Show(w);
    w.activateWindow();
    // Only the active window hands the keyboard focus to its widgets, so without this wait the
    // focus changes below might do nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.txtCapture->setText(QStringLiteral("G4ABC>APZPSK"));
    // The mouse is the harder case: a click also places the text cursor, which would normally undo
    // a selection made when the focus arrived.
    for (Qt::FocusReason reason : {Qt::TabFocusReason, Qt::MouseFocusReason}) {
        SCOPED_TRACE(reason);
        // The focus has to leave the box first, or the next step would be no change of focus.
        // Removing the selection keeps the previous round's result from satisfying the check.
        w.txtTx->setFocus();
        w.txtCapture->deselect();
        if (reason == Qt::MouseFocusReason)
            QTest::mouseClick(w.txtCapture, Qt::LeftButton, {}, QPoint(20, 10));
        else
            w.txtCapture->setFocus(reason);
        EXPECT_TRUE(WaitFor([&] { return w.txtCapture->selectedText() == QStringLiteral("G4ABC>APZPSK"); }));
    }
}

}  // namespace
