// Starting and restarting the sound card, and telling the user when it fails.
// Start-up makes the first attempt; the tick's watchdog makes every later one,
// whether the card stopped delivering data or the last attempt failed.
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <iterator>

#include "modem/frmCoreMess.h"
#include "ui/frmPSK.h"

namespace {
constexpr int kFirstErrorCode = 10;
constexpr int kLastErrorCode = 33;  // also the text for any code the table lacks
}  // namespace

void frmPSK::LoadSoundCardErrors()
{
    // Indexed by the code fnStartSoundCard returns.
    static const char* const kTexts[] = {
        "Memory Allocation error",                          // 10
        "Tried to read and soundcard is not open",          // 11
        "Input buffers over-flowed",                        // 12
        "Timed out waiting for input buffers",              // 13
        "Tried to write and soundcard is not open",         // 14
        "Output buffers under-flowed",                      // 15
        "Timed out waiting for output buffers",             // 16
        "Card doesn't support 16bit, 8000Hz, Mono format",  // 17
        "Still something playing on soundcard",             // 18
        "Header not prepared",                              // 19
        "Device is synchronous",                            // 20
        "Bad Device ID, Soundcard Not Present",             // 21
        "Driver failed to enable",                          // 22
        "Device already allocated",                         // 23
        "Device handle is invalid",                         // 24
        "No device driver present",                         // 25
        "Function isn't supported",                         // 26
        "Error value out of range",                         // 27
        "Invalid flag passed",                              // 28
        "Invalid parameter passed",                         // 29
        "Handle being used",                                // 30
        "Driver does not call DriverCallback",              // 31
        "Registry error",                                   // 32
        "Unknown Error",                                    // 33
    };
    static_assert(std::size(kTexts) == kLastErrorCode - kFirstErrorCode + 1);
    strSoundCardErrors.fill(QString());
    for (int code = kFirstErrorCode; code <= kLastErrorCode; ++code)
        strSoundCardErrors[static_cast<std::size_t>(code)]
            = QString::fromLatin1(kTexts[code - kFirstErrorCode]);
}

bool frmPSK::StartSoundCard(bool blnFirstStart)
{
    // No tick may run during the attempt: the watchdog would start another.
    Timer1->stop();
    if (!blnFirstStart)
        ReportDroppedText(QStringLiteral("sound card restart"), true);
    if (blnSoundCardOpen)
        fnStopSoundCard();
    blnSoundCardOpen = false;
    // A restart loses what was waiting and ends a transmission on screen.
    strTxQueue.clear();
    if (blnTransmitting)
        EndTxMode();
    QCoreApplication::processEvents();

    auto showError = [this](const QString& text) {
        if (!fCoreMess) {
            fCoreMess = new frmCoreMess(this, m_env.screenWidthPx, m_env.screenHeightPx);
            connect(fCoreMess, &frmCoreMess::ImUnloading, this, [this] { fCoreMess_ImUnloading(); });
        }
        fCoreMess->SetMessage(text);
        fCoreMess->show();
    };

    if (!blnFirstStart) {
        showError(QStringLiteral("Attempting to reinitialise the sound card."));
        QCoreApplication::processEvents();  // let the notice paint before a slow start
    }

    // The profile is read byte for byte as Latin-1; its bytes are the device
    // name as the list printed it (UTF-8), whatever characters it holds.
    fnSetSoundCardName(strAudioDevice.toLatin1().toStdString());
    const int32_t result = fnStartSoundCard(hWnd(), intSoundCard, 1);
    if (result <= 1) {
        if (fCoreMess)
            fCoreMess->Unload();  // its ImUnloading forgets it
        fCoreMess = nullptr;
        blnSoundCardOpen = true;
        fnSetRXPSKMode(intPskMode(), 0);
        fnSetFFTMode(5, 1200, 0);
        fnSetSquelchThreshold(lngSquelchLevel, lngSquelchSpeed(), 0);
        fnSetComPort(intPttCom(), intPttMode());
        fnSetCWIDSpeed(2);
        fnSetAFCLimit(intScanStepSize, 0);
        Timer1->start();
        lngLastDataTick = lngTick;
        return true;
    }

    const int code = result >= kFirstErrorCode && result <= kLastErrorCode ? result : kLastErrorCode;
    const QString message = QStringLiteral("Unable to ")
                            + (blnFirstStart ? QStringLiteral("initialise") : QStringLiteral("reinitialise"))
                            + QStringLiteral(" the sound card. ") + QStringLiteral("The error message is '")
                            + strSoundCardErrors[static_cast<std::size_t>(code)] + QStringLiteral("'")
                            + QStringLiteral("\r\n") + QStringLiteral("Will keep trying every 10 seconds.");
    showError(message);
    // How to choose another card is more than the window can say: standard
    // error tells it, at the first failure of a run only, since the watchdog
    // retries for as long as the program runs.
    if (!blnSoundCardHintSaid) {
        blnSoundCardHintSaid = true;
        std::fprintf(
            stderr,
            "sonvale: the sound card could not be started; \"%s --list-sound-cards\" lists the sound "
            "devices: name one in the profile %s as [AUDIO] DEVICE (or its number as [SETUP] "
            "SOUND_CARD)\n",
            qPrintable(m_env.exeBaseName), qPrintable(strIniName()));
        std::fflush(stderr);
    }
    // The watchdog retries once more than ten ticks have passed from here.
    lngLastDataTick = lngTick;
    Timer1->start();
    return false;
}

void frmPSK::fCoreMess_ImUnloading()
{
    // The next report opens a fresh window.
    fCoreMess = nullptr;
}
