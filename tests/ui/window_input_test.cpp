// Mouse and keys on the main window: clicks on the borders of the waterfall
// and the quality bar, and which keys of the transmit window reach the air.
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include "shell/INI.h"
#include "support/ProgramFixture.h"
#include "ui/PictureBox.h"
#include "ui/UpDownScrollBar.h"

namespace {

class WindowInputTest : public ProgramFixture {};

TEST_F(WindowInputTest, BorderClicksCountAsTheNearestInteriorPixel)
{
    // The expected values fit (x - 2) held to 0..511 at 3000/512 Hz a pixel: x 100 gives 98 *
    // 5.859 = 574, while x 514 and 515 both stop at 511, which is 2994 Hz.
    frmPSK& w = MakeWindow();
    w.show();
    struct Click {
        int x;
        int32_t hz;
    } waterfall[] = {{0, 0}, {1, 0}, {2, 0}, {3, 6}, {514, 2994}, {515, 2994}, {100, 574}};
    for (const Click& c : waterfall) {
        QTest::mouseClick(w.picWFall, Qt::LeftButton, {}, QPoint(c.x, 10));
        EXPECT_EQ(w.lngRxFrequency, c.hz) << "waterfall x " << c.x;
    }
    struct Level {
        int y;
        int32_t level;
    } quality[] = {{0, 100}, {1, 100}, {2, 100}, {59, 8}, {60, 8}, {31, 52}};
    for (const Level& c : quality) {
        // The level falls from top to bottom, so a border click above the bar has to give 100 and
        // one below it 8.
        QTest::mouseClick(w.picQuality, Qt::LeftButton, {}, QPoint(8, c.y));
        EXPECT_EQ(w.lngSquelchLevel, c.level) << "quality y " << c.y;
        // Read back after each click, so a level that reached only the window's field and not the
        // INI file fails here.
        EXPECT_EQ(IniReadRaw(IniPath(), QStringLiteral("SETUP"), QStringLiteral("SQUELCH_LEVEL"), QString()),
                  QString::number(c.level));
    }
}

TEST_F(WindowInputTest, FrequencyBarsUpArrowRaisesTheFrequency)
{
    frmPSK& w = MakeWindow();
    w.show();
    for (UpDownScrollBar* bar : {w.vscrRx, w.vscrTx}) {
        const int before = bar->upValue();
        // An ASSERT rather than an EXPECT, because the absolute 1199 at the end holds only for a
        // start at 1200.
        ASSERT_EQ(before, 1200);
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, 2));
        EXPECT_EQ(bar->upValue(), before + 1);
        // Two clicks on the lower arrow, 1201 to 1199, pass the starting value and so show that
        // the bar also goes below it.
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - 3));
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - 3));
        EXPECT_EQ(bar->upValue(), before - 1);
    }
    // The bars' own values are checked above; these lines check that the changes arrived in the
    // window's frequencies.
    EXPECT_EQ(w.lngRxFrequency, 1199);
    EXPECT_EQ(w.lngTxFrequency, 1199);
}

TEST_F(WindowInputTest, OnlyCharactersBackspaceAndReturnReachTheAir)
{
    frmPSK& w = MakeWindow();
    w.show();
    w.StartTxMode();
    w.txtTx->setFocus();
    modem->clear();
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* sent;  // nullptr: nothing goes to the air
    } keys[] = {
        {Qt::Key_A, Qt::NoModifier, "fnSendTXCharacter(97, 0)"},
        {Qt::Key_Space, Qt::NoModifier, "fnSendTXCharacter(32, 0)"},
        {Qt::Key_Backspace, Qt::NoModifier, "fnSendTXCharacter(8, 0)"},
        {Qt::Key_Return, Qt::NoModifier, "fnSendTXCharacter(13, 0)"},
        {Qt::Key_Delete, Qt::NoModifier, nullptr},
        {Qt::Key_Escape, Qt::NoModifier, nullptr},
        {Qt::Key_A, Qt::ControlModifier, nullptr},
        {Qt::Key_Left, Qt::NoModifier, nullptr},
    };
    for (const Key& k : keys) {
        // Cleared for each key, so the calls matched below belong to this key alone.
        modem->clear();
        QTest::keyClick(w.txtTx, k.key, k.modifiers);
        const auto sent = modem->matching("fnSendTXCharacter");
        // Comparing whole vectors demands exactly one call with exactly these arguments; a
        // character sent twice fails too.
        if (k.sent)
            EXPECT_EQ(sent, std::vector<std::string>{k.sent}) << k.key;
        else
            EXPECT_TRUE(sent.empty()) << k.key << " sent " << (sent.empty() ? "" : sent.front());
    }
    // 0xe9 is a printable Latin-1 letter. The rejected codes are Delete, both ends of the C1
    // control range, Tab, Escape and the code of Ctrl+A.
    EXPECT_TRUE(IsTransmitKey(0xe9));
    for (int code : {0x7f, 0x80, 0x9f, 9, 27, 1})
        EXPECT_FALSE(IsTransmitKey(code)) << code;
}

}  // namespace
