// The main window. It owns the program's running state: the station settings,
// the transmit queue, the tick counter and its stamps, the client servers and
// every control. It is glue: pure rules live in free functions beside the
// subsystem they belong to, and frmPSK's member functions are spread over the
// subsystem folders (shell/, gateway/, modem/, ui/, capture/) in files named
// frmPSK_*.cpp, so each file is about one thing; the sections below name the
// file that defines what they declare.
#pragma once

#include <QColor>
#include <QMainWindow>
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "capture/clsCapture.h"
#include "gateway/LineDrops.h"
#include "gateway/PacketSinks.h"
#include "gateway/ReceivedLine.h"
#include "gateway/RecentlyHeard.h"
#include "modem/HandedLines.h"
#include "modem/MessageHook.h"
#include "modem/TxWindowProgress.h"
#include "shell/AppEnvironment.h"

class QAction;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class UpDownScrollBar;
class QTimer;
class QLineEdit;
class QEvent;
class QLockFile;
class QResizeEvent;
class ClientServer;
class TncServer;
class PictureBox;
class LineMarker;
class frmCoreMess;
class frmSetup;
class clsMacro;
class AprsIsGateway;
struct RadioState;
class BandReception;

class frmPSK : public QMainWindow, public ISubclass {
    Q_OBJECT
public:
    // ---- the window itself (ui/frmPSK.cpp) -----------------------------------
    explicit frmPSK(AppEnvironment env, QWidget* parent = nullptr);
    ~frmPSK() override;
    Hwnd hWnd() const { return reinterpret_cast<Hwnd>(this); }

    // ---- start-up and close, help (shell/frmPSK_Startup.cpp) -----------------
    // The single-instance check: false (after telling the user) when another
    // instance of this program file runs. Form_Load makes it when the caller
    // has not; the program makes it before it opens anything.
    bool ClaimSingleInstance();
    // Runs the start-up sequence. Returns false when another instance is
    // running: the caller then ends the process without showing the window.
    bool Form_Load();
    // The close sequence; runs once whichever way the window is closed.
    void Form_Unload();
    void ShowModeCaption();
    float NearestFontSize(float requested, const QString& face) const;
    void InstallAsciiFont();
    // Where a file that goes with the program is: the first of the profile's
    // folder, the program's folder and the package's data folder that has
    // it; beside the program when none has.
    QString ProgramFilePath(const QString& name) const;
    QString strIniName() const { return m_strIniName; }
    const AppEnvironment& environment() const { return m_env; }
    bool isClosed() const { return m_closed; }
    void mnuHelpContents_Click();
    void mnuHelpAbout_Click();

    // ---- the setup dialog, modal over this window (ui/frmPSK_Setup.cpp) ------
    void mnuSetup_Click();
    frmSetup* setupDialog() const;  // the open dialog, or nullptr

    // ---- station settings (shell/frmPSK_Settings.cpp) ------------------------
    QString strCallsign() const { return m_strCallsign; }
    void setStrCallsign(const QString& value);
    QString strPreamble() const { return m_strPreamble; }
    void setStrPreamble(const QString& value);
    QString strCwidText() const { return m_strCwidText; }
    void setStrCwidText(const QString& value);
    int32_t lngCwIdMins() const { return m_lngCwIdMins; }
    void setLngCwIdMins(int32_t value);
    bool blnAddCrc() const { return m_blnAddCrc; }
    void setBlnAddCrc(bool value);
    bool blnCheckCrc() const { return m_blnCheckCrc; }
    void setBlnCheckCrc(bool value);
    int16_t intPttCom() const { return m_intPttCom; }
    void setIntPttCom(int16_t value);
    int16_t intPttMode() const { return m_intPttMode; }
    void setIntPttMode(int16_t value);
    int16_t intPskMode() const { return m_intPskMode; }
    void setIntPskMode(int16_t value);
    int32_t lngSquelchSpeed() const { return m_lngSquelchSpeed; }
    void setLngSquelchSpeed(int32_t value);
    int16_t intScanRange() const { return m_intScanRange; }
    void setIntScanRange(int16_t value);
    int16_t intScanDelay1() const { return m_intScanDelay1; }
    void setIntScanDelay1(int16_t value);
    int16_t intScanDelay2() const { return m_intScanDelay2; }
    void setIntScanDelay2(int16_t value);

