// The band side in the program: bank lines reach the clients through the
// station's checks and only once beside the main receiver's, stay out of
// the receive window, and the Signals window shows the signals and tunes
// the main receiver to one.
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>
#include <QTextBrowser>

#include "band/BandReception.h"
#include "gateway/ClientServer.h"
#include "gateway/GatewayTestSupport.h"
#include "gateway/RxWindow.h"
#include "modem/MessageHook.h"
#include "shell/HelpWindow.h"
#include "support/ProgramFixture.h"

namespace {

// The Options menu's "Signals..." entry.
QAction& SignalsEntry(frmPSK& w)
{
    // The action is looked up by its text, including the & that marks its shortcut letter, so a
    // change to the menu's wording has to be made here too.
    for (QAction* action : w.findChildren<QAction*>())
        if (action->text() == QStringLiteral("S&ignals..."))
            return *action;
    ADD_FAILURE() << "no Signals... entry";
    // ADD_FAILURE records the failure but does not leave the function, and a reference must refer
    // to something. Triggering this empty action does nothing.
    static QAction none;
    return none;
}

// Loads the program's window, connects a client to its server and posts the input of both kinds of
// receiver as modem messages, so that a line travels the whole way to the client's socket.
class SignalsWindowTest : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        // Port 0 lets the system pick a free one, which LoadedWithClient reads back from
        // boundPort. The profile has to be there before MakeWindow loads it.
        WriteProfile(QStringLiteral("[SERVER]\nPORT=0\n"));
    }

    frmPSK& LoadedWithClient()
    {
        frmPSK& w = MakeWindow();
        client = std::make_unique<TestClient>(w.server().boundPort());
        EXPECT_TRUE(client->connected());
        // connected() speaks only for the client's end. Waiting until the server has taken it on,
        // which makes the size 2, keeps the first lines from being sent too early to reach it.
        EXPECT_TRUE(WaitFor([&] { return w.server().intClientState().size() == 2; }));
        return w;
    }

    // The bank reports these, through the modem layer's path.
    static void Post(BandEvent::Kind kind, uint32_t receiver, double hz, int32_t value = 0)
    {
        BandEvent e;
        e.kind = kind;
        e.receiver = receiver;
        e.frequencyHz = hz;
        // The one value fills both quality and code; the kind of event decides which of them
        // counts.
        e.quality = value;
        e.code = value;
        PostBandEvent(e);
    }
    static void BankHears(uint32_t receiver, double hz, const QString& text)
    {
        for (const QChar c : text)
            Post(BandEvent::Kind::Character, receiver, hz, c.unicode());
    }
    // The main receiver at hz hears text.
    void MainHears(double hz, const QString& text)
    {
        // Goes ahead of the characters so that the line's frequency is known when its \r arrives.
        // Any fraction of a hertz is cut off.
        PostModemMessage(window->hWnd(), MSG_PSK_DATA_READY, static_cast<int32_t>(hz), 50);
        for (const QChar c : text)
            PostModemMessage(window->hWnd(), MSG_PSK_CHAR_READY, c.unicode(), 0);
    }
    // What the client got up to a line sure to pass, without that line.
    QByteArray ClientGetsBeforeEnd()
    {
        // A line held back leaves nothing to wait for, so a line sure to pass is sent last. Once
        // it has arrived, whatever was sent earlier and is not in front of it was held back.
        BankHears(99, 3000, QStringLiteral("END>APRS:end\r"));
        // Retires the helper receiver, so it leaves no row behind to upset the counts in the
        // Signals window.
        Post(BandEvent::Kind::SignalGone, 99, 0);
        const QByteArray end = "END>APRS:end\r";
        if (!WaitFor([&] { return client->received.endsWith(end); }))
            return "(closing line never arrived) " + client->received;
        QByteArray before = client->received.chopped(end.size());
        // Emptied so that the next call returns only what came after this one.
        client->received.clear();
        return before;
    }

    std::unique_ptr<TestClient> client;
};

TEST_F(SignalsWindowTest, EveryStationsPacketReachesTheClientOnceAndStaysOutOfTheReceiveWindow)
{
    frmPSK& w = LoadedWithClient();
    // The main receiver and a bank receiver on one station; two more stations.
    MainHears(1000, QStringLiteral("G4AAA>APRS:>one\r"));
    // Only 4 Hz from the main receiver's copy, so the two are merged and the client gets one.
    BankHears(1, 1004, QStringLiteral("G4AAA>APRS:>one\r"));
    BankHears(2, 1600, QStringLiteral("G4BBB>APRS:>two\r"));
    BankHears(3, 2250, QStringLiteral("junk G4CCC>APRS:>three\r"));
    // A malformed line from the bank is held back like the main receiver's.
    BankHears(3, 2250, QString::fromLatin1("G4CCC>AP\x01RS:>bad\r"));
    EXPECT_EQ(ClientGetsBeforeEnd(), "G4AAA>APRS:>one\rG4BBB>APRS:>two\rG4CCC>APRS:>three\r");
    // Only the main receiver's line is shown, with its \r turned into \r\n.
    EXPECT_EQ(RxWindowText(*w.txtRx).toStdString(), "G4AAA>APRS:>one\r\n");
}

