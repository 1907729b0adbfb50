// The "&Setup" menu entry: the setup dialog, shown modally over the main
// window and working on the main window's properties.
#include <QAction>

#include "ui/frmPSK.h"
#include "ui/frmSetup.h"

namespace {

// The main window's properties as the dialog sees them.
class MainWindowProperties final : public SetupProperties {
public:
    explicit MainWindowProperties(frmPSK& w) : m_w(w) {}
    QString strCallsign() const override { return m_w.strCallsign(); }
    void setStrCallsign(const QString& value) override { m_w.setStrCallsign(value); }
    QString strPreamble() const override { return m_w.strPreamble(); }
    void setStrPreamble(const QString& value) override { m_w.setStrPreamble(value); }
    QString strCwidText() const override { return m_w.strCwidText(); }
    void setStrCwidText(const QString& value) override { m_w.setStrCwidText(value); }
    int32_t lngCwIdMins() const override { return m_w.lngCwIdMins(); }
    void setLngCwIdMins(int32_t value) override { m_w.setLngCwIdMins(value); }
    bool blnAddCrc() const override { return m_w.blnAddCrc(); }
    void setBlnAddCrc(bool value) override { m_w.setBlnAddCrc(value); }
    bool blnCheckCrc() const override { return m_w.blnCheckCrc(); }
    void setBlnCheckCrc(bool value) override { m_w.setBlnCheckCrc(value); }
    int16_t intScanRange() const override { return m_w.intScanRange(); }
    void setIntScanRange(int16_t value) override { m_w.setIntScanRange(value); }
    int16_t intScanDelay1() const override { return m_w.intScanDelay1(); }
    void setIntScanDelay1(int16_t value) override { m_w.setIntScanDelay1(value); }
    int16_t intScanDelay2() const override { return m_w.intScanDelay2(); }
    void setIntScanDelay2(int16_t value) override { m_w.setIntScanDelay2(value); }
    int16_t intPttCom() const override { return m_w.intPttCom(); }
    void setIntPttCom(int16_t value) override { m_w.setIntPttCom(value); }
    int16_t intPttMode() const override { return m_w.intPttMode(); }
    void setIntPttMode(int16_t value) override { m_w.setIntPttMode(value); }
    int16_t intPskMode() const override { return m_w.intPskMode(); }
    void setIntPskMode(int16_t value) override { m_w.setIntPskMode(value); }
    int32_t lngSquelchSpeed() const override { return m_w.lngSquelchSpeed(); }
    void setLngSquelchSpeed(int32_t value) override { m_w.setLngSquelchSpeed(value); }
    int16_t intScanStepSize() const override { return m_w.intScanStepSize; }

private:
    frmPSK& m_w;
};

}  // namespace

void frmPSK::mnuSetup_Click()
{
    if (m_setupDialog || m_closed)
        return;
    MainWindowProperties properties(*this);
    frmSetup dialog(properties, QSize(m_env.screenWidthPx, m_env.screenHeightPx), this);
    // Modal to the main window only: the help window that F1 opens from the
    // dialog stays usable. exec() runs the event loop, so the modem's
    // notifications and the one-second tick go on while the dialog is open.
    dialog.setWindowModality(Qt::WindowModal);
    m_setupDialog = &dialog;
    dialog.exec();
    m_setupDialog = nullptr;
    // The profile's [BAND] section as it is now (edited by hand, perhaps).
    if (!m_closed)
        LoadBand();
}

frmSetup* frmPSK::setupDialog() const { return m_setupDialog; }

void frmPSK::CloseSetupDialog()
{
    // A close of the main window (a signal, a log-off) ends the dialog first,
    // without applying it.
    if (m_setupDialog)
        m_setupDialog->reject();
}
