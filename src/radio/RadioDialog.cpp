/*
 * Fills a form from the device list and the PTT settings, and turns the fields back into settings
 * through FieldSettings(), which OK, chosen() and the PTT test share. The test builds a switch of
 * its own from the fields as they stand, keys it, and lets a timer run TestStep() until the
 * outcome is known. A set m_test marks a test under way. The switch's messages are queued to the
 * dialog's thread and gathered in m_testSaid for the result text.
 */
#include "radio/RadioDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// How often the test looks at the PTT, and how long it keeps it keyed.
constexpr int kTestStepMs = 50;
// 1000 / 50 makes 20 steps; the limit below is 8000 / 50, or 160 steps.
constexpr int kTestKeyedSteps = 1000 / kTestStepMs;
// A keying that has not answered in this many steps is given up.
constexpr int kTestGiveUpSteps = 8000 / kTestStepMs;

// The order of the list in the dialog. Each row carries its PttMethod as data, so reordering
// changes no choice.
const PttMethod kMethods[]
    = {PttMethod::Serial, PttMethod::Rigctld, PttMethod::Hamlib, PttMethod::Cm108, PttMethod::None};

QString MethodCaption(PttMethod method)
{
    switch (method) {
        case PttMethod::Serial:
            return QStringLiteral("SERIAL: RTS/DTR of the port in Setup");
        case PttMethod::Rigctld:
            return QStringLiteral("RIGCTLD: a rigctld daemon");
        case PttMethod::Hamlib:
            return QStringLiteral("HAMLIB: the rig through Hamlib");
        case PttMethod::Cm108:
            return QStringLiteral("CM108: USB sound chip GPIO");
        case PttMethod::None:
            return QStringLiteral("NONE: no PTT (VOX)");
    }
    return {};
}

}  // namespace

