// The setup dialog: edits the station settings through the main window's
// properties. It reads them when it opens and assigns them, in a fixed order,
// only when the user presses OK; Cancel, Escape and the close box apply
// nothing. A new dialog is made for every opening.
#pragma once

#include <QDialog>
#include <QSize>
#include <array>

#include "ui/SetupProperties.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class UpDownScrollBar;
class FilteredTextBox;
class FrameBox;

class frmSetup : public QDialog {
    Q_OBJECT
public:
    // screen: the size of the screen the dialog is centred on, in pixels.
    frmSetup(SetupProperties& properties, QSize screen, QWidget* parent = nullptr);

    // The opening steps: centring, the fields from the properties, the scroll
    // bars. The constructor runs them.
    void Form_Load();
    // Assigns the thirteen properties in order, then closes the dialog.
    void cmdOk_Click();

    QLabel* Label8 = nullptr;
    FilteredTextBox* txtCallsign = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label1 = nullptr;
    FilteredTextBox* txtPreamble = nullptr;
    FrameBox* Frame1 = nullptr;
    QCheckBox* chkAddCrc = nullptr;
    QCheckBox* chkCheckCrc = nullptr;
    QLabel* Label2 = nullptr;
    FilteredTextBox* txtCwId = nullptr;
    QLabel* Label3 = nullptr;
    FilteredTextBox* txtCwidInterval = nullptr;
    FrameBox* Frame5 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* labScanRange = nullptr;
    UpDownScrollBar* vscrRange = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* labDelay1 = nullptr;
    UpDownScrollBar* vscrDelay1 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* labDelay2 = nullptr;
    UpDownScrollBar* vscrDelay2 = nullptr;
    FrameBox* Frame6 = nullptr;
    std::array<QRadioButton*, 2> optSquelch{};  // 0 Fast, 1 Slow
    FrameBox* Frame4 = nullptr;
    std::array<QRadioButton*, 3> optPsk{};  // 0 BPSK, 1 QPSK USB, 2 QPSK LSB
    FrameBox* Frame2 = nullptr;
    std::array<QRadioButton*, 9> optCom{};  // 1..8; entry 0 unused
    FrameBox* Frame3 = nullptr;
    std::array<QRadioButton*, 4> optMode{};  // 0..3
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;

    static constexpr int kClientWidth = 288;
    static constexpr int kClientHeight = 425;
    static constexpr int kHelpContext = 20;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildControls();
    void SetupRangeScroll();
    void vscrRange_Change();

    SetupProperties& m_properties;
    QSize m_screen;
};