    void SeedNewProfile();
    void LoadSettings();
    void RememberWindowState();
    void SaveSettings();
    QString GetOrvaneCallsign() const;

    // Settings without a setter of their own, held as loaded.
    int16_t intSoundCard = 0;
    QString strAudioDevice;  // [AUDIO] DEVICE: the card by name; when set it wins over intSoundCard
    int32_t lngRxFrequency = 0;
    int32_t lngTxFrequency = 0;
    int32_t lngSquelchLevel = 0;
    bool blnScan = false;
    int16_t intScanStepSize = 0;
    bool blnAutoCapture = false;
    bool blnUseDcd = false;
    bool blnOnlyMyMessages = false;
    float sngWindowLeft = 0, sngWindowTop = 0, sngWindowWidth = 0, sngWindowHeight = 0;
    int16_t intWindowState = 0;
    bool blnAsciiFont = false;
    double dblCwIdInterval = 0;
    double datLastCwId = 0;
    bool blnResized = false;

    // ---- a client's line to the air (gateway/frmPSK_Outbound.cpp) ------------
    // The one entry for a line from any client (line, KISS or AGWPE): a line
    // without packet shape or with a malformed address header goes no
    // further, nor does one that repeats a packet heard on the air in the last
    // minute (unless it is a message); otherwise its path is trimmed and it is
    // sent. Both give the reason a line was dropped, nothing when it was queued.
    std::optional<LineDrop> TrimAndSend(const QString& line);
    std::optional<LineDrop> SendLine(QString strL);

    // ---- what is heard, to every client (gateway/frmPSK_Inbound.cpp) ---------
    void PskCharReady(int32_t lngAsc);
    // The modem's word that the received line is broken (the signal it came
    // of is gone): what was gathered of it is dropped.
    void PskRxLineBroken(int32_t lngChannel, int32_t lngReason);
    // A line made here (capture, or put to the clients by hand), to every
    // taker of heard packets.
    void DeliverMadeHere(const QString& line);
    void mnuClear_Click();
    ClientServer& server() { return *m_server; }
    ReceivedLine cRxLine;

    // ---- the Only My Messages switch (gateway/frmPSK_OnlyMyMessages.cpp) -----
    void mnuOnlyMyMessages_Click();

    // ---- the whole band beside the main receiver (band/frmPSK_Band.cpp) ------
    // The Signals window; the [BAND] section read, and given to the modem.
    void mnuSignals_Click();
    void LoadBand();
    BandReception& band() { return *m_band; }

    // ---- the network TNC ports beside the line port (gateway/frmPSK_TncPorts.cpp)
    void StartTncServers();
    void StopTncServers();
    int FramesWaiting() const;
    TncServer& kissServer() { return *m_kissServer; }
    TncServer& agwServer() { return *m_agwServer; }

    // ---- the APRS-IS gateway and its dialog (igate/frmPSK_Igate.cpp) --------
    void StartIgate();
    void StopIgate();
    void mnuIgate_Click();
    AprsIsGateway* igate() const { return m_igate.get(); }

    // ---- the sound card (modem/frmPSK_SoundCard.cpp) -------------------------
    void LoadSoundCardErrors();
    bool StartSoundCard(bool blnFirstStart);
    void fCoreMess_ImUnloading();
    std::array<QString, 34> strSoundCardErrors;  // indices 10..33 used
    bool blnSoundCardOpen = false;
    frmCoreMess* fCoreMess = nullptr;
    bool blnSoundCardHintSaid = false;  // how to choose a card, said once a run

    // ---- the modem's notifications (modem/frmPSK_Notifications.cpp) ---------
    // ISubclass: the modem's notifications arrive here.
    int32_t MsgResponse() const override { return 0; }
    void SetMsgResponse(int32_t) override {}
    int32_t WindowProc(Hwnd hwnd, uint32_t iMsg, int32_t wParam, int32_t lParam) override;
    void PskStatusChange(int32_t lngProgramStatus);
    void PskImdReady(int32_t lngChannel, int32_t lngImd);

