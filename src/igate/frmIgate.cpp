/*
 * Builds the gateway's settings form, checks what was typed and hands it over when OK is pressed.
 * The widgets hold the working copy: they are filled once from the gateway's settings, and
 * Edited() turns them back into a settings value for Problem() and accept(). Nothing typed reaches
 * the gateway before accept() applies it, so Cancel needs no undoing. Meanwhile a timer keeps the
 * status text current, and edits to the login or passcode refresh the hint.
 */
#include "igate/frmIgate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "igate/AprsIsGateway.h"
#include "igate/AprsIsPasscode.h"

// Keeps a reference to the gateway, not a copy, so the gateway must outlive the dialog.
frmIgate::frmIgate(AprsIsGateway& gateway, QString stationCallsign, QWidget* parent)
    : QDialog(parent), m_gateway(gateway), m_stationCallsign(std::move(stationCallsign))
{
    setWindowTitle(tr("APRS-IS"));
    const IgateSettings& s = gateway.settings();
    // The form and its widgets start without a parent; they pass to the dialog when the form is
    // added to its layout below.
    auto* form = new QFormLayout;
    txtServer = new QLineEdit(s.server);
    txtServer->setPlaceholderText(tr("host:port, e.g. rotate.aprs2.net:14580 (empty: off)"));
    form->addRow(tr("&Server:"), txtServer);
    txtLogin = new QLineEdit(s.login);
    txtLogin->setPlaceholderText(s.LoginCall(m_stationCallsign));
    form->addRow(tr("&Login:"), txtLogin);
    txtPasscode = new QLineEdit(s.passcode);
    txtPasscode->setEchoMode(QLineEdit::Password);
    txtPasscode->setPlaceholderText(tr("empty: receive only"));
    form->addRow(tr("&Passcode:"), txtPasscode);
    labPasscodeHint = new QLabel;
    labPasscodeHint->setWordWrap(true);
    form->addRow(QString(), labPasscodeHint);
    txtFilter = new QLineEdit(s.filter);
    txtFilter->setPlaceholderText(tr("server filter, e.g. m/50 (empty: none)"));
    form->addRow(tr("&Filter:"), txtFilter);
    chkToRf = new QCheckBox(tr("Gate messages from APRS-IS to the &air"));
    chkToRf->setChecked(s.toRf);
    form->addRow(QString(), chkToRf);
    chkGateUnchecked = new QCheckBox(tr("Gate heard lines &without a frame check"));
    chkGateUnchecked->setChecked(s.gateUnchecked);
    form->addRow(QString(), chkGateUnchecked);
    txtBeacon = new QLineEdit(s.beaconText);
    txtBeacon->setPlaceholderText(tr("e.g. !5130.00N/00010.00W-PSK31 gateway (empty: no beacon)"));
    form->addRow(tr("&Beacon:"), txtBeacon);
    spnInterval = new QSpinBox;
    // The range has to come before the value: a new spin box stops at 99, so a saved 1440 would be
    // cut to 99.
    spnInterval->setRange(kMinBeaconMinutes, kMaxBeaconMinutes);
    spnInterval->setSuffix(tr(" min"));
    spnInterval->setValue(s.beaconMinutes);
    form->addRow(tr("&Every:"), spnInterval);
    cboBeaconTo = new QComboBox;
    cboBeaconTo->addItem(tr("the air and APRS-IS"), static_cast<int>(IgateSettings::BeaconTo::Both));
    cboBeaconTo->addItem(tr("the air only"), static_cast<int>(IgateSettings::BeaconTo::Rf));
    cboBeaconTo->addItem(tr("APRS-IS only"), static_cast<int>(IgateSettings::BeaconTo::Is));
    // Found by the stored number, not by position: the list starts with Both, which is last in the
    // enum.
    cboBeaconTo->setCurrentIndex(cboBeaconTo->findData(static_cast<int>(s.beaconTo)));
    form->addRow(tr("Beacon &to:"), cboBeaconTo);

    labStatus = new QLabel;
    labStatus->setWordWrap(true);
    labStatus->setFrameShape(QFrame::StyledPanel);
    labProblem = new QLabel;
    labProblem->setWordWrap(true);
    labProblem->setStyleSheet(QStringLiteral("color: #a00000"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &frmIgate::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &frmIgate::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(labStatus);
    layout->addWidget(labProblem);
    layout->addWidget(buttons);

    connect(txtLogin, &QLineEdit::textChanged, this, [this] { ShowHint(); });
    connect(txtPasscode, &QLineEdit::textChanged, this, [this] { ShowHint(); });
    // The fields were filled before the signals were connected, so the first hint is asked for
    // here.
    ShowHint();
    m_refresh = new QTimer(this);
    m_refresh->setInterval(1000);
    connect(m_refresh, &QTimer::timeout, this, [this] { ShowStatus(); });
    m_refresh->start();
    // The first timeout comes only after a second; this fills the label until then.
    ShowStatus();
}

IgateSettings frmIgate::Edited() const
{
    IgateSettings s;
    s.server = txtServer->text().trimmed();
    s.login = txtLogin->text().trimmed().toUpper();
    s.passcode = txtPasscode->text().trimmed();
    s.filter = txtFilter->text().trimmed();
    s.toRf = chkToRf->isChecked();
    s.gateUnchecked = chkGateUnchecked->isChecked();
    // Taken as typed, unlike the other text fields: spaces at either end stay in the beacon.
    s.beaconText = txtBeacon->text();
    s.beaconMinutes = spnInterval->value();
    s.beaconTo = static_cast<IgateSettings::BeaconTo>(cboBeaconTo->currentData().toInt());
    return s;
}

// Gives only the first problem, in the order of the fields. The interval and the beacon's target
// need no check, as their widgets offer only usable values.
QString frmIgate::Problem() const
{
    const IgateSettings s = Edited();
    if (const QString why = IgateServerProblem(s.server); !why.isEmpty())
        return tr("Server: %1.").arg(why);
    if (const QString why = IgateLoginProblem(s.login); !why.isEmpty())
        return tr("Login: %1.").arg(why);
    if (const QString why = IgatePasscodeProblem(s.passcode); !why.isEmpty())
        return tr("Passcode: %1.").arg(why);
    return {};
}

void frmIgate::ShowHint()
{
    // A scratch value holding just the login, so that LoginCall() also settles which call an empty
    // field stands for.
    IgateSettings s;
    s.login = txtLogin->text().trimmed().toUpper();
    const QString login = s.LoginCall(m_stationCallsign);
    QString hint = tr("The passcode is a number computed from the login's callsign (%1 without its SSID); "
                      "the server takes packets only with the right one. Empty logs in receive-only.")
                       .arg(login);
    const QString typed = txtPasscode->text().trimmed();
    // Only a usable passcode is judged, because toInt() gives 0 for text that is no number. A
    // typed -1 is the receive-only login and fits no call.
    if (!typed.isEmpty() && IgatePasscodeProblem(typed).isEmpty() && typed != QLatin1String("-1"))
        hint += typed.toInt() == AprsIsPasscode(login) ? tr(" It fits %1.").arg(login)
                                                       : tr(" It does not fit %1.").arg(login);
    labPasscodeHint->setText(hint);
}

void frmIgate::ShowStatus() { labStatus->setText(m_gateway.StatusText()); }

void frmIgate::accept()
{
    const QString problem = Problem();
    // Set even when empty, which clears the message of an earlier try.
    labProblem->setText(problem);
    if (!problem.isEmpty())
        return;
    // Reached only with no problem found; otherwise the dialog stays open with the input intact.
    m_gateway.Apply(Edited());
    QDialog::accept();
}