RadioDialog::RadioDialog(const QStringList& devices, int inUse, const QString& current,
                         const PttSettings& ptt, MakeTestSwitch makeTestSwitch,
                         std::function<bool()> transmitting, QWidget* parent)
    : QDialog(parent),
      m_current(current),
      m_loaded(ptt),
      m_makeTestSwitch(std::move(makeTestSwitch)),
      m_transmitting(std::move(transmitting))
{
    setWindowTitle(tr("Radio"));
    auto* form = new QFormLayout;

    cboDevice = new QComboBox(this);
    // The row's text may carry a mark, so the bare name goes along as data, which is what chosen()
    // reads.
    for (int i = 0; i < devices.size(); ++i)
        cboDevice->addItem(devices[i] + (i == inUse ? tr("  [in use]") : QString()), devices[i]);
    m_inUseIndex = inUse;
    if (inUse < 0 && !current.isEmpty()) {
        // The profile names a card that is not there now: it stays choosable.
        cboDevice->addItem(current + tr("  [in use, not found]"), current);
        // The added row becomes the one in use, so leaving it selected counts as no change.
        m_inUseIndex = cboDevice->count() - 1;
    }
    if (m_inUseIndex >= 0)
        cboDevice->setCurrentIndex(m_inUseIndex);
    form->addRow(tr("&Sound card:"), cboDevice);
    labCardNote = new QLabel(tr("OK opens this card anew once no transmission is on;\n"
                                "the lines waiting to be sent are then dropped."),
                             this);
    labCardNote->setVisible(false);
    form->addRow(QString(), labCardNote);

    cboMethod = new QComboBox(this);
    for (PttMethod method : kMethods)
        cboMethod->addItem(MethodCaption(method), static_cast<int>(method));
    cboMethod->setCurrentIndex(cboMethod->findData(static_cast<int>(ptt.method)));
    form->addRow(tr("&PTT method:"), cboMethod);

    txtRigctld = new QLineEdit(QString::fromStdString(ptt.rigctld), this);
    form->addRow(tr("&rigctld host:port:"), txtRigctld);
    txtHamlibModel = new QLineEdit(QString::number(ptt.hamlibModel), this);
    // The validator still lets an empty field stand, so the text goes through CheckPttSettings()
    // all the same.
    txtHamlibModel->setValidator(new QIntValidator(0, 999999, txtHamlibModel));
    form->addRow(tr("Hamlib &model (0: not set):"), txtHamlibModel);
    txtHamlibDevice = new QLineEdit(QString::fromStdString(ptt.hamlibDevice), this);
    form->addRow(tr("Hamlib &device:"), txtHamlibDevice);
    txtHamlibBaud = new QLineEdit(QString::number(ptt.hamlibBaud), this);
    txtHamlibBaud->setValidator(new QIntValidator(0, 4000000, txtHamlibBaud));
    form->addRow(tr("Hamlib &baud (0: the rig's own):"), txtHamlibBaud);
    txtCm108Device = new QLineEdit(QString::fromStdString(ptt.cm108Device), this);
    form->addRow(tr("CM108 hidraw &node (auto):"), txtCm108Device);
    spnCm108Gpio = new QSpinBox(this);
    spnCm108Gpio->setRange(1, 8);
    spnCm108Gpio->setValue(ptt.cm108Gpio);
    form->addRow(tr("CM108 &GPIO:"), spnCm108Gpio);

    cmdTestPtt = new QPushButton(tr("&Test PTT"), this);
    // Push buttons in a QDialog are auto-default: without this, Enter could press the button and
    // key the radio.
    cmdTestPtt->setAutoDefault(false);
    labTestResult = new QLabel(tr("Keys the radio for one second with these settings."), this);
    labTestResult->setWordWrap(true);
    form->addRow(cmdTestPtt, labTestResult);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    m_testTimer = new QTimer(this);
    m_testTimer->setInterval(kTestStepMs);
    connect(m_testTimer, &QTimer::timeout, this, [this] { TestStep(); });
    connect(cmdTestPtt, &QPushButton::clicked, this, [this] { TestPtt(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &RadioDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(cboMethod, &QComboBox::currentIndexChanged, this, [this] { ShowFieldsForMethod(); });
    connect(cboDevice, &QComboBox::currentIndexChanged, this,
            [this] { labCardNote->setVisible(cardChanged()); });
    // The method was selected before its signal was connected, so this first call is made by hand.
    ShowFieldsForMethod();
    cboDevice->setFocus();
}

RadioDialog::~RadioDialog()
{
    // A test may still be running when the dialog goes. m_test is a member and so is destroyed
    // before the QObject base that the report callback posts to.
    if (m_test)
        m_test->release();
}

void RadioDialog::ShowFieldsForMethod()
{
    const auto method = static_cast<PttMethod>(cboMethod->currentData().toInt());
    // Disabled fields keep their text, and FieldSettings() reads them whatever the method. Serial
    // and None enable none of these.
    txtRigctld->setEnabled(method == PttMethod::Rigctld);
    for (QWidget* field : {static_cast<QWidget*>(txtHamlibModel), static_cast<QWidget*>(txtHamlibDevice),
                           static_cast<QWidget*>(txtHamlibBaud)})
        field->setEnabled(method == PttMethod::Hamlib);
    txtCm108Device->setEnabled(method == PttMethod::Cm108);
    spnCm108Gpio->setEnabled(method == PttMethod::Cm108);
}

bool RadioDialog::cardChanged() const
{
    // With row 2 in use, picking row 0 is a change and going back to row 2 is not; an empty list
    // has index -1 and counts as unchanged.
    return cboDevice->currentIndex() >= 0 && cboDevice->currentIndex() != m_inUseIndex;
}

PttSettings RadioDialog::FieldSettings(QStringList& problems) const
{
    // Starting from the loaded settings keeps the loaded value of anything not overwritten below.
    // Problems are added to the caller's list, so callers pass an empty one.
    PttProfileText text = PttSettingsText(m_loaded);
    text.method = PttMethodName(static_cast<PttMethod>(cboMethod->currentData().toInt()));
    text.rigctld = txtRigctld->text().trimmed().toStdString();
    text.hamlibModel = txtHamlibModel->text().trimmed().toStdString();
    text.hamlibDevice = txtHamlibDevice->text().trimmed().toStdString();
    text.hamlibBaud = txtHamlibBaud->text().trimmed().toStdString();
    text.cm108Device = txtCm108Device->text().trimmed().toStdString();
    text.cm108Gpio = std::to_string(spnCm108Gpio->value());
    std::vector<std::string> found;
    const PttSettings settings = CheckPttSettings(text, found);
    for (const std::string& problem : found)
        problems << QString::fromStdString(problem);
    return settings;
}

RadioChoice RadioDialog::chosen() const
{
    QStringList problems;
    RadioChoice choice;
    choice.ptt = FieldSettings(problems);
    // An unchanged card gives back the name the dialog was opened with, which may be empty when
    // the card is not set by name.
    choice.device = cardChanged() ? cboDevice->currentData().toString() : m_current;
    return choice;
}

void RadioDialog::accept()
{
    QStringList problems;
    // Only the problems matter here; the settings are worked out again in chosen().
    FieldSettings(problems);
    if (!problems.isEmpty()) {
        labTestResult->setText(problems.join(QLatin1Char('\n')));
        return;  // the user mends the field first
    }
    QDialog::accept();
}

void RadioDialog::TestPtt()
{
    if (m_test)
        return;  // one test at a time
    // An empty std::function would throw when called, so it is tested first.
    if (m_transmitting && m_transmitting()) {
        labTestResult->setText(tr("Not while transmitting: try again when the transmission is over."));
        return;
    }
    QStringList problems;
    const PttSettings settings = FieldSettings(problems);
    if (!problems.isEmpty()) {
        labTestResult->setText(problems.join(QLatin1Char('\n')));
        return;
    }
    m_testSaid.clear();
    // The worker says what went wrong on its own thread: queued to this one,
    // and dropped with the dialog.
    m_test = m_makeTestSwitch(settings, [this](const std::string& line) {
        QMetaObject::invokeMethod(
            this, [this, text = QString::fromStdString(line)] { m_testSaid << text; }, Qt::QueuedConnection);
    });
    m_testTicks = 0;
    // TestStep() compares the label with this text to tell whether the keying was already noticed,
    // so the two strings must match and this must be set before the first step.
    labTestResult->setText(tr("Keying..."));
    m_test->key();
    m_testTimer->start();
    TestStep();
}

void RadioDialog::TestStep()
{
    if (!m_test)
        return;
    ++m_testTicks;
    const PttState state = m_test->state();
    // The test goes by state() alone; the news is fetched only to empty the list.
    m_test->collectNews();
    auto finish = [this](const QString& text) {
        labTestResult->setText(text);
        m_testTimer->stop();
        // Resetting m_test ends the switch and also lets the next click start a test.
        m_test.reset();
    };
    // A failure's reason is on its way from the worker: a few steps for it.
    const bool reasonDue = state == PttState::Failed && m_testSaid.isEmpty() && m_testTicks < 5;
    // Giving up comes at step 161, about eight seconds after the key was asked for.
    if ((state == PttState::Failed && !reasonDue)
        || (state == PttState::Keying && m_testTicks > kTestGiveUpSteps)) {
        finish(tr("Keying failed: %1")
                   .arg(m_testSaid.isEmpty() ? tr("no answer") : m_testSaid.join(QLatin1Char(' '))));
        return;
    }
    if (state != PttState::Keyed)
        return;  // still keying
    if (labTestResult->text() == tr("Keying...")) {
        labTestResult->setText(tr("Keyed: releasing in one second..."));
        // Counting starts anew at the first Keyed step, so the time spent keying does not shorten
        // the second: 20 more steps of 50 ms follow.
        m_testTicks = 0;
        return;
    }
    if (m_testTicks < kTestKeyedSteps)
        return;
    m_test->release();
    m_test.reset();  // its worker makes the release before it ends
    const QString said = m_testSaid.join(QLatin1Char(' '));
    finish(tr("Keyed for one second and released.") + (said.isEmpty() ? QString() : QLatin1Char(' ') + said));
}
