#include "ui/frmSetup.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <algorithm>

#include "shell/ContextIDs.h"
#include "ui/FilteredTextBox.h"
#include "ui/FitCaption.h"
#include "ui/FrameBox.h"
#include "ui/SetupRules.h"
#include "ui/UpDownScrollBar.h"

namespace {

constexpr int kLowestDelay = 1;
constexpr int kHighestDelay = 10;

QFont DialogFont(double points, bool bold)
{
    // The design's dialog face; Linux substitutes a sans-serif face of that size.
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// A caption label, sized to its text.
QLabel* Caption(QWidget* parent, const QString& text, int left, int top)
{
    auto* label = new QLabel(text, parent);
    label->move(left, top);
    label->adjustSize();
    return label;
}

// A read-out beside a scroll bar: single border, centred.
QLabel* ReadOut(QWidget* parent, QRect geometry)
{
    auto* label = new QLabel(parent);
    label->setGeometry(geometry);
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// A vertical scroll bar whose up arrow raises the value.
UpDownScrollBar* UpDownBar(QWidget* parent, QRect geometry, int bottom, int top, int step)
{
    auto* bar = new UpDownScrollBar(parent);
    bar->setGeometry(geometry);
    bar->setUpRange(bottom, top);
    bar->setSingleStep(step);
    bar->setPageStep(step);
    return bar;
}

// Option buttons and check boxes show their box right of the caption.
template <typename Button>
Button* BoxRight(Button* button, QRect geometry)
{
    button->setGeometry(geometry);
    button->setLayoutDirection(Qt::RightToLeft);
    FitCaption(button);
    return button;
}

QRadioButton* Option(QWidget* frame, const QString& caption, QRect geometry)
{
    return BoxRight(new QRadioButton(caption, frame), geometry);
}

}  // namespace

frmSetup::frmSetup(SetupProperties& properties, QSize screen, QWidget* parent)
    : QDialog(parent), m_properties(properties), m_screen(screen)
{
    // Fixed border, a close box and no minimise or maximise button; a dialog
    // owned by the main window has no task bar entry of its own.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(tr("Sonvale Setup"));
    setFixedSize(kClientWidth, kClientHeight);
    setFont(DialogFont(8, false));
    BuildControls();

    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setContext(Qt::WindowShortcut);
    connect(help, &QShortcut::activated, this, [] { HelpShowContext(kHelpContext); });
    connect(cmdOk, &QPushButton::clicked, this, &frmSetup::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    Form_Load();
}

void frmSetup::BuildControls()
{
    Label8 = Caption(this, tr("Station Callsign"), 12, 4);
    txtCallsign = new FilteredTextBox(this, 9, CallsignKey);
    txtCallsign->setGeometry(12, 20, 81, 21);

    Label7 = new QLabel(tr("PLEASE press F1 and read the help!"), this);
    Label7->setGeometry(152, 16, 129, 37);
    Label7->setFont(DialogFont(9.75, true));
    Label7->setWordWrap(true);
    Label7->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    {
        QPalette pal = Label7->palette();
        pal.setColor(QPalette::WindowText, QColor(0, 0, 192));
        Label7->setPalette(pal);
        FitWrappedLabel(Label7);  // two lines, as in the design
    }

    Label1 = Caption(this, tr("Preamble text"), 12, 48);
    txtPreamble = new FilteredTextBox(this, 30, UpperKey);
    txtPreamble->setGeometry(12, 64, 129, 21);

    Frame1 = new FrameBox(tr("CRC"), this);
    Frame1->setGeometry(152, 56, 125, 73);
    chkAddCrc = BoxRight(new QCheckBox(tr("Add CRC to frames"), Frame1), QRect(8, 16, 113, 25));
    chkCheckCrc = BoxRight(new QCheckBox(tr("Validate CRC"), Frame1), QRect(8, 44, 89, 25));

    Label2 = Caption(this, tr("CWID text"), 12, 92);
    txtCwId = new FilteredTextBox(this, 20, UpperKey);
    txtCwId->setGeometry(12, 108, 81, 21);
    Label3 = Caption(this, tr("Interval"), 104, 92);
    txtCwidInterval = new FilteredTextBox(this, 4, IntervalKey);
    txtCwidInterval->setGeometry(104, 108, 37, 21);

    Frame5 = new FrameBox(tr("Scanning"), this);
    Frame5->setGeometry(8, 136, 269, 53);
    // Each caption stands left of its read-out, with a small gap.
    Label4 = Caption(Frame5, tr("Range"), 8, 24);
    FitLabelWidth(Label4, 44 - 8 - 3);
    labScanRange = ReadOut(Frame5, QRect(44, 21, 29, 19));
    vscrRange = UpDownBar(Frame5, QRect(76, 20, 13, 21), 0, 0, 1);  // limits set on opening
    Label5 = Caption(Frame5, tr("Delay 1"), 96, 24);
    FitLabelWidth(Label5, 136 - 96 - 3);
    labDelay1 = ReadOut(Frame5, QRect(136, 21, 21, 19));
    vscrDelay1 = UpDownBar(Frame5, QRect(160, 20, 13, 21), kLowestDelay, kHighestDelay, 1);
    Label6 = Caption(Frame5, tr("Delay 2"), 180, 24);
    FitLabelWidth(Label6, 220 - 180 - 3);
    labDelay2 = ReadOut(Frame5, QRect(220, 21, 21, 19));
    vscrDelay2 = UpDownBar(Frame5, QRect(244, 20, 13, 21), kLowestDelay, kHighestDelay, 1);
    // The three captions of the row in one size, the smallest any needed.
    QFont rowFont = Label4->font();
    for (QLabel* label : {Label5, Label6})
        rowFont.setPointSizeF(std::min(rowFont.pointSizeF(), label->font().pointSizeF()));
    for (QLabel* label : {Label4, Label5, Label6}) {
        label->setFont(rowFont);
        label->adjustSize();
    }
    // Each read-out follows its scroll bar.
    connect(vscrRange, &UpDownScrollBar::upValueChanged, this, &frmSetup::vscrRange_Change);
    connect(vscrDelay1, &UpDownScrollBar::upValueChanged, this,
            [this](int v) { labDelay1->setText(QString::number(v)); });
    connect(vscrDelay2, &UpDownScrollBar::upValueChanged, this,
            [this](int v) { labDelay2->setText(QString::number(v)); });

    Frame6 = new FrameBox(tr("Squelch Speed"), this);
    Frame6->setGeometry(8, 196, 269, 37);
    optSquelch[0] = Option(Frame6, tr("Fast"), QRect(48, 16, 45, 13));
    optSquelch[1] = Option(Frame6, tr("Slow"), QRect(172, 16, 45, 13));

    Frame4 = new FrameBox(tr("PSK Mode (F2)"), this);
    Frame4->setGeometry(8, 240, 269, 37);
    optPsk[0] = Option(Frame4, tr("BPSK"), QRect(8, 16, 53, 17));
    optPsk[1] = Option(Frame4, tr("QPSK USB"), QRect(80, 16, 81, 17));
    optPsk[2] = Option(Frame4, tr("QPSK LSB"), QRect(176, 16, 77, 17));

    Frame2 = new FrameBox(tr("PTT COM Port"), this);
    Frame2->setGeometry(8, 284, 101, 97);
    for (int n = 1; n <= 8; ++n) {
        const int column = n <= 4 ? 12 : 56;
        const int row = 16 + 20 * ((n - 1) % 4);
        optCom[static_cast<std::size_t>(n)] = Option(Frame2, QString::number(n), QRect(column, row, 25, 17));
    }

    Frame3 = new FrameBox(tr("PTT Mode"), this);
    Frame3->setGeometry(136, 284, 141, 97);
    optMode[0] = Option(Frame3, tr("No COM Port PTT"), QRect(16, 16, 109, 17));
    optMode[1] = Option(Frame3, tr("Use RTS Only"), QRect(32, 36, 93, 17));
    optMode[2] = Option(Frame3, tr("Use DTR Only"), QRect(32, 56, 93, 17));
    optMode[3] = Option(Frame3, tr("Use RTS and DTR"), QRect(12, 76, 113, 17));

    cmdOk = new QPushButton(tr("&Ok"), this);
    cmdOk->setGeometry(74, 392, 57, 25);
    cmdOk->setDefault(true);  // Enter presses it
    cmdCancel = new QPushButton(tr("&Cancel"), this);
    cmdCancel->setGeometry(158, 392, 57, 25);

    // Tab order: the texts, the check boxes, the scroll bars, the option
    // groups, the buttons.
    QWidget* order[] = {txtCallsign, txtPreamble, txtCwId,    txtCwidInterval, chkAddCrc,
                        chkCheckCrc, vscrRange,   vscrDelay1, vscrDelay2,      optSquelch[0],
                        optPsk[0],   optCom[1],   optMode[0], cmdOk,           cmdCancel};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void frmSetup::Form_Load()
{
    // Centred on the screen.
    move((m_screen.width() - width()) / 2, (m_screen.height() - height()) / 2);
    // The texts, shown whole even when longer than a box takes by typing.
    txtCallsign->setWholeText(m_properties.strCallsign());
    txtPreamble->setWholeText(m_properties.strPreamble());
    txtCwId->setWholeText(m_properties.strCwidText());
    txtCwidInterval->setWholeText(QString::number(m_properties.lngCwIdMins()));
    // The frame check switches.
    chkAddCrc->setChecked(m_properties.blnAddCrc());
    chkCheckCrc->setChecked(m_properties.blnCheckCrc());
    // The option groups. A stored value no button stands for selects the
    // nearest one; nothing is written unless the user presses OK.
    optCom[static_cast<std::size_t>(std::clamp<int>(m_properties.intPttCom(), 1, 8))]->setChecked(true);
    optMode[static_cast<std::size_t>(std::clamp<int>(m_properties.intPttMode(), 0, 3))]->setChecked(true);
    optPsk[static_cast<std::size_t>(std::clamp<int>(m_properties.intPskMode(), 0, 2))]->setChecked(true);
    // The scan range's bar, whose steps depend on the scan step size.
    SetupRangeScroll();
    // The scan delays (setValue shows the value in the read-out only when it
    // changes, so the read-outs are set here).
    vscrDelay1->setUpValue(std::clamp<int>(m_properties.intScanDelay1(), kLowestDelay, kHighestDelay));
    labDelay1->setText(QString::number(vscrDelay1->upValue()));
    vscrDelay2->setUpValue(std::clamp<int>(m_properties.intScanDelay2(), kLowestDelay, kHighestDelay));
    labDelay2->setText(QString::number(vscrDelay2->upValue()));
    // The squelch speed.
    optSquelch[static_cast<std::size_t>(std::clamp<int32_t>(m_properties.lngSquelchSpeed(), 0, 1))]
        ->setChecked(true);
}

void frmSetup::SetupRangeScroll()
{
    const RangeScroll range = ::SetupRangeScroll(m_properties.intScanStepSize(), m_properties.intScanRange());
    vscrRange->blockSignals(true);
    vscrRange->setUpRange(0, range.top);
    vscrRange->setSingleStep(range.step);
    vscrRange->setPageStep(range.step);
    vscrRange->setUpValue(range.value);
    vscrRange->blockSignals(false);
    labScanRange->setText(QString::number(range.value));
}

void frmSetup::vscrRange_Change()
{
    // The arrows move in whole steps; a dragged thumb lands on the nearest one.
    const int step = vscrRange->singleStep();
    const int value = vscrRange->upValue();
    const int snapped = std::min(vscrRange->topValue(), (value + step / 2) / step * step);
    if (snapped != value) {
        vscrRange->setUpValue(snapped);  // comes back here with the snapped value
        return;
    }
    labScanRange->setText(QString::number(value));
}

void frmSetup::cmdOk_Click()
{
    // The order matters: several properties act on the modem at once.
    m_properties.setStrCallsign(TrimSpaces(txtCallsign->text()));
    m_properties.setStrPreamble(TrimSpaces(txtPreamble->text()));
    m_properties.setStrCwidText(TrimSpaces(txtCwId->text()));
    m_properties.setLngCwIdMins(IntervalMinutes(txtCwidInterval->text()));
    m_properties.setBlnAddCrc(chkAddCrc->isChecked());
    m_properties.setBlnCheckCrc(chkCheckCrc->isChecked());
    m_properties.setIntScanRange(static_cast<int16_t>(labScanRange->text().toInt()));
    m_properties.setIntScanDelay1(static_cast<int16_t>(labDelay1->text().toInt()));
    m_properties.setIntScanDelay2(static_cast<int16_t>(labDelay2->text().toInt()));
    for (int16_t n = 1; n <= 8; ++n) {
        if (optCom[static_cast<std::size_t>(n)]->isChecked())
            m_properties.setIntPttCom(n);
    }
    for (int16_t n = 0; n <= 3; ++n) {
        if (optMode[static_cast<std::size_t>(n)]->isChecked())
            m_properties.setIntPttMode(n);
    }
    for (int16_t n = 0; n <= 2; ++n) {
        if (optPsk[static_cast<std::size_t>(n)]->isChecked())
            m_properties.setIntPskMode(n);
    }
    for (int32_t n = 0; n <= 1; ++n) {
        if (optSquelch[static_cast<std::size_t>(n)]->isChecked())
            m_properties.setLngSquelchSpeed(n);
    }
    accept();
}

void frmSetup::keyPressEvent(QKeyEvent* event)
{
    // Escape closes without applying anything, whichever control has the focus.
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}
