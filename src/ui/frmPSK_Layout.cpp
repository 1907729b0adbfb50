// The main window's controls at their design places, and its menus.
#include <QAction>
#include <QCheckBox>
#include <QFont>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <cmath>

#include "shell/ContextIDs.h"
#include "shell/FrequencyRange.h"
#include "ui/FitCaption.h"
#include "ui/PictureBox.h"
#include "ui/UpDownScrollBar.h"
#include "ui/frmPSK.h"

namespace {

// The geometry is relative to the parent, which also owns the label and deletes it. With bordered
// set, the frame is drawn inside the geometry, so a bordered label takes no more room than a plain
// one.
QLabel* MakeLabel(QWidget* parent, const QString& text, QRect geometry, bool bordered = false,
                  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(geometry);
    label->setAlignment(align);
    if (bordered)
        label->setFrameStyle(QFrame::Box | QFrame::Plain);
    return label;
}

// A lamp is an empty label filled with one colour. QLabel does not paint its own background by
// default, so without autoFillBackground the Window colour set here would not show. Switching the
// lamp means showing or hiding the whole label.
QLabel* MakeLamp(QWidget* parent, QRect geometry, QColor colour)
{
    auto* lamp = new QLabel(parent);
    lamp->setGeometry(geometry);
    lamp->setFrameStyle(QFrame::Box | QFrame::Plain);
    lamp->setAutoFillBackground(true);
    QPalette pal = lamp->palette();
    pal.setColor(QPalette::Window, colour);
    lamp->setPalette(pal);
    return lamp;
}

// The range is set before the value, which is limited by it. The callers connect upValueChanged
// after this returns, so setting up the bar does not run vscrTx_Change or vscrRx_Change.
UpDownScrollBar* MakeFrequencyBar(QWidget* parent, QRect geometry)
{
    // Top value the highest frequency, bottom the lowest: the up arrow raises it.
    auto* bar = new UpDownScrollBar(parent);
    bar->setGeometry(geometry);
    bar->setUpRange(kLowestTuningHz, kHighestTuningHz);
    bar->setSingleStep(1);
    bar->setPageStep(10);
    bar->setUpValue(0);
    return bar;
}

// The size is a real number because the design uses 13.5 and 9.75 points, which an integer size
// would round. The hint steers Qt's choice of a substitute where the named face is not installed.
QFont DesignFont(const QString& face, double points, bool bold, QFont::StyleHint hint)
{
    QFont font(face);
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setStyleHint(hint);
    return font;
}

}  // namespace

void frmPSK::BuildMenus()
{
    QMenu* file = menuBar()->addMenu(tr("&File"));
    mnuFileExit = file->addAction(tr("E&xit"));
    // close() sends the window a close event, so leaving by the menu takes the same path as the
    // title bar's close button.
    connect(mnuFileExit, &QAction::triggered, this, &QWidget::close);

    // An action placed straight on the menu bar, without a drop-down: one click runs the handler.
    // Clear below works the same way.
    mnuSetup = menuBar()->addAction(tr("&Setup"));
    connect(mnuSetup, &QAction::triggered, this, [this] { mnuSetup_Click(); });

    QMenu* options = menuBar()->addMenu(tr("&Options"));
    mnuUseDCD = options->addAction(tr("&Use DCD"));
    // Qt flips the check mark before it emits triggered, so the handler finds the new state.
    // Setting the mark from code with setChecked does not emit triggered and so does not run the
    // handler. The same goes for the two checkable entries below.
    mnuUseDCD->setCheckable(true);
    connect(mnuUseDCD, &QAction::triggered, this, [this] { mnuUseDCD_Click(); });
    mnuOnlyMyMessages = options->addAction(tr("&Only My Messages"));
    mnuOnlyMyMessages->setCheckable(true);
    connect(mnuOnlyMyMessages, &QAction::triggered, this, [this] { mnuOnlyMyMessages_Click(); });
    mnuAutoCaptureLocators = options->addAction(tr("&Auto Capture Locators"));
    mnuAutoCaptureLocators->setCheckable(true);
    connect(mnuAutoCaptureLocators, &QAction::triggered, this, [this] { mnuAutoCaptureLocators_Click(); });
    options->addSeparator();
    QAction* radio = options->addAction(tr("&Radio..."));
    connect(radio, &QAction::triggered, this, [this] { mnuRadio_Click(); });
    QAction* signalsEntry = options->addAction(tr("S&ignals..."));
    connect(signalsEntry, &QAction::triggered, this, [this] { mnuSignals_Click(); });
    mnuIgate = options->addAction(tr("APRS-I&S..."));
    connect(mnuIgate, &QAction::triggered, this, [this] { mnuIgate_Click(); });

    mnuClear = menuBar()->addAction(tr("&Clear"));
    connect(mnuClear, &QAction::triggered, this, [this] { mnuClear_Click(); });

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    mnuHelpContents = help->addAction(tr("&Help Contents"));
    mnuHelpAbout = help->addAction(tr("&About"));
    connect(mnuHelpContents, &QAction::triggered, this, [this] { mnuHelpContents_Click(); });
    connect(mnuHelpAbout, &QAction::triggered, this, [this] { mnuHelpAbout_Click(); });
    // F1 opens the help at the main window's topic. Only in this window: the
    // setup dialog has its own F1 and topic, and an application-wide key would
    // make the two ambiguous there.
    auto* f1 = new QAction(this);
    f1->setShortcut(QKeySequence(Qt::Key_F1));
    f1->setShortcutContext(Qt::WindowShortcut);
    connect(f1, &QAction::triggered, this, [] { HelpShowContext(kHelpContextMainWindow); });
    // The action is in no menu, and a shortcut works only once its action belongs to a widget.
    // Without this line F1 would do nothing.
    addAction(f1);
}

