// The APRS-IS gateway as the main window runs it: one more taker of heard
// packets, whose lines for the air go through the transmit queue and its
// limits like a client's, and its dialog under Options.
#include "igate/AprsIsGateway.h"
#include "igate/frmIgate.h"
#include "ui/frmPSK.h"

void frmPSK::StartIgate()
{
    AprsIsGateway::Hooks hooks;
    hooks.iniName = [this] { return strIniName(); };
    hooks.stationCallsign = [this] { return strCallsign(); };
    hooks.sendToAir = [this](const QString& line) { return SendLine(line); };
    m_igate = std::make_unique<AprsIsGateway>(std::move(hooks));
    m_heardSinks.Add(*m_igate);
    m_igate->Start();
}

void frmPSK::StopIgate()
{
    if (!m_igate)
        return;
    m_heardSinks.Remove(*m_igate);
    m_igate->Stop();
}

void frmPSK::mnuIgate_Click()
{
    if (!m_igate)
        return;
    if (auto* open = findChild<frmIgate*>()) {
        open->raise();
        open->activateWindow();
        return;
    }
    auto* dialog = new frmIgate(*m_igate, strCallsign(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}
