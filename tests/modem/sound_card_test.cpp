// Starting and restarting the sound card, and the error window.
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include "ModemFixture.h"
#include "modem/frmCoreMess.h"

namespace {

// Drives the main window against a recording modem whose startResult decides how fnStartSoundCard
// answers, then checks the calls made, the window's flags, the error window and standard error. A
// start reaches the card in one of three ways: while MakeWindow runs, through a direct
// StartSoundCard call, or from the watchdog after eleven calls of Timer1_Timer. Tests of a failing
// first start therefore set startResult before MakeWindow. Where the state during the call
// matters, ProbeStarts wraps the modem and notes it at that moment, since the window's final state
// no longer shows it.
const std::string kNotice = "Attempting to reinitialise the sound card.";

// The verb is "initialise" for the start made during start-up and "reinitialise" for a later one,
// so the expected text also checks which kind of start the window took it for.
std::string FailureText(const std::string& verb, const std::string& error)
{
    return "Unable to " + verb + " the sound card. The error message is '" + error + "'\r\n"
           + "Will keep trying every 10 seconds.";
}

class SoundCardTest : public ModemFixture {
protected:
    // Notes, at each fnStartSoundCard, whether the tick timer ran and what
    // the error window said ("" when there was none).
    void ProbeStarts()
    {
        // The callback reads the window pointer when a start happens, not here, so the probe can
        // be installed before MakeWindow has built the window.
        SetModemBackend(std::make_unique<ProbingModem>(modem, [this] {
            timerActiveAtStart.push_back(window->Timer1->isActive());
            windowAtStart.push_back(window->fCoreMess ? window->fCoreMess->Message().toStdString() : "");
        }));
    }
    std::string ErrorWindowText() const
    {
        return window->fCoreMess ? window->fCoreMess->Message().toStdString() : "";
    }
    std::vector<bool> timerActiveAtStart;
    std::vector<std::string> windowAtStart;
};

TEST_F(SoundCardTest, StartSendsTheSettingsInOrderAfterTheCardOpens)
{
    frmPSK& w = Started();
    // Distinct values, so a swapped argument shows.
    w.intSoundCard = 3;
    w.setIntPskMode(2);
    w.lngSquelchLevel = 40;
    w.setLngSquelchSpeed(1);
    w.setIntPttCom(4);
    w.setIntPttMode(3);
    w.intScanStepSize = 20;
    // With the card marked closed, no fnStopSoundCard comes first; the exact call list below would
    // not match with one in it.
    w.blnSoundCardOpen = false;
    w.lngTick = 7;
    ProbeStarts();
    // Emptied after the setters, so that the list compared below holds the calls of this start
    // alone.
    modem->clear();

    EXPECT_TRUE(w.StartSoundCard(true));

    // Compares contents and order: device 3 goes to the start, mode 2 to fnSetRXPSKMode, threshold
    // 40 and speed 1 to the squelch, port 4 and mode 3 to fnSetComPort, and step 20 to the AFC
    // limit.
    EXPECT_EQ(modem->calls,
              (std::vector<std::string>{"fnStartSoundCard(3, 1)", "fnSetRXPSKMode(2, 0)",
                                        "fnSetFFTMode(5, 1200, 0)", "fnSetSquelchThreshold(40, 1, 0)",
                                        "fnSetComPort(4, 3)", "fnSetCWIDSpeed(2)", "fnSetAFCLimit(20, 0)"}));
    // One entry means one start, and false means the tick timer stood still during it; the next
    // check sees it running again.
    EXPECT_EQ(timerActiveAtStart, std::vector<bool>{false});
    EXPECT_TRUE(w.Timer1->isActive());
    EXPECT_TRUE(w.blnSoundCardOpen);
    EXPECT_EQ(w.lngLastDataTick, 7);
    EXPECT_EQ(w.fCoreMess, nullptr);
}

TEST_F(SoundCardTest, RestartStopsTheOpenCardFirst)
{
    frmPSK& w = Started();
    ASSERT_TRUE(w.blnSoundCardOpen);
    w.StartSoundCard(false);
    // Stops the test here if calls are missing, because the indexing below would otherwise read
    // past the end of the vector.
    ASSERT_GE(modem->calls.size(), 2u);
    EXPECT_EQ(modem->calls[0], "fnStopSoundCard()");
    EXPECT_EQ(modem->calls[1], "fnStartSoundCard(-1, 1)");
}

TEST_F(SoundCardTest, FailedFirstStartExplainsTheCodeWithoutANoticeAndStartUpGoesOn)
{
    // Must be set before MakeWindow, which already makes the first start.
    modem->startResult = 21;
    ProbeStarts();
    testing::internal::CaptureStderr();
    frmPSK& w = MakeWindow();
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(windowAtStart, std::vector<std::string>{""});  // no "attempting" notice first
    const std::string text = FailureText("initialise", "Bad Device ID, Soundcard Not Present");
    EXPECT_EQ(ErrorWindowText(), text);
    // The label shows the two lines.
    EXPECT_EQ(w.fCoreMess->labMessage->text().split(QLatin1Char('\n')),
              QStringList({QStringLiteral("Unable to initialise the sound card. The error message is "
                                          "'Bad Device ID, Soundcard Not Present'"),
                           QStringLiteral("Will keep trying every 10 seconds.")}));
    EXPECT_FALSE(w.fCoreMess->isHidden());
    EXPECT_FALSE(w.blnSoundCardOpen);
    EXPECT_TRUE(w.Timer1->isActive());
    // A failed attempt also resets the data tick, so the watchdog counts its wait from this
    // attempt and does not retry on the very next tick.
    EXPECT_EQ(w.lngLastDataTick, w.lngTick);
    // Nobody can see the window without a display: the text goes to stderr
    // once, as a line of the program's like any other.
    EXPECT_EQ(err.rfind("sonvale: Unable to initialise the sound card. ", 0), 0u) << err;
    std::size_t count = 0;
    for (std::size_t at = err.find("Bad Device ID"); at != std::string::npos;
         at = err.find("Bad Device ID", at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << err;
}

TEST_F(SoundCardTest, ErrorWindowLooksAsDesigned)
{
    modem->startResult = 21;
    frmPSK& w = MakeWindow();
    ASSERT_NE(w.fCoreMess, nullptr);
    frmCoreMess& m = *w.fCoreMess;
    EXPECT_EQ(m.windowTitle(), QStringLiteral("Sonvale - Error in PSKCore.DLL"));
    EXPECT_EQ(m.size(), QSize(340, 99));
    // A widget with a parent is normally drawn inside it; together with isWindow() below, this
    // checks for a separate window that the main window still owns and deletes.
    EXPECT_EQ(m.parentWidget(), &w);  // owned: stays with the main window
    EXPECT_TRUE(m.isWindow());
    EXPECT_FALSE(m.isModal());
    EXPECT_EQ(m.picIcon->geometry(), QRect(8, 16, 32, 32));
    EXPECT_EQ(m.labMessage->geometry(), QRect(56, 16, 273, 41));
    EXPECT_EQ(m.cmdOk->text(), QStringLiteral("OK"));
    EXPECT_EQ(m.cmdOk->geometry(), QRect((340 - 65) / 2, 64, 65, 25));
    // Centred on the 1024 x 768 screen of the test environment.
    EXPECT_EQ(m.pos(), QPoint((1024 - 340) / 2, 334));
}

// The first start fails while start-up runs, before the main window is
// shown: once it is, the error window must stand in front of it, not behind.
TEST_F(SoundCardTest, FirstStartErrorWindowComesInFrontOfTheMainWindowOnceThatShows)
{
    modem->startResult = 21;
    frmPSK& w = MakeWindow();
    ASSERT_NE(w.fCoreMess, nullptr);
    ASSERT_FALSE(w.isVisible());

    w.show();
    // Showing and activating a window go through the event queue, so the checks on the active
    // window need these events handled first.
    QCoreApplication::processEvents();

    ASSERT_NE(w.fCoreMess, nullptr);
    EXPECT_TRUE(w.fCoreMess->isVisible());
    ASSERT_NE(w.fCoreMess->windowHandle(), nullptr);
    EXPECT_EQ(w.fCoreMess->windowHandle()->transientParent(), w.windowHandle());
    EXPECT_EQ(QApplication::activeWindow(), w.fCoreMess);
}

// The window says the card failed; how to choose another one goes to
// standard error, at the first failure of the run only (the watchdog retries
// every eleven seconds for as long as the program runs).
TEST_F(SoundCardTest, FailedStartSaysOnceHowToChooseACard)
{
    modem->startResult = 21;
    testing::internal::CaptureStderr();
    frmPSK& w = MakeWindow();
    // Eleven ticks without data bring the watchdog to one retry, which fails as well; without that
    // second failure, "once" would prove nothing.
    for (int i = 0; i < 11; ++i)
        w.Timer1_Timer();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(modem->matching("fnStartSoundCard").size(), 2u);  // failed twice

    const std::string hint
        = "sonvale: the sound card could not be started; \"sonvale --list-sound-cards\" "
          "lists the sound devices: name one in the profile "
          + IniPath().toStdString() + " as [AUDIO] DEVICE (or its number as [SETUP] SOUND_CARD)\n";
    std::size_t count = 0;
    for (std::size_t at = err.find(hint); at != std::string::npos; at = err.find(hint, at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << err;
    // The first and last place found are the same, so the option is named a single time, even in a
    // message worded differently from the hint.
    EXPECT_EQ(err.find("list-sound-cards"), err.rfind("list-sound-cards")) << err;
}

TEST_F(SoundCardTest, LaterFailuresWithCodesOutsideTheTableReadUnknownError)
{
    frmPSK& w = Started();
    ProbeStarts();
    for (int32_t code : {5, 9, 40, 2}) {
        SCOPED_TRACE(code);
        modem->startResult = code;
        // Cleared each round so that one start gives one entry. From the second round on, the
        // window still holds the last failure's text, so finding the notice shows that it was
        // replaced before the card was tried.
        windowAtStart.clear();
        EXPECT_FALSE(w.StartSoundCard(false));
        EXPECT_EQ(windowAtStart, std::vector<std::string>{kNotice});
        EXPECT_EQ(ErrorWindowText(), FailureText("reinitialise", "Unknown Error"));
    }
}

TEST_F(SoundCardTest, EveryTableCodeHasItsOwnText)
{
    frmPSK& w = Started();
    // Code 33 reads the same as a code without an entry.
    const std::pair<int32_t, std::string> cases[] = {
        {10, "Memory Allocation error"},
        {17, "Card doesn't support 16bit, 8000Hz, Mono format"},
        {23, "Device already allocated"},
        {32, "Registry error"},
        {33, "Unknown Error"},
    };
    for (const auto& [code, text] : cases) {
        modem->startResult = code;
        w.StartSoundCard(false);
        EXPECT_EQ(ErrorWindowText(), FailureText("reinitialise", text)) << code;
    }
}

TEST_F(SoundCardTest, ResultsUpToOneAreSuccess)
{
    frmPSK& w = Started();
    // The fourth value is the smallest int32_t, written as a difference because 2147483648 does
    // not fit an int before the minus sign applies. The pair 1 and 2 marks the border between
    // success and failure.
    const std::pair<int32_t, bool> cases[]
        = {{0, true}, {1, true}, {-1, true}, {-2147483647 - 1, true}, {2, false}};
    for (const auto& [result, started] : cases) {
        modem->startResult = result;
        EXPECT_EQ(w.StartSoundCard(false), started) << result;
        EXPECT_EQ(w.blnSoundCardOpen, started) << result;
    }
}

TEST_F(SoundCardTest, SuccessAfterFailuresRemovesTheErrorWindow)
{
    modem->startResult = 21;
    frmPSK& w = MakeWindow();
    ASSERT_NE(w.fCoreMess, nullptr);
    // A QPointer turns null when its object is destroyed, so it tells a deleted window from one
    // that the main window has merely let go of.
    QPointer<frmCoreMess> shown = w.fCoreMess;
    modem->startResult = 0;
    EXPECT_TRUE(w.StartSoundCard(false));
    EXPECT_EQ(w.fCoreMess, nullptr);
    // Deferred deletions wait for an event loop, and none runs in this test, so they are delivered
    // by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull());
}

TEST_F(SoundCardTest, OkClosesTheWindowAndTheNextRetryOpensAFreshOne)
{
    modem->startResult = 21;
    frmPSK& w = MakeWindow();
    // Installed after the failed first start, so only the watchdog's retry is recorded.
    ProbeStarts();
    ASSERT_NE(w.fCoreMess, nullptr);
    w.fCoreMess->cmdOk->click();
    EXPECT_EQ(w.fCoreMess, nullptr);

    for (int i = 0; i < 11; ++i)
        w.Timer1_Timer();
    // The window was closed by OK, so the notice seen here comes from a new one, opened before the
    // card was tried.
    EXPECT_EQ(windowAtStart, std::vector<std::string>{kNotice});
    ASSERT_NE(w.fCoreMess, nullptr);
    EXPECT_EQ(ErrorWindowText(), FailureText("reinitialise", "Bad Device ID, Soundcard Not Present"));
}

TEST_F(SoundCardTest, RestartWhileTransmittingEndsTransmitModeAndDropsTheQueue)
{
    frmPSK& w = Started();
    // Moves the clock on so that the channel counts as quiet and the flush below keys the
    // transmitter at once.
    w.lngTick = 50;
    w.strTxQueue = QStringLiteral("A>B:one\r");
    w.FlushTxQueue();
    ASSERT_TRUE(w.blnTransmitting);
    w.lngLastSignalTick = w.lngTick;  // busy: the next line waits in the queue
    w.strTxQueue = QStringLiteral("A>B:two\r");

    w.StartSoundCard(false);

    EXPECT_FALSE(w.blnTransmitting);
    EXPECT_TRUE(w.strTxQueue.isEmpty());
    EXPECT_EQ(LinesReading(w, kEndBanner), 1);
    EXPECT_TRUE(w.labTxLed->isHidden());
    EXPECT_FALSE(w.labRxLed->isHidden());
    EXPECT_TRUE(modem->matching("fnSendTXString(\"A>B:two").empty());
}

}  // namespace