    // ---- the one-second tick and the scan (modem/frmPSK_Tick.cpp) -----------
    void Timer1_Timer();
    void ResetScan();
    int32_t NextScanOffset();
    int32_t lngTick = 0;
    int32_t lngLastDataTick = 0;
    int32_t lngLastSignalTick = 0;
    int32_t lngLastScanTick = 0;
    int16_t intCwIdCheck = 0;
    int16_t intScanCount = 0;
    int16_t intScanCentre = 0;
    int16_t intScanIndex = 0;
    QTimer* Timer1 = nullptr;

    // ---- transmitting (modem/frmPSK_Transmit.cpp) ---------------------------
    void FlushTxQueue();
    void StartTxMode();
    void EndTxMode();
    void SendCwId();
    void cmdTx_Click();
    void cmdRx_Click();
    void mnuUseDCD_Click();
    QString strTxQueue;
    bool blnTransmitting = false;
    // An identification fell due when it no longer fitted in the
    // transmission on the air: it goes in one of its own right after.
    bool blnCwIdWaiting = false;
    // The last thing handed to the modem is an identification: text after
    // it goes behind a preamble, as in a new transmission.
    bool blnCwIdLastHanded = false;

    // ---- the radio: PTT method and sound card (radio/frmPSK_Radio.cpp) -----
    // Reads [PTT] (writing its defaults into a new profile) and sets the
    // method; before the first sound-card start, so only the SERIAL method
    // ever opens the serial port.
    void LoadPttSettings();
    // Keys ahead of a transmission: true once the radio is keyed; false
    // while the PTT worker is still at it (its news comes as MSG_PTT_NEWS)
    // or when keying is not possible now.
    bool PttReadyToKey();
    // The TX button found the PTT not keyed yet: it goes on once it is.
    void PttKeyForTxButton();
    void PttNewsArrived(int32_t news);
    void mnuRadio_Click();
    void ApplyRadioChoice();
    void CloseRadioDialog();  // without applying it, as the main window closes
    std::unique_ptr<RadioState> m_radio;

    // ---- what is sent, shown as it goes (modem/frmPSK_SentText.cpp) ---------
    // The modem's word that a character has gone on the air: it is shown in
    // the receive window and marked in the transmit window, never taken
    // for received text.
    void PskTxCharSent(int32_t lngAsc, int32_t lngEnd);
    TxWindowProgress txProgress;  // how far the transmit window is on the air
    int32_t lngSentShown = 0;     // characters shown since TX START, for Backspace

    // ---- the transmit limits (modem/frmPSK_TxLimits.cpp) --------------------
    void LoadLimits();
    void TxWatchdog();
    // Airtime this transmission has used and will use, in bits: all of it
    // for what the modem holds and the end, or a new one's preamble and end.
    int64_t TransmissionBitsCommitted() const;
    // What is still to go on the air of the last identification handed to
    // the modem, which counts only the airtime of text, in bits.
    int64_t CwIdBitsNotYetAired() const;
    // Says on standard error what is dropped (strTxQueue too when queueToo,
    // and the text the modem has not sent), if anything.
    void ReportDroppedText(const QString& why, bool queueToo);
    // Says the refusals not yet said (once a tick, and at close).
    void ReportRefusals();
    // Says what the close drops (refusals not yet said, the queue, the line
    // on the air) and empties the queue.
    void DropTxAtClose();
    // The text the CW identification sends: CWID_TEXT, or the station
    // callsign alone when the text is more than the modem or one
    // transmission takes; empty: none.
    QString CwIdToSend() const;
    // Says once on standard error why CWID_TEXT is not used, if it is not.
    void CheckCwIdText();
    int32_t lngTxQueueSeconds = 600;         // [LIMITS] TX_QUEUE_SECONDS
    int32_t lngTxMaxSeconds = 900;           // [LIMITS] TX_MAX_SECONDS
    int32_t lngTxStartTick = 0;              // lngTick when transmit mode was entered
    bool blnTxEndAsked = false;              // TX_MAX_SECONDS reached and the modem asked to end
    int64_t lngTxPlannedBits = 0;            // airtime handed over for this transmission, with its frame
    int64_t lngCwIdHandedBits = 0;           // the airtime of its last identification
    HandedLines txHanded;                    // the client lines handed over in it
    int32_t lngRefusalsUnsaid = 0;           // client lines refused since the last line said
    QString strLastRefusal;                  // why the last of them was
    int32_t lngRefusalSaidTick = INT32_MIN;  // lngTick when a refusal was last said
    QString strCwIdTextSaid;                 // the CWID_TEXT last said to be unusable

