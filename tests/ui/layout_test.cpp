// The main window's layout rules: the design places at the design size, the
// right-anchored controls and stretching boxes when the window grows, the
// minimum size, and minimise/restore.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <map>

#include "SetupTestSupport.h"
#include "support/ProgramFixture.h"
#include "ui/PictureBox.h"
#include "ui/UpDownScrollBar.h"

namespace {

class LayoutTest : public ProgramFixture {
protected:
    // Loads and shows the window, then waits until it is exposed, so the places a test reads come
    // from a window that is really up.
    frmPSK& Shown()
    {
        frmPSK& w = MakeWindow();
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        return w;
    }
    // Resizes the client area and lets the resize rules run.
    static void ResizeClient(frmPSK& w, int width, int height)
    {
        // The window is taller than its central widget by the menu's height. Adding that
        // difference makes the given height apply to the client area, which the expected places
        // are based on. The short wait then runs the event loop, so pending resize work is done
        // before a test looks.
        const int menu = w.height() - w.centralWidget()->height();
        w.resize(width, height + menu);
        QTest::qWait(10);
    }
    std::map<QWidget*, QRect> Places(frmPSK& w) const
    {
        // The search goes through nested children as well, and each geometry is relative to the
        // widget's own parent. A control inside a frame therefore keeps its entry when the frame
        // moves as a whole.
        std::map<QWidget*, QRect> places;
        for (QWidget* child : w.centralWidget()->findChildren<QWidget*>())
            places[child] = child->geometry();
        return places;
    }
};

TEST_F(LayoutTest, DesignSizeKeepsEveryDesignPlace)
{
    frmPSK& w = Shown();
    ASSERT_EQ(w.centralWidget()->size(), QSize(573, 354));
    // Places count from each control's parent, so one inside picFrame is measured from the frame's
    // corner and not from the window's.
    const struct {
        QWidget* control;
        QRect place;
    } places[] = {
        {w.txtCapture, {4, 4, 189, 22}},  {w.cmdToAPRS, {200, 4, 89, 22}},   {w.txtRx, {4, 30, 563, 207}},
        {w.picMacro, {536, 0, 37, 241}},  {w.picFrame, {0, 237, 573, 117}},  {w.picWFall, {4, 10, 516, 33}},
        {w.labImd, {528, 22, 41, 19}},    {w.cmdTx, {28, 50, 41, 25}},       {w.cmdRx, {28, 84, 41, 25}},
        {w.txtTx, {72, 50, 313, 61}},     {w.picQuality, {392, 50, 17, 61}}, {w.picPhase, {412, 54, 40, 40}},
        {w.labTxCapn, {456, 52, 37, 13}}, {w.labTx, {456, 68, 37, 19}},      {w.vscrTx, {496, 67, 13, 21}},
        {w.labRxCapn, {516, 52, 37, 13}}, {w.labRx, {516, 68, 37, 19}},      {w.vscrRx, {556, 67, 13, 21}},
        {w.chkLockTx, {452, 94, 61, 17}}, {w.chkScan, {524, 94, 45, 17}},
    };
    for (const auto& [control, place] : places)
        EXPECT_EQ(control->geometry(), place) << control->metaObject()->className() << " at " << place.x();
    // Nothing of the receive window lies under the bottom frame.
    EXPECT_LE(w.txtRx->geometry().bottom(), w.picFrame->y());
    // The frame has to paint its own background, or whatever lies beneath it could show through.
    EXPECT_TRUE(w.picFrame->autoFillBackground());
    for (QAbstractButton* box : std::initializer_list<QAbstractButton*>{w.chkLockTx, w.chkScan})
        EXPECT_TRUE(CaptionShownWhole(box)) << box->text().toStdString();
}

TEST_F(LayoutTest, WideningMovesAnchoredControlsAndStretchesTheBoxes)
{
    frmPSK& w = Shown();
    const auto before = Places(w);
    // The client area goes from 573 to 673, 100 pixels wider. Right-anchored controls move by all
    // 100, centred ones by half, 50, and the two text boxes keep their left edge and grow by 100.
    ResizeClient(w, 673, 354);
    for (QWidget* anchored :
         std::initializer_list<QWidget*>{w.chkScan, w.chkLockTx, w.labRx, w.labTx, w.labRxCapn, w.labTxCapn,
                                         w.vscrRx, w.vscrTx, w.picPhase, w.picQuality})
        EXPECT_EQ(anchored->geometry(), before.at(anchored).translated(100, 0))
            << anchored->metaObject()->className();
    for (QWidget* centred : std::initializer_list<QWidget*>{w.picWFall, w.labImd, w.labImdCapn, w.labFreq})
        EXPECT_EQ(centred->geometry(), before.at(centred).translated(50, 0))
            << centred->metaObject()->className();
    EXPECT_EQ(w.txtTx->geometry(), before.at(w.txtTx).adjusted(0, 0, 100, 0));
    EXPECT_EQ(w.txtRx->geometry(), before.at(w.txtRx).adjusted(0, 0, 100, 0));
    EXPECT_EQ(w.cmdTx->geometry(), before.at(w.cmdTx));
    // The hidden macro panel stays against the right edge.
    EXPECT_EQ(w.picMacro->geometry().right(), w.centralWidget()->width() - 1);
}

TEST_F(LayoutTest, HeighteningStretchesOnlyTheReceiveWindow)
{
    frmPSK& w = Shown();
    const auto before = Places(w);
    // The height goes from 354 to 394. The receive window takes all 40 extra pixels and the bottom
    // frame moves down by 40.
    ResizeClient(w, 573, 394);
    EXPECT_EQ(w.txtRx->geometry(), before.at(w.txtRx).adjusted(0, 0, 0, 40));
    EXPECT_EQ(w.picFrame->geometry(), before.at(w.picFrame).translated(0, 40));
    // The frame moved without changing size, so its children must keep exactly the same places
    // relative to it.
    for (QWidget* inFrame : w.picFrame->findChildren<QWidget*>())
        EXPECT_EQ(inFrame->geometry(), before.at(inFrame)) << inFrame->metaObject()->className();
}

TEST_F(LayoutTest, WindowNeverGetsSmallerThanItsMinimum)
{
    frmPSK& w = Shown();
    // Asks for less than both limits at once. The width is checked without the window frame, the
    // height with it.
    w.resize(300, 100);
    QTest::qWait(10);

    EXPECT_EQ(w.width(), 573);                   // the start-up width
    EXPECT_EQ(w.frameGeometry().height(), 220);  // 3300 twips at 15 twips a pixel
}

TEST_F(LayoutTest, MinimiseAndRestoreGiveTheSameLayout)
{
    frmPSK& w = Shown();
    // A size other than the design size matters here: a restore that fell back to the design
    // layout would otherwise go unnoticed.
    ResizeClient(w, 700, 420);
    const auto before = Places(w);
    w.showMinimized();
    QTest::qWait(10);
    w.showNormal();
    QTest::qWait(10);
    // The maps are keyed by widget, so equality also means that no child was added or removed on
    // the way.
    EXPECT_EQ(Places(w), before);
}

}  // namespace