// Creates the controls at fixed pixel places; no Qt layout manages those inside the client area.
// Siblings created later lie on top: picMacro covers the right edge of txtRx, and picFrame covers
// the last 4 rows of picMacro, which reaches down to 241 while the frame starts at 237. Must run
// before RecordLayout, which measures the distances from these places.
void frmPSK::BuildControls()
{
    auto* client = new QWidget(this);
    setCentralWidget(client);
    // The design's dialog font; Linux substitutes a sans-serif face of that size.
    client->setFont(DesignFont(QStringLiteral("MS Sans Serif"), 8, false, QFont::SansSerif));
    // The menu bar is a child of the window, not of the client widget, so it does not inherit the
    // client's font and is given it here. Controls under the client inherit it unless they set
    // their own.
    menuBar()->setFont(client->font());
    const QFont fixedsys = DesignFont(QStringLiteral("Fixedsys"), 9, false, QFont::Monospace);

    // ---- top area ----
    txtCapture = new QLineEdit(client);
    txtCapture->setGeometry(4, 4, 189, 22);
    txtCapture->setFont(fixedsys);
    txtCapture->setToolTip(tr("Double click a callsign and a locator to capture them here"));

    cmdToAPRS = new QPushButton(tr("Send To Client"), client);
    cmdToAPRS->setGeometry(200, 4, 89, 22);
    cmdToAPRS->setToolTip(tr("Send the captured text to the APRS program"));
    connect(cmdToAPRS, &QPushButton::clicked, this, [this] { cmdToAPRS_Click(); });

    labCapture = MakeLabel(client, QString(), QRect(376, 4, 189, 22), true, Qt::AlignCenter);
    labCapture->setFont(fixedsys);
    labCapture->hide();
    // The right edge may reach 372 at most, 4 pixels short of labCapture at 376. A text 80 pixels
    // wide would end at 384, so the label moves left to 292.
    labCap = MakeLabel(client, tr("Last captured"), QRect(304, 8, 65, 13));
    labCap->adjustSize();  // sized to its text
    // The substituted face runs wider than the design's: end clear of the display.
    if (labCap->x() + labCap->width() > labCapture->x() - 4)
        labCap->move(labCapture->x() - 4 - labCap->width(), labCap->y());
    labCap->hide();

    txtRx = new QPlainTextEdit(client);
    txtRx->setGeometry(4, 30, 563, 207);
    txtRx->setReadOnly(true);
    txtRx->setFont(fixedsys);
    // A permanent scroll bar keeps the text width constant, so lines do not wrap anew when the
    // text first outgrows the box.
    txtRx->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The cursor is set on the viewport because the text area has its own I-beam there, which
    // would hide one set on the outer widget.
    txtRx->viewport()->setCursor(Qt::ArrowCursor);
    {
        QPalette pal = txtRx->palette();
        pal.setColor(QPalette::Base, Qt::black);
        txtRx->setPalette(pal);
    }
    // Needs txtRx to exist. It changes the Text colour alone, so the black Base set above stays.
    SetRxTextColour(QColor(0, 192, 0));

    picMacro = new QWidget(client);
    picMacro->setGeometry(536, 0, 37, 241);
    // The buttons stand 24 pixels apart and are 21 high, which leaves a gap of 3. Their places are
    // relative to picMacro, so they move with it.
    for (std::size_t n = 0; n < cmdMacro.size(); ++n) {
        cmdMacro[n] = new QPushButton(QStringLiteral("&0"), picMacro);
        cmdMacro[n]->setGeometry(4, 24 * static_cast<int>(n), 29, 21);
    }
    picMacro->hide();

    // ---- bottom frame ----
    picFrame = new QWidget(client);
    picFrame->setGeometry(0, 237, kDesignClientWidth, 117);
    // A picture box paints its own background, the form's colour, so its
    // labels stand on that colour whatever lies under the frame.
    picFrame->setAutoFillBackground(true);

    // A child of the frame, not of the waterfall, since it stands above it. PskDataReady therefore
    // adds the waterfall's x and border to the marker's column when it centres this label over the
    // marker.
    labFreq = MakeLabel(picFrame, QStringLiteral("1000"), QRect(96, 0, 20, 10), false, Qt::AlignCenter);
    labFreq->setFont(DesignFont(QStringLiteral("Small Fonts"), 6, false, QFont::SansSerif));
    labFreq->adjustSize();

    picWFall = new PictureBox(picFrame, 2, QColor(0, 0, 255));
    // The width of 516 is the design's; FitWaterfall replaces it with kWaterfallWidth plus both
    // borders and shifts the IMD labels by the difference. Code should ask the box for its width,
    // not assume this one.
    picWFall->setGeometry(4, 10, 516, 33);
    picWFall->setCursor(Qt::CrossCursor);
    picWFall->setToolTip(tr("Waterfall display, click to move the RX centre frequency"));
    picWFall->Cls();
    connect(picWFall, &PictureBox::mouseDown, this, [this](int x, int) { picWFall_MouseDown(x); });

    // A child of the waterfall, so it lies over the picture and moves with the box. Child
    // coordinates count from the outer edge, hence the border added below. PskDataReady shows or
    // hides it at each notification.
    labLoud = new QLabel(tr("Too loud!"), picWFall);
    labLoud->setFont(DesignFont(QStringLiteral("MS Sans Serif"), 13.5, true, QFont::SansSerif));
    {
        QPalette pal = labLoud->palette();
        pal.setColor(QPalette::WindowText, QColor(128, 0, 0));
        labLoud->setPalette(pal);
    }
    labLoud->adjustSize();
    labLoud->move(208 + picWFall->borderWidth(), picWFall->borderWidth());
    labLoud->hide();

    linFreq = new LineMarker(picWFall);
    linFreq->setLine(100, 0, picWFall->interiorHeight());

    labImdCapn = MakeLabel(picFrame, tr("IMD"), QRect(540, 8, 20, 13));
    labImdCapn->adjustSize();  // sized to its text
    labImd = MakeLabel(picFrame, QString(), QRect(528, 22, 41, 19), true, Qt::AlignCenter);
    labImd->setToolTip(tr("The IMD of the received signal"));

    // The TX lamp starts hidden and the RX lamp below is left visible: the window opens showing
    // receive.
    labTxLed = MakeLamp(picFrame, QRect(4, 54, 17, 17), QColor(255, 0, 0));
    labTxLed->hide();
    cmdTx = new QPushButton(tr("TX"), picFrame);
    cmdTx->setGeometry(28, 50, 41, 25);
    cmdTx->setToolTip(tr("Click for TX mode"));
    connect(cmdTx, &QPushButton::clicked, this, [this] { cmdTx_Click(); });

    labRxLed = MakeLamp(picFrame, QRect(4, 88, 17, 17), QColor(128, 255, 128));
    cmdRx = new QPushButton(tr("RX"), picFrame);
    cmdRx->setGeometry(28, 84, 41, 25);
    cmdRx->setToolTip(tr("Click for RX mode"));
    connect(cmdRx, &QPushButton::clicked, this, [this] { cmdRx_Click(); });

    txtTx = new QPlainTextEdit(picFrame);
    txtTx->setGeometry(72, 50, 313, 61);
    txtTx->setFont(DesignFont(QStringLiteral("System"), 9.75, true, QFont::SansSerif));
    txtTx->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtTx->setToolTip(tr("Transmit window"));
    // Tab moves on to the next control: a tab typed here would stand in the
    // box without going to the air.
    txtTx->setTabChangesFocus(true);
    // textChanged reports changes made by code as well as typing, so any code that fills or clears
    // the box also runs txtTx_Change.
    connect(txtTx, &QPlainTextEdit::textChanged, this, [this] { txtTx_Change(); });

    picQuality = new PictureBox(picFrame, 2, QColor(128, 128, 0));
    picQuality->setGeometry(392, 50, 17, 61);
    picQuality->setToolTip(tr("Signal quality, click to change the squelch level"));
    picQuality->Cls();
    connect(picQuality, &PictureBox::mouseDown, this, [this](int, int y) { picQuality_MouseDown(y); });
    labSquelch = new QLabel(picQuality);
    labSquelch->setAutoFillBackground(true);
    {
        QPalette pal = labSquelch->palette();
        pal.setColor(QPalette::Window, Qt::black);
        labSquelch->setPalette(pal);
    }
    // With a border of 2, the box 17 pixels wide has 13 inside, which the marker spans exactly.
    labSquelch->setGeometry(picQuality->borderWidth(), picQuality->borderWidth() + 28, 13, 2);
    // A click that lands on the marker goes to the box beneath, so picQuality_MouseDown receives
    // it with a y measured in the box.
    labSquelch->setAttribute(Qt::WA_TransparentForMouseEvents);

    picPhase = new PictureBox(picFrame, 0, palette().color(QPalette::Button));
    // The box must stay square, because DrawPhase takes the centre for both axes from the image
    // width. For an image 40 pixels wide the centre is 20, the circle's radius 19 and a full-scale
    // vector 18 long.
    picPhase->setGeometry(412, 54, 40, 40);
    picPhase->setToolTip(tr("Phase tuning display"));
    picPhase->Cls();

    labTxCapn = MakeLabel(picFrame, tr("TX Hz"), QRect(456, 52, 37, 13), false, Qt::AlignCenter);
    labTx = MakeLabel(picFrame, QStringLiteral("2500"), QRect(456, 68, 37, 19), true, Qt::AlignCenter);
    labTx->setToolTip(tr("The transmit audio centre frequency"));
    vscrTx = MakeFrequencyBar(picFrame, QRect(496, 67, 13, 21));
    connect(vscrTx, &UpDownScrollBar::upValueChanged, this, [this] { vscrTx_Change(); });

    labRxCapn = MakeLabel(picFrame, tr("RX Hz"), QRect(516, 52, 37, 13), false, Qt::AlignCenter);
    labRx = MakeLabel(picFrame, QString(), QRect(516, 68, 37, 19), true, Qt::AlignCenter);
    labRx->setToolTip(tr("The receive audio centre frequency"));
    vscrRx = MakeFrequencyBar(picFrame, QRect(556, 67, 13, 21));
    connect(vscrRx, &UpDownScrollBar::upValueChanged, this, [this] { vscrRx_Change(); });

    chkLockTx = new QCheckBox(tr("TX = RX"), picFrame);
    chkLockTx->setGeometry(452, 94, 61, 17);
    chkLockTx->setLayoutDirection(Qt::RightToLeft);  // the box right of the text
    FitCaption(chkLockTx);
    chkLockTx->setToolTip(tr("Check to lock TX freq to RX freq"));
    // clicked, unlike the toggled used for chkScan, is not emitted by setChecked: code that sets
    // this mark must see to its effects itself.
    connect(chkLockTx, &QCheckBox::clicked, this, [this] { chkLockTx_Click(); });

    chkScan = new QCheckBox(tr("Scan"), picFrame);
    chkScan->setGeometry(524, 94, 45, 17);
    chkScan->setLayoutDirection(Qt::RightToLeft);
    FitCaption(chkScan);
    chkScan->setToolTip(tr("Check to enable receive AFC"));
    // Any change of the check mark, by the user or by the profile load, runs
    // the scan switch.
    connect(chkScan, &QCheckBox::toggled, this, [this] { chkScan_Click(); });
}

