// The "APRS-IS..." dialog: every key of [IGATE] and [BEACON], and the
// gateway's state as it goes. The passcode is typed masked; the dialog says
// whether it fits the login but never fills it in.
#pragma once

#include <QDialog>

#include "igate/IgateSettings.h"

class AprsIsGateway;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTimer;

class frmIgate : public QDialog {
    Q_OBJECT
public:
    frmIgate(AprsIsGateway& gateway, QString stationCallsign, QWidget* parent = nullptr);

    // The settings as the dialog holds them, and why they cannot be used
    // (empty: they can).
    IgateSettings Edited() const;
    QString Problem() const;

    QLineEdit* txtServer = nullptr;
    QLineEdit* txtLogin = nullptr;
    QLineEdit* txtPasscode = nullptr;
    QLabel* labPasscodeHint = nullptr;
    QLineEdit* txtFilter = nullptr;
    QCheckBox* chkToRf = nullptr;
    QCheckBox* chkGateUnchecked = nullptr;
    QLineEdit* txtBeacon = nullptr;
    QSpinBox* spnInterval = nullptr;
    QComboBox* cboBeaconTo = nullptr;
    QLabel* labStatus = nullptr;
    QLabel* labProblem = nullptr;

    void accept() override;

private:
    void ShowHint();
    void ShowStatus();

    AprsIsGateway& m_gateway;
    QString m_stationCallsign;
    QTimer* m_refresh = nullptr;
};
