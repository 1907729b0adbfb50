// Tuning controls: frequency bars, waterfall and quality clicks, TX = RX lock,
// the scan switch and F2.
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include "support/ProgramFixture.h"
#include "ui/PictureBox.h"
#include "ui/UpDownScrollBar.h"

namespace {

// Drives the main window's tuning controls, either through real clicks and keys or by calling a
// mouse handler with a pixel position. Each test builds a window, acts on it, then compares its
// fields and labels, the stored profile or the calls recorded by the modem double. Tests that
// check modem calls clear the record just before the step under test, so calls made during set-up
// do not count.
class TuningTest : public ProgramFixture {};

TEST_F(TuningTest, WaterfallClickTunesByPixel)
{
    frmPSK& w = MakeWindow();
    // The expected values fit 3000 Hz spread over 512 pixels: 205 * 3000 / 512 is 1201.2, giving
    // 1201, and 600 is held at 3000.
    struct Case {
        int x;
        int32_t hz;
    } cases[] = {{205, 1201}, {512, 3000}, {600, 3000}, {0, 0}, {256, 1500}};
    for (const Case& c : cases) {
        // A leftover reading, so the empty label below proves that the click cleared it.
        w.labImd->setText(QStringLiteral("-25"));
        modem->clear();
        w.lngTick = 40;
        w.picWFall_MouseDown(c.x);
        EXPECT_EQ(w.lngRxFrequency, c.hz) << "x=" << c.x;
        EXPECT_EQ(w.labRx->text(), QString::number(c.hz));
        EXPECT_EQ(w.vscrRx->upValue(), c.hz);
        EXPECT_TRUE(w.labImd->text().isEmpty());
        EXPECT_EQ(w.lngLastSignalTick, 40);
        EXPECT_EQ(w.intScanIndex, w.intScanCentre);
        // One retune: setting the bar from ApplyRxFrequency does not re-enter it.
        EXPECT_EQ(modem->matching("fnSetRXFrequency"),
                  std::vector<std::string>{"fnSetRXFrequency(" + std::to_string(c.hz) + ", 50, 0)"});
    }
}

TEST_F(TuningTest, QualityClickSetsAndStoresTheSquelch)
{
    frmPSK& w = MakeWindow();
    ASSERT_EQ(w.picQuality->height(), 61);
    modem->clear();
    w.picQuality_MouseDown(30);
    // Fits a scale falling from 100 at the top: (61 - 30) * 100 / 61 is 50.8, rounded to 51.
    EXPECT_EQ(w.lngSquelchLevel, 51);
    EXPECT_EQ(modem->calls, std::vector<std::string>{"fnSetSquelchThreshold(51, 0, 0)"});
    EXPECT_TRUE(ReadProfile().contains(QStringLiteral("SQUELCH_LEVEL=51\r\n")));
    w.picQuality_MouseDown(0);
    EXPECT_EQ(w.lngSquelchLevel, 100);
}

TEST_F(TuningTest, UnlockingReturnsTheTransmitterToItsOwnFrequency)
{
    frmPSK& w = MakeWindow();
    w.vscrTx->setUpValue(1500);
    w.chkLockTx->click();
    EXPECT_TRUE(w.blnLockTx);
    EXPECT_FALSE(w.vscrTx->isEnabled());
    // Moves the receiver while locked, so the 1500 expected after unlocking cannot have come from
    // it.
    w.vscrRx->setUpValue(900);
    modem->clear();
    w.chkLockTx->click();
    EXPECT_FALSE(w.blnLockTx);
    EXPECT_EQ(modem->matching("fnSetTXFrequency").back(), "fnSetTXFrequency(1500)");
    EXPECT_EQ(w.labTx->text(), QStringLiteral("1500"));
}

TEST_F(TuningTest, ScanSwitchStoresAndRecentresOnlyWhenSwitchedOn)
{
    frmPSK& w = MakeWindow();
    ASSERT_TRUE(w.chkScan->isChecked());  // SCAN defaults to TRUE
    modem->clear();
    w.chkScan->click();
    EXPECT_FALSE(w.blnScan);
    EXPECT_TRUE(modem->calls.empty());
    EXPECT_TRUE(ReadProfile().contains(QStringLiteral("SCAN=FALSE\r\n")));
    w.chkScan->click();
    // The record was not cleared after switching off, so this one retune is all that both clicks
    // caused.
    EXPECT_EQ(modem->calls, std::vector<std::string>{"fnSetRXFrequency(1200, 50, 0)"});
}

TEST_F(TuningTest, F2CyclesThePskModeAndCaption)
{
    frmPSK& w = MakeWindow();
    w.show();
    // The third press completes the cycle, hence mode 0 at the end.
    const char* captions[] = {"[QPSK USB]", "[QPSK LSB]", "[BPSK]"};
    for (const char* caption : captions) {
        QTest::keyClick(w.txtRx, Qt::Key_F2, Qt::ShiftModifier);
        EXPECT_TRUE(w.windowTitle().endsWith(QString::fromLatin1(caption))) << caption;
    }
    EXPECT_EQ(w.intPskMode(), 0);
}

}  // namespace
