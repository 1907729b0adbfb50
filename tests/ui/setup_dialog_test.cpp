// The setup dialog on its own: keystroke filters, length limits, the scan
// range scroll bar, what OK assigns and in which order, and that every other
// way out assigns nothing.
#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "SetupTestSupport.h"
#include "ui/FilteredTextBox.h"
#include "ui/FrameBox.h"
#include "ui/SetupRules.h"
#include "ui/UpDownScrollBar.h"
#include "ui/frmSetup.h"

namespace {

// Drives a frmSetup built directly on a RecordingProperties, with no main window behind it. Tests
// that need special stored values put them into props before constructing the dialog, which takes
// its opening values from there. They then work the controls and compare either what is shown or
// props.assigned, the list of name=value entries in the order they were assigned. OK fills that
// list; opening and the other ways of closing must leave it empty. The key filters and the
// interval parser are also called directly with tables of values.
const QSize kScreen(1024, 768);

// The opening values of RecordingProperties, assigned back unchanged.
const QStringList kUnchangedOk = {
    "strCallsign=G4ABC", "strPreamble=APRS TEST", "strCwidText=G4ABC", "lngCwIdMins=29",  "blnAddCrc=false",
    "blnCheckCrc=true",  "intScanRange=100",      "intScanDelay1=3",   "intScanDelay2=2", "intPttCom=1",
    "intPttMode=0",      "intPskMode=0",          "lngSquelchSpeed=0",
};

// Sends each sample as typed input to a newly built dialog, so no case depends on the one before.
// For example "g4-x/1" in the callsign box gives "G4-X1": letters are raised, the hyphen stays and
// the slash is dropped.
TEST(SetupKeys, EachBoxFiltersTypedCharacters)
{
    struct Case {
        const char* box;
        QString typed;
        QString shown;
    } cases[] = {
        {"callsign", QStringLiteral("g4-x/1"), QStringLiteral("G4-X1")},
        {"callsign", QStringLiteral(" m0 abc"), QStringLiteral("M0ABC")},    // spaces discarded
        {"callsign", QStringLiteral("\u00e9a\u00ff"), QStringLiteral("A")},  // accented capitals too
        {"preamble", QStringLiteral("aprs test/1"), QStringLiteral("APRS TEST/1")},
        {"preamble", QStringLiteral("\u00e9\u00ff\u00df"),
         QStringLiteral("\u00c9\u00ff\u00df")},  // no 8-bit capital: as typed
        {"cwid", QStringLiteral("de g4abc"), QStringLiteral("DE G4ABC")},
        {"interval", QStringLiteral("12a"), QStringLiteral("12")},
        {"interval", QStringLiteral("-1 5."), QStringLiteral("15")},
        {"interval", QStringLiteral("\u00e97"), QStringLiteral("\u00e97")},  // above 126 passes
        {"callsign", QStringLiteral("\u20ac1"), QStringLiteral("1")},        // not 8-bit: never stored
    };
    for (const Case& c : cases) {
        RecordingProperties props;
        props.callsign = props.preamble = props.cwid = QString();
        props.cwIdMins = 0;
        frmSetup dialog(props, kScreen);
        // The box is looked up by name because the controls do not exist until the dialog is
        // built; a name other than the first three selects the interval box.
        FilteredTextBox* box = QString::fromLatin1(c.box) == QLatin1String("callsign")   ? dialog.txtCallsign
                               : QString::fromLatin1(c.box) == QLatin1String("preamble") ? dialog.txtPreamble
                               : QString::fromLatin1(c.box) == QLatin1String("cwid")     ? dialog.txtCwId
                                                                                     : dialog.txtCwidInterval;
        // Emptied so that the result consists of typed characters alone, whatever the interval box
        // shows for 0 minutes.
        box->clear();
        TypeText(box, c.typed);
        EXPECT_EQ(box->text(), c.shown) << c.box << " typed " << c.typed.toStdString();
    }
}

// Each filter maps a character code to the code to insert, and 0 means discard. 'g' becomes 'G'
// for a callsign but 0 for the interval. Codes 8, 13 and 27 (backspace, carriage return, escape)
// come through all three unchanged. 0xff and 0xb5 stay as they are in UpperKey because their
// Unicode capitals lie outside the 8-bit range, while 0xe9 has one at 0xc9.
TEST(SetupKeys, FilterRulesByCode)
{
    struct Case {
        int key, upper, callsign, interval;
    } cases[] = {
        {'g', 'G', 'G', 0},    {'4', '4', '4', '4'},  {'-', '-', '-', 0},    {'/', '/', 0, 0},
        {' ', ' ', 0, 0},      {8, 8, 8, 8},          {13, 13, 13, 13},      {27, 27, 27, 27},
        {0xe9, 0xc9, 0, 0xe9}, {0xff, 0xff, 0, 0xff}, {0xb5, 0xb5, 0, 0xb5}, {127, 127, 0, 127},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UpperKey(c.key), c.upper) << c.key;
        EXPECT_EQ(CallsignKey(c.key), c.callsign) << c.key;
        EXPECT_EQ(IntervalKey(c.key), c.interval) << c.key;
    }
}