TEST_F(SignalsWindowTest, OnlyMyMessagesHoldsBackTheBanksMessagesForOthers)
{
    frmPSK& w = LoadedWithClient();
    w.setStrCallsign(QStringLiteral("G4ABC"));
    w.mnuOnlyMyMessages->trigger();
    ASSERT_TRUE(w.blnOnlyMyMessages);
    // APRS pads the addressee with blanks to nine characters, here five and four.
    BankHears(1, 800, QStringLiteral("G4AAA>APRS::G4XYZ    :not ours{1\r"));
    BankHears(1, 800, QStringLiteral("G4AAA>APRS::G4ABC    :ours{2\r"));
    EXPECT_EQ(ClientGetsBeforeEnd(), "G4AAA>APRS::G4ABC    :ours{2\r");
}

TEST_F(SignalsWindowTest, TheBankIsSetUpFromTheProfileAtStart)
{
    WriteProfile(QStringLiteral("[SERVER]\nPORT=0\n[BAND]\nDECODE_ALL=FALSE\nLOW_HZ=500\nMAX_SIGNALS=6\n"));
    MakeWindow();
    // FALSE arrives as 0, and 2700 is the default for the HIGH_HZ left out of the profile.
    // Comparing the whole list also shows that the bank was set up just once.
    EXPECT_EQ(modem->matching("fnSetBand"), std::vector<std::string>{"fnSetBand(0, 500, 2700, 6)"});
    EXPECT_TRUE(ReadProfile().contains(QStringLiteral("HIGH_HZ=2700")));
}

TEST_F(SignalsWindowTest, TheWindowShowsTheSignalsAndADoubleClickTunesTheReceiver)
{
    frmPSK& w = LoadedWithClient();
    Post(BandEvent::Kind::Signal, 7, 1600.4, 80);
    Post(BandEvent::Kind::Signal, 8, 700, 55);
    // These characters move the row on from the 1600.4 Hz of the Signal event, so 1601 is what the
    // table shows and what the double-click tunes to.
    BankHears(7, 1601, QStringLiteral("G4BBB>APRS:>two\r"));
    SignalsEntry(w).trigger();
    frmSignals* signalsWindow = w.band().window();
    ASSERT_NE(signalsWindow, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(signalsWindow));
    QTableWidget* table = signalsWindow->table();
    // item() gives null for a cell not yet filled, so the wait covers the cell as well as the row
    // count before either is used.
    ASSERT_TRUE(WaitFor([&] { return table->rowCount() == 2 && table->item(1, frmSignals::kLastLine); }));
    // Receiver 8 was posted second but comes first: the rows run by frequency, not by arrival.
    EXPECT_EQ(table->item(0, frmSignals::kFrequency)->text(), QStringLiteral("700"));
    EXPECT_EQ(table->item(0, frmSignals::kQuality)->text(), QStringLiteral("55"));
    EXPECT_TRUE(table->item(0, frmSignals::kLastLine)->text().isEmpty());
    EXPECT_EQ(table->item(1, frmSignals::kFrequency)->text(), QStringLiteral("1601"));
    EXPECT_EQ(table->item(1, frmSignals::kLastLine)->text(), QStringLiteral("G4BBB>APRS:>two"));
    EXPECT_FALSE(table->item(1, frmSignals::kHeard)->text().isEmpty());

    // Reception goes on while it is open.
    EXPECT_EQ(ClientGetsBeforeEnd(), "G4BBB>APRS:>two\r");

    // Drops the tuning calls made at start, so the list below holds only what the double-click
    // caused.
    modem->clear();
    const QRect cell = table->visualItemRect(table->item(1, frmSignals::kFrequency));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      cell.center());  // the press a double-click follows
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(w.lngRxFrequency, 1601);
    EXPECT_EQ(
        modem->matching("fnSetRXFrequency"),
        std::vector<std::string>{"fnSetRXFrequency(1601, " + std::to_string(w.intScanStepSize) + ", 0)"});

    // A retired receiver's row goes.
    Post(BandEvent::Kind::SignalGone, 8, 0);
    // The event is handled in the event loop, so the row goes a little later than the post.
    EXPECT_TRUE(WaitFor([&] { return table->rowCount() == 1; }));
    signalsWindow->close();
    EXPECT_EQ(ClientGetsBeforeEnd(), "");
    SignalsEntry(w).trigger();  // opens again, the same window
    EXPECT_EQ(w.band().window(), signalsWindow);
    EXPECT_TRUE(signalsWindow->isVisible());
}

TEST_F(SignalsWindowTest, F1InTheWindowOpensItsHelpTopic)
{
    // The help file has to lie in the program's folder for F1 to have something to open.
    QFile::copy(QStringLiteral(SONVALE_SOURCE_DIR "/doc/sonvale.HLP"),
                dir.filePath(QStringLiteral("sonvale.HLP")));
    frmPSK& w = MakeWindow();
    SignalsEntry(w).trigger();
    frmSignals* signalsWindow = w.band().window();
    ASSERT_NE(signalsWindow, nullptr);
    QApplication::setActiveWindow(signalsWindow);
    QTest::keyClick(signalsWindow->table(), Qt::Key_F1);
    HelpWindow* help = nullptr;
    // Nothing here hands back the help window, so it is searched for among the visible top-level
    // windows.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<HelpWindow*>(top); window && window->isVisible())
            help = window;
    }
    ASSERT_NE(help, nullptr);
    // The fragment is the anchor within the help text, so this tells the window's own topic from
    // the help merely being opened.
    EXPECT_EQ(help->browser()->source().fragment(), QStringLiteral("signals-window"));
    help->close();
}

}  // namespace