    // ---- tuning, AFC and squelch (modem/frmPSK_Tuning.cpp) ------------------
    void ApplyRxFrequency();
    void SaveSquelchLevel(int32_t level);
    void SaveScan(bool flag);
    void vscrRx_Change();
    void vscrTx_Change();
    void chkLockTx_Click();
    void chkScan_Click();
    void picWFall_MouseDown(int x);
    // The main receiver to hz, as a click on the waterfall puts it.
    void TuneRxTo(int32_t hz);
    void picQuality_MouseDown(int y);
    bool blnLockTx = false;
    bool blnSettingRx = false;

    // ---- locator capture (capture/frmPSK_Capture.cpp) -----------------------
    clsCapture cCapture;
    void ShowCaptureView();
    void mnuAutoCaptureLocators_Click();
    void cCapture_GotLocator(const QString& strInfo);
    void txtRx_DblClick();
    void cmdToAPRS_Click();

    // ---- displays (ui/frmPSK_Displays.cpp) ----------------------------------
    void PskDataReady(int32_t lngSigQuality, int32_t lngRxFreq);
    void FitWaterfall();

    // ---- macros (ui/frmPSK_Macros.cpp) --------------------------------------
    void InitMacros();
    // Write-only: the tooltip of cmdMacro(intIndex).
    void setStrMacroTooltip(int16_t intIndex, const QString& strT);
    // The macro object of button n, or nullptr before InitMacros.
    const clsMacro* macro(int n) const;

    // ---- controls and their layout (ui/frmPSK_Layout.cpp) -------------------
    QLineEdit* txtCapture = nullptr;
    QPushButton* cmdToAPRS = nullptr;
    QLabel* labCap = nullptr;
    QLabel* labCapture = nullptr;
    QPlainTextEdit* txtRx = nullptr;
    QWidget* picMacro = nullptr;
    std::array<QPushButton*, 10> cmdMacro{};
    QWidget* picFrame = nullptr;
    QLabel* labFreq = nullptr;
    PictureBox* picWFall = nullptr;
    LineMarker* linFreq = nullptr;
    QLabel* labLoud = nullptr;
    QLabel* labImdCapn = nullptr;
    QLabel* labImd = nullptr;
    QLabel* labTxLed = nullptr;
    QPushButton* cmdTx = nullptr;
    QLabel* labRxLed = nullptr;
    QPushButton* cmdRx = nullptr;
    QPlainTextEdit* txtTx = nullptr;
    PictureBox* picQuality = nullptr;
    QLabel* labSquelch = nullptr;
    PictureBox* picPhase = nullptr;
    QLabel* labTxCapn = nullptr;
    QLabel* labTx = nullptr;
    UpDownScrollBar* vscrTx = nullptr;
    QLabel* labRxCapn = nullptr;
    QLabel* labRx = nullptr;
    UpDownScrollBar* vscrRx = nullptr;
    QCheckBox* chkLockTx = nullptr;
    QCheckBox* chkScan = nullptr;
    QAction* mnuFileExit = nullptr;
    QAction* mnuSetup = nullptr;
    QAction* mnuUseDCD = nullptr;
    QAction* mnuOnlyMyMessages = nullptr;
    QAction* mnuAutoCaptureLocators = nullptr;
    QAction* mnuIgate = nullptr;
    QAction* mnuClear = nullptr;
    QAction* mnuHelpContents = nullptr;
    QAction* mnuHelpAbout = nullptr;
    void RecordLayout();
    // The receive window's text colour (the whole window changes colour).
    void SetRxTextColour(const QColor& colour);