TEST(SetupKeys, ComposedCharactersAreFilteredToo)
{
    RecordingProperties props;
    props.callsign = QString();
    frmSetup dialog(props, kScreen);
    for (const auto& [box, composed, shown] :
         {std::tuple{dialog.txtCallsign, QStringLiteral("\u00e9a-"), QStringLiteral("A-")},
          std::tuple{dialog.txtPreamble, QStringLiteral("\u00e9\u20ac"), QStringLiteral("\u00c9")}}) {
        box->clear();
        QInputMethodEvent event;
        event.setCommitString(composed);
        // sendEvent delivers the event before it returns, so the text can be compared at once.
        QApplication::sendEvent(box, &event);
        EXPECT_EQ(box->text(), shown) << composed.toStdString();
    }
}

// CallsignKey turns code 127 into 0, so Delete would do nothing here if its text were put through
// the filter like a typed character.
TEST(SetupKeys, EditingKeysKeepTheirMeaning)
{
    RecordingProperties props;
    props.callsign = QStringLiteral("G4ABC");
    frmSetup dialog(props, kScreen);
    FilteredTextBox* box = dialog.txtCallsign;
    box->setCursorPosition(0);
    QTest::keyClick(box, Qt::Key_Delete);  // Qt gives Delete the text 0x7F: not a typed character
    EXPECT_EQ(box->text(), QStringLiteral("4ABC"));
    // Backspace removes what stands before the cursor, which is still at the start after the
    // Delete; false moves it without selecting anything.
    box->end(false);
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(box->text(), QStringLiteral("4AB"));
}

// The limit governs what the user adds and not what the program stores. QLineEdit's own maxLength
// would not do for this, since it also cuts text given to setText, and a long stored preamble
// would then be shortened by merely opening the dialog and pressing OK.
TEST(SetupKeys, LimitsApplyToTypingAndPastingOnly)
{
    RecordingProperties props;
    props.preamble = QStringLiteral("A PREAMBLE OF THIRTY-FIVE LETTERS");  // 33 > 30
    props.preamble += QStringLiteral("!!");
    ASSERT_EQ(props.preamble.size(), 35);
    frmSetup dialog(props, kScreen);

    // A stored text longer than the box takes is shown whole.
    EXPECT_EQ(dialog.txtPreamble->text(), props.preamble);
    // Typing at the end adds nothing while the text is at or over the limit.
    dialog.txtPreamble->end(false);
    TypeText(dialog.txtPreamble, QStringLiteral("XY"));
    EXPECT_EQ(dialog.txtPreamble->text(), props.preamble);
    // Shortening works; growing past the limit again does not.
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(dialog.txtPreamble, Qt::Key_Backspace);
    // Ten backspaces bring the 35 characters down to 25, so five of these twelve letters fit
    // before the limit of 30 and the text ends in ABCDE.
    TypeText(dialog.txtPreamble, QStringLiteral("ABCDEFGHIJKL"));
    EXPECT_EQ(dialog.txtPreamble->text().size(), 30);
    EXPECT_TRUE(dialog.txtPreamble->text().endsWith(QStringLiteral("ABCDE")));

    // Typing fills a box up to its limit; a paste is cut to fit.
    dialog.txtCallsign->clear();
    TypeText(dialog.txtCallsign, QStringLiteral("ABCDEFGHIJKL"));
    EXPECT_EQ(dialog.txtCallsign->text(), QStringLiteral("ABCDEFGHI"));
    dialog.txtCwidInterval->clear();
    // Six digits are offered to a box that takes four; the leading ones are kept.
    QGuiApplication::clipboard()->setText(QStringLiteral("123456"));
    dialog.txtCwidInterval->paste();
    EXPECT_EQ(dialog.txtCwidInterval->text(), QStringLiteral("1234"));
}

