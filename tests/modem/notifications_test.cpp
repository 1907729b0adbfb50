// The modem's notifications reaching the main window.
#include <QCoreApplication>
#include <QLabel>

#include "ModemFixture.h"

namespace {

// Drives the window's message handler with hand-made notifications and reads the results back from
// labels, tick stamps and the transmit flag. All but the last test call WindowProc directly; that
// one posts messages and needs the event loop to deliver them.
class NotificationsTest : public ModemFixture {};

TEST_F(NotificationsTest, DataReadyTakesFrequencyFromWParamAndQualityFromLParam)
{
    frmPSK& w = Started();
    // Equal to the quality passed below, so the boundary itself has to count as a signal.
    w.lngSquelchLevel = 30;
    w.lngTick = 40;
    w.lngLastSignalTick = 0;
    EXPECT_EQ(w.WindowProc(w.hWnd(), 2024, 1500, 30), 0);
    EXPECT_EQ(w.labFreq->text(), QStringLiteral("1500"));
    EXPECT_EQ(w.lngLastSignalTick, 40);  // quality 30 reached the squelch level
    EXPECT_EQ(w.lngLastDataTick, 40);
}

TEST_F(NotificationsTest, ImdIsShownForChannelZeroOnly)
{
    frmPSK& w = Started();
    // A preset value tells an ignored reading from one that overwrote or cleared the label.
    w.labImd->setText(QStringLiteral("7"));
    EXPECT_EQ(w.WindowProc(w.hWnd(), 2027, -12, 1), 0);
    EXPECT_EQ(w.labImd->text(), QStringLiteral("7"));
    EXPECT_EQ(w.WindowProc(w.hWnd(), 2027, -12, 0), 0);
    EXPECT_EQ(w.labImd->text(), QStringLiteral("-12"));
}

TEST_F(NotificationsTest, StatusZeroEndsTransmitMode)
{
    frmPSK& w = Started();
    w.StartTxMode();
    // Status 1 goes first to show that the value, not the message number alone, ends transmit
    // mode.
    w.WindowProc(w.hWnd(), 2026, 1, 0);
    EXPECT_TRUE(w.blnTransmitting);
    w.WindowProc(w.hWnd(), 2026, 0, 0);
    EXPECT_FALSE(w.blnTransmitting);
}

TEST_F(NotificationsTest, OtherMessagesAreAnsweredWithZeroAndIgnored)
{
    frmPSK& w = Started();
    w.StartTxMode();
    w.lngTick = 5;  // a data notification would stamp this
    const QString before = w.txtRx->toPlainText();
    // 2023 and 2030 lie just outside the handled range 2024 to 2029; with wParam 0, a message
    // mistaken for 2026 would end transmit mode.
    for (uint32_t message : {2023u, 2030u, 0u}) {
        EXPECT_EQ(w.WindowProc(w.hWnd(), message, 0, 0), 0);
        EXPECT_TRUE(w.blnTransmitting);
        EXPECT_EQ(w.lngLastDataTick, 0);
    }
    EXPECT_EQ(w.txtRx->toPlainText(), before);
}

TEST_F(NotificationsTest, PostedMessagesArriveThroughTheHookInOrder)
{
    frmPSK& w = Started();
    PostModemMessage(w.hWnd(), 2027, 3, 0);
    // Delivered in reverse, the two readings would leave 3 in the label.
    PostModemMessage(w.hWnd(), 2027, 4, 0);
    PostModemMessage(w.hWnd(), 2024, 1500, 0);
    EXPECT_TRUE(w.labImd->text().isEmpty());  // nothing runs until the event loop does
    QCoreApplication::processEvents();
    EXPECT_EQ(w.labImd->text(), QStringLiteral("4"));
    EXPECT_EQ(w.labFreq->text(), QStringLiteral("1500"));
}

}  // namespace