    // ---- window geometry (ui/frmPSK_WindowGeometry.cpp) ---------------------
    // In twips, outer frame included. While a size asked for waits for the
    // window manager's frame, these give what was asked for.
    float twipsLeft() const;
    float twipsTop() const;
    float twipsWidth() const;
    float twipsHeight() const;
    void setTwipsGeometry(float left, float top, float width, float height);
    // The client area the layout is designed for.
    static constexpr int kDesignClientWidth = 573;
    static constexpr int kDesignClientHeight = 354;

protected:
    void closeEvent(QCloseEvent* event) override;                // ui/frmPSK.cpp
    bool eventFilter(QObject* watched, QEvent* event) override;  // ui/frmPSK.cpp
    void resizeEvent(QResizeEvent* event) override;              // ui/frmPSK_Layout.cpp
    // ui/frmPSK_WindowGeometry.cpp
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // gateway/frmPSK_Inbound.cpp
    void AppendRx(const QString& text);
    PacketSinks m_heardSinks;       // the line, KISS and AGWPE clients, ...
    RecentlyHeard m_recentlyHeard;  // what the clients were given, for the outbound path
    ReceivedDropReport m_receivedDrops;
    // modem/frmPSK_Transmit.cpp
    void InsertBanner(const QString& banner);
    void txtTx_KeyPress(int keyAscii);
    void txtTx_Click();
    void txtTx_Change();
    // modem/frmPSK_SentText.cpp
    void ShowSentCharacter(int32_t code);
    void MarkTxWindow();
    // modem/frmPSK_TxLimits.cpp: appends text to strTxQueue, or refuses it
    // whole (false) when the airtime waiting would pass TX_QUEUE_SECONDS or
    // it cannot fit one transmission.
    bool AddToTxQueue(const QString& text);
    void SayRefusal(const QString& why, const QString& line);
    // modem/frmPSK_Transmit.cpp: hands the identification to the modem
    // behind bitsAhead of airtime, starting a transmission if none runs.
    void HandCwIdToModem(const QString& text, int64_t bitsAhead);
    // ui/frmPSK_Setup.cpp
    void CloseSetupDialog();
    // ui/frmPSK_Layout.cpp
    void BuildControls();
    void BuildMenus();
    void LayoutClient();  // the window resize rule
    void LayoutFrame();   // the bottom frame's resize rule
    // The layout record, taken once at start-up.
    QList<QWidget*> m_rightAnchored;
    QList<int16_t> m_rightOffset;
    int16_t m_txMargin = 0;
    int16_t m_rxWidthMargin = 0;
    int16_t m_rxHeightMargin = 0;
    bool m_layoutRecorded = false;
    // ui/frmPSK_WindowGeometry.cpp: the frame's thickness (none while
    // unknown), and the fit of a stored outer size once it is known.
    QMargins FrameMargins() const;
    QRect OuterGeometry() const;  // in pixels: the size asked for while it waits
    void StartFitting();
    void FitOuterGeometry();
    std::optional<QRect> m_pendingOuter;
    bool m_frameKnown = false;
    QTimer* m_fitTimer = nullptr;
    int m_fitTicks = 0;
    int m_fitAttempts = 0;

    AppEnvironment m_env;
    QString m_strAppPath;
    QString m_strIniName;
    QString m_strBaseCaption;
    QString m_strVersionText;
    float m_sngMinWidth = 0;
    bool m_closed = false;

    QString m_strCallsign;
    QString m_strPreamble;
    QString m_strCwidText;
    int32_t m_lngCwIdMins = 0;
    bool m_blnAddCrc = false;
    bool m_blnCheckCrc = false;
    int16_t m_intPttCom = 0;
    int16_t m_intPttMode = 0;
    int16_t m_intPskMode = 0;
    int32_t m_lngSquelchSpeed = 0;
    int16_t m_intScanRange = 0;
    int16_t m_intScanDelay1 = 0;
    int16_t m_intScanDelay2 = 0;

    QPointer<frmSetup> m_setupDialog;
    std::array<std::unique_ptr<clsMacro>, 10> m_macros;
    std::unique_ptr<ClientServer> m_server;
    std::unique_ptr<TncServer> m_kissServer;
    std::unique_ptr<TncServer> m_agwServer;
    // band/frmPSK_Band.cpp
    void BuildBand();
    std::unique_ptr<BandReception> m_band;
    // igate/frmPSK_Igate.cpp
    std::unique_ptr<AprsIsGateway> m_igate;
    std::unique_ptr<QLockFile> m_instanceLock;
};

// Selects the whole text of a box, so typing replaces it (capture/frmPSK_Capture.cpp).
void SelectAllText(QLineEdit& box);
// The keys typed in the transmit window that go to the air while
// transmitting: characters of the 8-bit set, Backspace and carriage return
// (ui/frmPSK.cpp).
bool IsTransmitKey(int code);