TEST(SetupKeys, EveryTextBoxSelectsItsWholeTextOnFocus)
{
    RecordingProperties props;
    frmSetup dialog(props, kScreen);
    dialog.show();
    // Qt gives keyboard focus to a widget only within the active window, so without this the focus
    // changes below might not reach the boxes.
    QApplication::setActiveWindow(&dialog);
    for (FilteredTextBox* box :
         {dialog.txtCallsign, dialog.txtPreamble, dialog.txtCwId, dialog.txtCwidInterval}) {
        // Placing the cursor clears any selection, so the one found later must come from the focus
        // change.
        box->setCursorPosition(1);
        // Focus has to leave the box first, because setting it on a widget that already has it
        // sends no focus event.
        dialog.cmdCancel->setFocus();
        // A plain QLineEdit selects its text when entered with Tab but not with the mouse, so the
        // mouse reason tests the behaviour of the box itself.
        box->setFocus(Qt::MouseFocusReason);
        EXPECT_EQ(box->selectedText(), box->text()) << box->text().toStdString();
    }
}

// The top is the largest multiple of the step not above 500: 500 with step 50, but 16 * 30 = 480
// with step 30. A stored range is held between 0 and that top and rounded down to a whole step, so
// 130 with step 50 opens at 100 and 479 with step 30 at 450.
TEST(SetupRange, ScrollBarLimitsAndOpeningValue)
{
    struct Case {
        int16_t step, range;
        int top, value;
    } cases[] = {
        {50, 130, 500, 100},                                              // rounded down to a whole step
        {30, 0, 480, 0},     {30, 479, 480, 450},   {30, 500, 480, 480},  // 480 is the top with step 30
        {50, 500, 500, 500}, {10, 32767, 500, 500},                       // beyond the top: the top
        {50, -130, 500, 0},                                               // below 0: 0
    };
    for (const Case& c : cases) {
        RecordingProperties props;
        props.scanStepSize = c.step;
        props.scanRange = c.range;
        frmSetup dialog(props, kScreen);
        EXPECT_EQ(dialog.vscrRange->bottomValue(), 0) << c.step << "/" << c.range;
        EXPECT_EQ(dialog.vscrRange->topValue(), c.top) << c.step << "/" << c.range;
        EXPECT_EQ(dialog.vscrRange->singleStep(), c.step);
        EXPECT_EQ(dialog.vscrRange->pageStep(), c.step);
        EXPECT_EQ(dialog.vscrRange->upValue(), c.value) << c.step << "/" << c.range;
        EXPECT_EQ(dialog.labScanRange->text(), QString::number(c.value));
        EXPECT_TRUE(props.assigned.isEmpty());  // opening writes nothing
    }
}

// Starts one step below the top of 480, so the first step reaches it and the second must change
// nothing. The labels are compared and not the bars, which shows that the read-outs are refreshed
// on each change.
TEST(SetupRange, ArrowsStepAndReadOutsFollow)
{
    RecordingProperties props;
    props.scanStepSize = 30;
    props.scanRange = 450;
    props.scanDelay1 = 10;
    frmSetup dialog(props, kScreen);
    // Internally the bar runs from -top to -bottom: a step towards its top
    // ("sub") raises the value shown.
    dialog.vscrRange->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(dialog.labScanRange->text(), QStringLiteral("480"));
    dialog.vscrRange->triggerAction(QAbstractSlider::SliderSingleStepSub);  // already at the top
    EXPECT_EQ(dialog.labScanRange->text(), QStringLiteral("480"));
    // 100 is no multiple of 30; the value falls back to 3 * 30 = 90.
    dialog.vscrRange->setUpValue(100);  // a dragged thumb lands on a whole step
    EXPECT_EQ(dialog.labScanRange->text(), QStringLiteral("90"));
    // Delay 1 opened at 10, its highest value, so a step up leaves it there.
    dialog.vscrDelay1->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(dialog.labDelay1->text(), QStringLiteral("10"));
    // Delay 2 opens at 2. The first step down reaches 1, its lowest value, and the second has no
    // effect.
    dialog.vscrDelay2->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    dialog.vscrDelay2->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(dialog.labDelay2->text(), QStringLiteral("1"));
}

