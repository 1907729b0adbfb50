// Start-up and close of the main window.
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QLockFile>
#include <QPlainTextEdit>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include "ui/UpDownScrollBar.h"

#include "band/BandReception.h"
#include "gateway/ClientServer.h"
#include "shell/ContextIDs.h"
#include "shell/INI.h"
#include "shell/MessageBox.h"
#include "shell/ProgramFolders.h"
#include "shell/ProgramIdentity.h"
#include "ui/PictureBox.h"
#include "ui/frmPSK.h"

namespace {

const uint32_t kNotifications[]
    = {MSG_PSK_DATA_READY,     MSG_PSK_CHAR_READY,   MSG_PSK_STATUS_CHANGE, MSG_PSK_IMD_READY,
       MSG_PSK_RX_LINE_BROKEN, MSG_PSK_TX_CHAR_SENT, MSG_PTT_NEWS};

// One lock per program file: two copies in different folders (or under
// different names) may run side by side, a second start of the same one not.
QString InstanceLockPath(const AppEnvironment& env)
{
    const QString key = QDir(env.programFolder).canonicalPath() + QLatin1Char('/') + env.exeBaseName;
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QDir::tempPath() + QStringLiteral("/sonvale-") + QString::fromLatin1(hash)
           + QStringLiteral(".lock");
}

}  // namespace

bool frmPSK::ClaimSingleInstance()
{
    if (m_instanceLock)
        return true;
    auto lock = std::make_unique<QLockFile>(InstanceLockPath(m_env));
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        const QString text = QString::fromLatin1(kProductName) + QLatin1Char(' ') + CaptionVersion()
                             + QStringLiteral(" is already running. ");
        ShowMessage(this, MessageIcon::Information, QString::fromLatin1(kProductName), text);
        m_closed = true;  // no close sequence for a refused start
        return false;
    }
    m_instanceLock = std::move(lock);
    return true;
}

bool frmPSK::Form_Load()
{
    // Help first, with the help file found where the program's files are, so
    // every message box after this can offer it.
    HelpInit(this, QFileInfo(ProgramFilePath(QStringLiteral("sonvale.HLP"))).absolutePath());

    // One instance per program file, checked before anything touches the
    // profile or the sound card.
    if (!ClaimSingleInstance())
        return false;

    // The layout's fixed points: the minimum width, the waterfall fitted to
    // one pixel per frequency step, the frequency marker at full height.
    m_sngMinWidth = twipsWidth();
    FitWaterfall();
    linFreq->setLine(linFreq->x1(), 0, picWFall->interiorHeight());
    // The sound card's error texts, and where each control sits relative to
    // the window's edges (the resize rules need it).
    LoadSoundCardErrors();
    RecordLayout();
    // Centred on the screen, in twips, unrounded: the stored place, if any,
    // replaces this when the settings load.
    {
        const float screenW = static_cast<float>(m_env.screenWidthPx * m_env.twipsPerPixelX);
        const float screenH = static_cast<float>(m_env.screenHeightPx * m_env.twipsPerPixelY);
        setTwipsGeometry((screenW - twipsWidth()) / 2, (screenH - twipsHeight()) / 2, twipsWidth(),
                         twipsHeight());
    }
    // The caption's fixed pieces (the mode is added as it changes).
    m_strBaseCaption = windowTitle();
    m_strVersionText = QLatin1Char(' ') + CaptionVersion() + QStringLiteral("   ");
    // Capture starts empty.
    cCapture.Clear();
    // Where the program's files and the profile are. The profile's folder may
    // be the per-user one, made here on a first run.
    m_strAppPath = m_env.programFolder + QLatin1Char('/');
    const QString profileFolder = m_env.profileFolder.isEmpty() ? m_env.programFolder : m_env.profileFolder;
    QDir().mkpath(profileFolder);
    m_strIniName = profileFolder + QLatin1Char('/') + m_env.exeBaseName + QStringLiteral(".INI");
    // A profile that is there but cannot be read runs the program on its
    // defaults, and the file is left alone: said once, not at every key.
    if (const QString why = ProfileReadProblem(m_strIniName); !why.isEmpty()) {
        std::fprintf(stderr,
                     "sonvale: cannot read the profile %s: %s; running on the default settings, and the "
                     "file is not written\n",
                     qPrintable(m_strIniName), qPrintable(why));
        std::fflush(stderr);
    }
    // A new profile gets its sections and defaults; then every setting loads.
    SeedNewProfile();
    LoadSettings();
    LoadPttSettings();
    // The macro buttons read their files where the program's files are.
    InitMacros();
    // The capture controls shown or hidden, as the profile has it.
    ShowCaptureView();
    // The menu's check marks follow the loaded switches.
    mnuUseDCD->setChecked(blnUseDcd);
    mnuOnlyMyMessages->setChecked(blnOnlyMyMessages);
    // The optional ASCII screen font for both text windows.
    if (blnAsciiFont) {
        InstallAsciiFont();
        for (QPlainTextEdit* box : {txtRx, txtTx}) {
            QFont font(QStringLiteral("QUENNEL"));
            font.setStyleHint(QFont::Monospace);
            font.setPointSizeF(NearestFontSize(12.0f, QStringLiteral("QUENNEL")));
            font.setBold(false);
            box->setFont(font);
        }
    }
    // The caption names the mode.
    ShowModeCaption();
    // The modem's notifications reach WindowProc from here on.
    for (uint32_t message : kNotifications)
        AttachMessage(this, hWnd(), message);
    SetBandListener([this](const BandEvent& event) { band().Take(event); });
    // The first sound-card start. On purpose, a failure does not end
    // start-up: a gateway whose card is missing or busy still serves its
    // clients (they get what is heard once the card is back, and their
    // packets wait), and the tick's watchdog retries the card every few
    // seconds. Do not return here on a failed start.
    StartSoundCard(true);
    // The frequency bars; their change handlers tune the modem.
    vscrRx->setUpValue(static_cast<int16_t>(lngRxFrequency));
    vscrTx->setUpValue(static_cast<int16_t>(lngTxFrequency));
    // The squelch marker at the loaded level.
    {
        const int h = picQuality->interiorHeight();
        const int top = static_cast<int>(std::lrint(h - h * static_cast<double>(lngSquelchLevel) / 100.0));
        labSquelch->move(picQuality->borderWidth(), picQuality->borderWidth() + top);
    }
    // The client ports, then the tick. The KISS and AGWPE ports listen where
    // the line port does.
    m_server->StartServer();
    LoadLimits();  // its section goes after the server's in a new profile
    StartTncServers();
    StartIgate();  // [IGATE] and [BEACON] after the ports' sections
    LoadBand();    // [BAND] comes last in a new profile
    Timer1->start();
    return true;
}