void frmPSK::SetRxTextColour(const QColor& colour)
{
    QPalette pal = txtRx->palette();
    pal.setColor(QPalette::Text, colour);
    txtRx->setPalette(pal);
}

// Measures the margins that LayoutClient and LayoutFrame keep on later resizes. Offsets run from
// the frame's right edge to a control's left edge: in a frame 570 wide, a control at 524 gets 46,
// and at 700 wide it goes to 654. The controls must be at their design places when this runs.
void frmPSK::RecordLayout()
{
    // The window has not been shown yet: lay out its menu bar and client
    // area now, or the client size measured below is a hidden widget's
    // default and every margin comes out wrong.
    layout()->activate();
    const int frameWidth = picFrame->width();
    m_rightAnchored
        = {chkScan, chkLockTx, labRx, labTx, labRxCapn, labTxCapn, vscrRx, vscrTx, picPhase, picQuality};
    // Offsets pair with m_rightAnchored by index, so the list is emptied before it is refilled;
    // otherwise a second call would leave old offsets in front.
    m_rightOffset.clear();
    for (QWidget* control : m_rightAnchored)
        m_rightOffset.append(static_cast<int16_t>(frameWidth - control->x()));
    m_txMargin = static_cast<int16_t>(frameWidth - txtTx->width());
    m_rxWidthMargin = static_cast<int16_t>(centralWidget()->width() - txtRx->width());
    m_rxHeightMargin = static_cast<int16_t>(centralWidget()->height() - txtRx->height());
    // Set once all margins are known and before the minimum size, which may enlarge the window and
    // so cause a resize. At 15 twips a pixel, 3300 twips come to 220 pixels, less whatever
    // frameGeometry() reports beyond the window's own height.
    m_layoutRecorded = true;
    // Never smaller than at start-up, and never lower than 3300 twips.
    setMinimumSize(width(), std::max(1, static_cast<int>(std::lrint(3300 / m_env.twipsPerPixelY))
                                            - (frameGeometry().height() - height())));
}

