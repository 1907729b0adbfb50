// The Radio dialog (Options menu): the sound card, chosen from the devices by
// name, and how the transmitter is keyed, with a button that keys it for one
// second to try. It changes nothing itself: OK hands the choice to the main
// window (chosen()), Cancel, Escape and the close box drop it.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "ptt/PttSettings.h"
#include "ptt/PttSwitch.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;

struct RadioChoice {
    QString device;  // [AUDIO] DEVICE: the card by the name the device list gives
    PttSettings ptt;
};

class RadioDialog : public QDialog {
    Q_OBJECT
public:
    // Builds the PTT "Test PTT" keys, saying what it has to say to report.
    using MakeTestSwitch = std::function<std::unique_ptr<PttSwitch>(const PttSettings&, PttReport report)>;

    // devices: the names --list-sound-cards prints, in its order; inUse: the
    // one the program has open (its index in devices, or -1), or, when
    // opened by a name no device has now, that name. makeTestSwitch builds
    // the PTT that "Test PTT" keys from the dialog's settings.
    RadioDialog(const QStringList& devices, int inUse, const QString& current, const PttSettings& ptt,
                MakeTestSwitch makeTestSwitch, std::function<bool()> transmitting, QWidget* parent = nullptr);
    ~RadioDialog() override;

    RadioChoice chosen() const;
    // Whether OK changes the card (and so restarts it).
    bool cardChanged() const;

    QComboBox* cboDevice = nullptr;
    QComboBox* cboMethod = nullptr;
    QLineEdit* txtRigctld = nullptr;
    QLineEdit* txtHamlibModel = nullptr;
    QLineEdit* txtHamlibDevice = nullptr;
    QLineEdit* txtHamlibBaud = nullptr;
    QLineEdit* txtCm108Device = nullptr;
    QSpinBox* spnCm108Gpio = nullptr;
    QPushButton* cmdTestPtt = nullptr;
    QLabel* labTestResult = nullptr;
    QLabel* labCardNote = nullptr;

private:
    void ShowFieldsForMethod();
    void TestPtt();
    void TestStep();
    void accept() override;
    // The settings the fields hold; problems: what is not usable in them.
    PttSettings FieldSettings(QStringList& problems) const;

    QString m_current;
    int m_inUseIndex = -1;
    PttSettings m_loaded;
    MakeTestSwitch m_makeTestSwitch;
    std::function<bool()> m_transmitting;
    std::unique_ptr<PttSwitch> m_test;
    QStringList m_testSaid;
    QTimer* m_testTimer = nullptr;
    int m_testTicks = 0;
};