void frmPSK::Form_Unload()
{
    if (m_closed)
        return;
    m_closed = true;
    Timer1->stop();
    DropTxAtClose();  // stopping the card cuts the line on the air
    fnStopSoundCard();
    m_server->StopServer();
    StopTncServers();
    StopIgate();
    m_receivedDrops.Close();
    for (uint32_t message : kNotifications)
        DetachMessage(this, hWnd(), message);
    SetBandListener({});
    RememberWindowState();
    SaveSettings();
    HelpQuit();
    band().CloseWindow();
    m_instanceLock.reset();
}

void frmPSK::mnuHelpContents_Click() { HelpContents(); }

void frmPSK::mnuHelpAbout_Click()
{
    ShowMessage(this, MessageIcon::Information, QString::fromLatin1(kProductName), AboutText());
}

void frmPSK::ShowModeCaption()
{
    static const char* const kSuffix[] = {"[BPSK]", "[QPSK USB]", "[QPSK LSB]"};
    const int mode = intPskMode() >= 0 && intPskMode() <= 2 ? intPskMode() : 0;
    setWindowTitle(m_strBaseCaption + m_strVersionText + QString::fromLatin1(kSuffix[mode]));
}

float frmPSK::NearestFontSize(float requested, const QString& face) const
{
    if (face.toUpper() != QLatin1String("QUENNEL"))
        return requested;
    const float p = 72.0f / (1440.0f / static_cast<float>(m_env.twipsPerPixelX));
    const float candidates[] = {10 * p, 12 * p, 14 * p, 16 * p, 22 * p, 27 * p};
    float best = 100.0f;
    float result = 0.0f;
    for (float candidate : candidates) {
        if (std::fabs(candidate - requested) < best) {
            best = std::fabs(candidate - requested);
            result = candidate;
        }
    }
    return result;
}

void frmPSK::InstallAsciiFont()
{
    if (QFontDatabase::families().contains(QStringLiteral("QUENNEL"), Qt::CaseInsensitive))
        return;
    // Added for this program only; nothing to remove at exit.
    QFontDatabase::addApplicationFont(ProgramFilePath(QStringLiteral("quennel.fon")));
}

QString frmPSK::ProgramFilePath(const QString& name) const
{
    const QStringList folders
        = m_env.fileFolders.isEmpty() ? QStringList{m_env.programFolder} : m_env.fileFolders;
    const QString found = FindProgramFile(folders, name);
    return found.isEmpty() ? m_env.programFolder + QLatin1Char('/') + name : found;
}