void frmPSK::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    blnResized = true;
    FitOuterGeometry();
    // Before RecordLayout the margins hold nothing usable, and a minimised window has no
    // meaningful client size. In both cases the controls stay put and RememberWindowState is not
    // called.
    if (!m_layoutRecorded || isMinimized())
        return;
    // LayoutClient goes first because it gives picFrame its new width, from which LayoutFrame
    // places everything inside.
    LayoutClient();
    LayoutFrame();
    RememberWindowState();
}

void frmPSK::LayoutClient()
{
    const QSize client = centralWidget()->size();
    // The top left corner stays fixed, so the recorded margins keep the distances to the right and
    // bottom edges constant.
    txtRx->resize(client.width() - m_rxWidthMargin, client.height() - m_rxHeightMargin);
    picMacro->move(client.width() - picMacro->width(), picMacro->y());
    // The bottom frame is docked to the bottom edge across the full width.
    picFrame->setGeometry(0, client.height() - picFrame->height(), client.width(), picFrame->height());
}

void frmPSK::LayoutFrame()
{
    const int frameWidth = picFrame->width();
    // Each x comes from the recorded offset, not from the current place, so repeated resizing adds
    // up no error.
    for (qsizetype i = 0; i < m_rightAnchored.size(); ++i)
        m_rightAnchored[i]->move(frameWidth - m_rightOffset[i], m_rightAnchored[i]->y());
    // The box grows by as much as the anchored controls move, so its gap to picQuality stays at
    // the design's 7 pixels (385 to 392).
    txtTx->resize(frameWidth - m_txMargin, txtTx->height());
    // Keep the waterfall block (waterfall to IMD read-out) centred.
    const int before = picWFall->x();
    // The block's width does not depend on where it stands, since its parts move together. With
    // the design places it is 569 - 4 = 565; in a frame 700 wide the waterfall goes to 67 and the
    // IMD labels shift by 63.
    const int block = labImd->x() + labImd->width() - picWFall->x();
    picWFall->move((frameWidth - block) / 2, picWFall->y());
    // Taken from the place actually reached, so the halving's rounding cannot part the followers
    // from the waterfall. labLoud and linFreq are its children and need no shift; labFreq is not,
    // and would stand off the marker until the next notification.
    const int d = picWFall->x() - before;
    for (QWidget* follower :
         {static_cast<QWidget*>(labImd), static_cast<QWidget*>(labImdCapn), static_cast<QWidget*>(labFreq)})
        follower->move(follower->x() + d, follower->y());
}
