// The radio as the main window drives it: the [PTT] settings, keying ahead of
// a transmission, what the PTT worker reports, and the Radio dialog.
#include <QFile>
#include <QPlainTextEdit>
#include <QTimer>
#include <cstdio>
#include <utility>

#include "audio/SoundCard.h"
#include "audio/SoundDevices.h"
#include "modem/ModemFunctions.h"
#include "radio/RadioDialog.h"
#include "radio/RadioProfile.h"
#include "radio/RadioState.h"
#include "shell/INI.h"
#include "shell/ProfileKeys.h"
#include "ui/frmPSK.h"

namespace {

const QString kKeyFailedBanner
    = QStringLiteral("\r\n----------- PTT FAILED: NOT TRANSMITTING -----------\r\n");
const QString kLostBanner = QStringLiteral("\r\n---------- PTT LOST: TRANSMISSION ABORTED ----------\r\n");
const QString kReleaseFailedBanner
    = QStringLiteral("\r\n----------- PTT RELEASE FAILED: RETRYING -----------\r\n");

RadioState& State(std::unique_ptr<RadioState>& radio)
{
    if (!radio)
        radio = std::make_unique<RadioState>();
    return *radio;
}

}  // namespace

void frmPSK::LoadPttSettings()
{
    QStringList problems;
    State(m_radio).settings = ReadPttSettings(strIniName(), problems);
    for (const QString& problem : problems)
        std::fprintf(stderr, "sonvale: %s\n", qPrintable(problem));
    std::fflush(stderr);
    fnSetPtt(m_radio->settings);
}

bool frmPSK::PttReadyToKey() { return fnKeyPtt() == PttState::Keyed; }

void frmPSK::PttKeyForTxButton() { State(m_radio).txButtonWaiting = true; }

void frmPSK::PttNewsArrived(int32_t news)
{
    RadioState& radio = State(m_radio);
    switch (static_cast<PttNews>(news)) {
        case PttNews::Keyed:
            radio.keyFailureShown = false;
            // (A transmission a flush began meanwhile is not the button's to abort.)
            if (std::exchange(radio.txButtonWaiting, false) && !blnTransmitting) {
                cmdTx_Click();
            } else {
                FlushTxQueue();
                // An identification that asked for the key goes now.
                if (!blnTransmitting && lngCwIdMins() != 0 && m_env.now() - datLastCwId > dblCwIdInterval)
                    SendCwId();
            }
            // Keyed for a transmission that did not start after all (the
            // channel turned busy, the queue was emptied): released.
            if (!blnTransmitting)
                fnReleasePtt();
            break;
        case PttNews::KeyFailed:
            radio.txButtonWaiting = false;
            if (!std::exchange(radio.keyFailureShown, true))
                InsertBanner(kKeyFailedBanner);
            break;
        case PttNews::Lost:
            if (blnTransmitting) {
                // The waiting lines stay for the next transmission.
                ReportDroppedText(QStringLiteral("PTT lost while transmitting"), false);
                fnAbortTX();
                EndTxMode();
            }
            InsertBanner(kLostBanner);
            break;
        case PttNews::ReleaseFailed:
            InsertBanner(kReleaseFailedBanner);
            break;
    }
}

namespace {

// The devices as --list-sound-cards names them, and which of them the program
// has open: by [AUDIO] DEVICE when set, else by [SETUP] SOUND_CARD.
QStringList DeviceNames(const QString& byName, int byNumber, int& inUse)
{
    std::vector<SoundDevice> devices;
    if (InitializePortAudioQuietly() == paNoError) {
        devices = ListSoundDevices();
        Pa_Terminate();
    }
    inUse = -1;
    QStringList names;
    const std::vector<SoundDevice> named = DevicesNamed(devices, byName.toStdString());
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const SoundDevice& d = devices[i];
        names << QString::fromStdString(d.name);
        const bool opened = byName.isEmpty() ? (byNumber < 0 ? d.defaultOutput : d.number == byNumber)
                                             : named.size() == 1 && named.front().number == d.number;
        if (opened)
            inUse = static_cast<int>(i);
    }
    return names;
}

}  // namespace

void frmPSK::mnuRadio_Click()
{
    RadioState& radio = State(m_radio);
    if (radio.dialog || m_closed)
        return;
    int inUse = -1;
    // The profile holds the name's UTF-8 bytes read as Latin-1.
    const QString current = QString::fromUtf8(strAudioDevice.toLatin1());
    const QStringList devices = DeviceNames(current, intSoundCard, inUse);
    PttContext context;
    for (const QString& folder : m_env.fileFolders)
        context.serialFolders.push_back(QFile::encodeName(folder).toStdString());
    context.soundCardName = [name = current.toStdString()] { return name; };
    auto makeTest = [this, context](const PttSettings& settings, PttReport report) mutable {
        context.report = std::move(report);
        std::unique_ptr<PttSwitch> ptt = MakePttSwitch(settings, context);
        ptt->setSerialPort(intPttCom(), intPttMode());
        return ptt;
    };
    RadioDialog dialog(
        devices, inUse, current, radio.settings, makeTest, [this] { return blnTransmitting; }, this);
    dialog.setWindowModality(Qt::WindowModal);
    radio.dialog = &dialog;
    const bool ok = dialog.exec() == QDialog::Accepted;
    radio.dialog = nullptr;
    if (!ok || m_closed)
        return;
    const RadioChoice choice = dialog.chosen();
    if (choice.ptt != radio.settings) {
        WritePttSettings(strIniName(), choice.ptt);
        radio.settings = choice.ptt;
        radio.pttPending = true;
    }
    if (dialog.cardChanged()) {
        // Stored as the profile stores every name: its UTF-8 bytes.
        const QString stored = QString::fromLatin1(choice.device.toUtf8());
        IniWriteString(strIniName(), profile::kAudio, profile::kDevice, stored);
        strAudioDevice = stored;
        radio.cardPending = true;
    }
    ApplyRadioChoice();
}

void frmPSK::ApplyRadioChoice()
{
    RadioState& radio = State(m_radio);
    if (!radio.pttPending && !radio.cardPending)
        return;
    // Neither the PTT nor the card changes under a transmission: once it is
    // over (looked at twice a second).
    if (blnTransmitting) {
        QTimer::singleShot(500, this, [this] { ApplyRadioChoice(); });
        return;
    }
    if (std::exchange(radio.pttPending, false))
        fnSetPtt(radio.settings);
    if (std::exchange(radio.cardPending, false))
        StartSoundCard(false);
}

void frmPSK::CloseRadioDialog()
{
    if (m_radio && m_radio->dialog)
        m_radio->dialog->reject();
}