// Uses real mouse clicks to tie the reversed internal scale to what the user sees: the arrow at
// the top of the bar must raise the value. The range opens at 100 and delay 1 at 3, both below
// their tops, so there is room for the step up before the step back.
TEST(SetupRange, UpArrowRaisesTheValue)
{
    RecordingProperties props;
    frmSetup dialog(props, kScreen);
    dialog.show();
    for (UpDownScrollBar* bar : {dialog.vscrRange, dialog.vscrDelay1}) {
        const int before = bar->upValue();
        // Two pixels below the upper edge falls on the up arrow; the later click, three pixels
        // above the lower edge, falls on the down arrow.
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, 2));
        EXPECT_EQ(bar->upValue(), before + bar->singleStep());
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - 3));
        EXPECT_EQ(bar->upValue(), before);
    }
}

// Comparing the whole list catches an assignment that is absent, repeated or out of order. The
// range of 130 comes back as 100, the value already in kUnchangedOk, so the preamble is the single
// entry to replace; at more than 30 letters it must still return uncut.
TEST(SetupOk, UnchangedOkAssignsEveryPropertyOnceInOrder)
{
    RecordingProperties props;
    props.scanRange = 130;  // comes back rounded down to the step
    props.preamble = QStringLiteral("A PREAMBLE LONGER THAN THIRTY LETTERS");
    frmSetup dialog(props, kScreen);
    dialog.cmdOk->click();
    QStringList expected = kUnchangedOk;
    expected[1] = QStringLiteral("strPreamble=A PREAMBLE LONGER THAN THIRTY LETTERS");
    EXPECT_EQ(props.assigned, expected);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// Changes each setting to something other than its opening value, so an entry left at the old
// value would show in the list. Outer spaces go, while the double space inside the preamble and
// the tab before the CW text remain.
TEST(SetupOk, EditedValuesAreTrimmedAndRead)
{
    RecordingProperties props;
    frmSetup dialog(props, kScreen);
    dialog.txtCallsign->setText(QStringLiteral(" M0XYZ "));
    dialog.txtPreamble->setText(QStringLiteral("  QST  APRS  "));
    dialog.txtCwId->setText(QStringLiteral("\tDE M0XYZ "));  // spaces only are trimmed
    // The leading space is skipped, reading stops at the x, and the half in 12.5 goes to the even
    // neighbour, 12.
    dialog.txtCwidInterval->setText(QStringLiteral(" 12.5x"));
    dialog.chkAddCrc->setChecked(true);
    dialog.chkCheckCrc->setChecked(false);
    // 250 is a whole number of steps of 50, so it comes back without rounding.
    dialog.vscrRange->setUpValue(250);
    dialog.vscrDelay1->setUpValue(7);
    dialog.vscrDelay2->setUpValue(9);
    // The index of an option button is the value assigned for it: optCom[6] yields intPttCom=6.
    // The COM buttons count from 1, the other groups from 0.
    dialog.optCom[6]->setChecked(true);
    dialog.optMode[3]->setChecked(true);
    dialog.optPsk[2]->setChecked(true);
    dialog.optSquelch[1]->setChecked(true);
    dialog.cmdOk->click();
    const QStringList expected = {
        "strCallsign=M0XYZ", "strPreamble=QST  APRS", "strCwidText=\tDE M0XYZ", "lngCwIdMins=12",
        "blnAddCrc=true",    "blnCheckCrc=false",     "intScanRange=250",       "intScanDelay1=7",
        "intScanDelay2=9",   "intPttCom=6",           "intPttMode=3",           "intPskMode=2",
        "lngSquelchSpeed=1",
    };
    EXPECT_EQ(props.assigned, expected);
}

// Spaces are skipped even between digits, so "1 5" reads as 15, and text with no leading number
// gives 0. Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4. An exponent is
// understood, and a result too large for 32 bits is held at INT32_MAX instead of overflowing. A
// minus sign counts here although IntervalKey discards a typed one.
TEST(SetupOk, IntervalTextReadsItsLeadingNumber)
{
    struct Case {
        QString text;
        int32_t minutes;
    } cases[] = {
        {QString(), 0},
        {QStringLiteral("abc"), 0},
        {QStringLiteral("2.5"), 2},
        {QStringLiteral("3.5"), 4},
        {QStringLiteral("1 5"), 15},
        {QStringLiteral("-7"), -7},
        {QStringLiteral("9e99"), INT32_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IntervalMinutes(c.text), c.minutes) << c.text.toStdString();
}

TEST(SetupOk, EnterPressesOk)
{
    RecordingProperties props;
    frmSetup dialog(props, kScreen);
    dialog.show();
    // The key goes to a text box and not to the button, so the box has to let Return through to
    // the dialog, where the default button acts on it.
    QTest::keyClick(dialog.txtCwidInterval, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(props.assigned, kUnchangedOk);
}

// The edits cover text boxes, a check box, a scroll bar and option buttons, so a control that
// wrote its property as soon as it changed, and not on OK, would leave an entry in props.assigned.
TEST(SetupCancel, EscapeCancelAndCloseBoxAssignNothingAfterEdits)
{
    for (const char* way : {"escape", "cancel", "close box"}) {
        // Built anew for each way out, so entries recorded in one round cannot be mistaken for
        // those of another.
        RecordingProperties props;
        frmSetup dialog(props, kScreen);
        dialog.show();
        dialog.txtCallsign->setText(QStringLiteral("M0XYZ"));
        dialog.txtPreamble->setText(QStringLiteral("QST"));
        dialog.chkAddCrc->setChecked(true);
        dialog.vscrRange->setUpValue(300);
        dialog.optCom[4]->setChecked(true);
        dialog.optPsk[1]->setChecked(true);
        const QString w = QString::fromLatin1(way);
        if (w == QLatin1String("escape"))
            QTest::keyClick(dialog.txtPreamble, Qt::Key_Escape);
        else if (w == QLatin1String("cancel"))
            dialog.cmdCancel->click();
        else
            dialog.close();
        EXPECT_EQ(dialog.result(), QDialog::Rejected) << way;
        // Rejected is also the result of a QDialog that has not been closed yet, so it is the
        // visibility that shows the dialog really ended.
        EXPECT_FALSE(dialog.isVisible()) << way;
        EXPECT_TRUE(props.assigned.isEmpty()) << way << ": " << props.assigned.join(u',').toStdString();
    }
}

// Stored values outside a control's range select the nearest end: COM 1 to 8, PTT mode 0 to 3, PSK
// mode 0 to 2, delays 1 to 10, squelch 0 or 1. COM 9 therefore shows as 8 and a delay of -5 as 1.
// Without this a stray profile value would index past the option buttons or leave a group with no
// choice.
TEST(SetupOpening, OutOfRangeStoredValuesShowTheNearestChoice)
{
    // The first six fields are what is stored; the Shown fields are the button index or read-out
    // expected for each of them.
    struct Case {
        int16_t com, mode, psk, delay1, delay2;
        int32_t squelch;
        int comShown, modeShown, pskShown, delay1Shown, delay2Shown, squelchShown;
    } cases[] = {
        {0, -1, -3, 0, -5, -1, 1, 0, 0, 1, 1, 0},
        {9, 4, 3, 11, 32767, 2, 8, 3, 2, 10, 10, 1},
        {5, 2, 1, 4, 6, 1, 5, 2, 1, 4, 6, 1},  // in range: as stored
    };
    for (const Case& c : cases) {
        RecordingProperties props;
        props.pttCom = c.com;
        props.pttMode = c.mode;
        props.pskMode = c.psk;
        props.scanDelay1 = c.delay1;
        props.scanDelay2 = c.delay2;
        props.squelchSpeed = c.squelch;
        frmSetup dialog(props, kScreen);
        EXPECT_TRUE(dialog.optCom[static_cast<std::size_t>(c.comShown)]->isChecked()) << c.com;
        EXPECT_TRUE(dialog.optMode[static_cast<std::size_t>(c.modeShown)]->isChecked()) << c.mode;
        EXPECT_TRUE(dialog.optPsk[static_cast<std::size_t>(c.pskShown)]->isChecked()) << c.psk;
        EXPECT_TRUE(dialog.optSquelch[static_cast<std::size_t>(c.squelchShown)]->isChecked()) << c.squelch;
        EXPECT_EQ(dialog.labDelay1->text(), QString::number(c.delay1Shown));
        EXPECT_EQ(dialog.labDelay2->text(), QString::number(c.delay2Shown));
        // Ends the dialog without OK, so the adjusted values on show must not find their way back
        // into the properties.
        dialog.reject();
        EXPECT_TRUE(props.assigned.isEmpty());  // nothing is written without OK
    }
}

// Pins the layout in pixels and then checks that captions fit it, since text widths depend on the
// font in use while the control sizes are fixed.
TEST(SetupOpening, ControlsStandAtTheirDesignPlaces)
{
    RecordingProperties props;
    frmSetup dialog(props, QSize(1000, 800));
    EXPECT_EQ(dialog.size(), QSize(288, 425));
    // Integer division gives 356 and 187; the odd half pixel of the height is dropped.
    EXPECT_EQ(dialog.pos(), QPoint((1000 - 288) / 2, (800 - 425) / 2));  // centred
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Sonvale Setup"));
    // QWidget geometry counts from the parent's corner, so controls inside a frame are listed
    // relative to that frame and may repeat coordinates used elsewhere.
    const struct {
        QWidget* control;
        QRect place;
    } places[] = {
        {dialog.txtCallsign, {12, 20, 81, 21}},   {dialog.Label7, {152, 16, 129, 37}},
        {dialog.txtPreamble, {12, 64, 129, 21}},  {dialog.Frame1, {152, 56, 125, 73}},
        {dialog.chkAddCrc, {8, 16, 113, 25}},     {dialog.chkCheckCrc, {8, 44, 89, 25}},
        {dialog.txtCwId, {12, 108, 81, 21}},      {dialog.txtCwidInterval, {104, 108, 37, 21}},
        {dialog.Frame5, {8, 136, 269, 53}},       {dialog.labScanRange, {44, 21, 29, 19}},
        {dialog.vscrRange, {76, 20, 13, 21}},     {dialog.labDelay1, {136, 21, 21, 19}},
        {dialog.vscrDelay1, {160, 20, 13, 21}},   {dialog.labDelay2, {220, 21, 21, 19}},
        {dialog.vscrDelay2, {244, 20, 13, 21}},   {dialog.Frame6, {8, 196, 269, 37}},
        {dialog.optSquelch[0], {48, 16, 45, 13}}, {dialog.optSquelch[1], {172, 16, 45, 13}},
        {dialog.Frame4, {8, 240, 269, 37}},       {dialog.optPsk[0], {8, 16, 53, 17}},
        {dialog.optPsk[1], {80, 16, 81, 17}},     {dialog.optPsk[2], {176, 16, 77, 17}},
        {dialog.Frame2, {8, 284, 101, 97}},       {dialog.optCom[1], {12, 16, 25, 17}},
        {dialog.optCom[4], {12, 76, 25, 17}},     {dialog.optCom[5], {56, 16, 25, 17}},
        {dialog.optCom[8], {56, 76, 25, 17}},     {dialog.Frame3, {136, 284, 141, 97}},
        {dialog.optMode[0], {16, 16, 109, 17}},   {dialog.optMode[1], {32, 36, 93, 17}},
        {dialog.optMode[2], {32, 56, 93, 17}},    {dialog.optMode[3], {12, 76, 113, 17}},
        {dialog.cmdOk, {74, 392, 57, 25}},        {dialog.cmdCancel, {158, 392, 57, 25}},
    };
    for (const auto& [control, place] : places)
        EXPECT_EQ(control->geometry(), place) << control->metaObject()->className();
    EXPECT_EQ(dialog.Label8->pos(), QPoint(12, 4));
    EXPECT_EQ(dialog.Label4->pos(), QPoint(8, 24));
    EXPECT_EQ(dialog.txtCallsign->limit(), 9);
    EXPECT_EQ(dialog.txtPreamble->limit(), 30);
    EXPECT_EQ(dialog.txtCwId->limit(), 20);
    EXPECT_EQ(dialog.txtCwidInterval->limit(), 4);
    EXPECT_TRUE(dialog.cmdOk->isDefault());
    // Every caption is shown whole: beside its box, inside its label.
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        // Push buttons are passed over; the caption check is for check boxes and option buttons,
        // whose text stands beside an indicator that takes part of the width.
        if (!qobject_cast<QPushButton*>(button)) {
            EXPECT_TRUE(CaptionShownWhole(button)) << button->text().toStdString();
        }
    }
    // Label7 has a fixed height of 37, so its text, wrapped to the width of 129, must need no more
    // than that.
    EXPECT_LE(dialog.Label7->heightForWidth(dialog.Label7->width()), dialog.Label7->height());
    // No caption runs into the read-out beside it.
    EXPECT_LT(dialog.Label4->geometry().right(), dialog.labScanRange->x());
    EXPECT_LT(dialog.Label5->geometry().right(), dialog.labDelay1->x());
    EXPECT_LT(dialog.Label6->geometry().right(), dialog.labDelay2->x());
}

}  // namespace
