// The station settings: the properties that change them, their load at
// start-up and save at close, the callsign taken over from the Orvane program,
// and the remembered window state.
#include <QCheckBox>
#include <QFileInfo>
#include <QSettings>
#include <algorithm>
#include <cstdint>

#include "modem/ModemFunctions.h"
#include "shell/FrequencyRange.h"
#include "shell/INI.h"
#include "shell/ProfileKeys.h"
#include "ui/frmPSK.h"

namespace {

const QString kNoCall = QStringLiteral("NOCALL");
constexpr double kMinutesPerDay = 1440.0;

// A numeric setting and the values the rest of the program can work with
// (scroll bars, mode tables, port numbers). A stored value outside the range,
// or too big for the setting's width, is replaced by the default in memory;
// the file keeps what it has, so a hand edit is never silently overwritten.
struct NumberSetting {
    QLatin1StringView key;
    const char* defaultText;
    double min;
    double max;
};

constexpr double kInt16Min = INT16_MIN, kInt16Max = INT16_MAX;

constexpr NumberSetting kSoundCard{profile::kSoundCard, "-1", kInt16Min, kInt16Max};
constexpr NumberSetting kPskMode{profile::kPskMode, "0", 0, 2};
constexpr NumberSetting kRxFrequency{profile::kRxFrequency, "1200", kLowestTuningHz, kHighestTuningHz};
constexpr NumberSetting kTxFrequency{profile::kTxFrequency, "1200", kLowestTuningHz, kHighestTuningHz};
constexpr NumberSetting kSquelchLevel{profile::kSquelchLevel, "25", 0, 100};
// Minutes; 0 switches the identification off (the setup dialog's box holds
// four digits). A negative interval would identify on every check.
constexpr NumberSetting kCwIdInterval{profile::kCwidInterval, "29", 0, 9999};
constexpr NumberSetting kPttCom{profile::kPttCom, "1", 1, 8};
constexpr NumberSetting kPttMode{profile::kPttMode, "0", 0, 3};
constexpr NumberSetting kScanStepSize{profile::kScanStepSize, "50", kInt16Min, kInt16Max};  // then 10..50
constexpr NumberSetting kScanRange{profile::kScanRange, "100", kInt16Min, kInt16Max};
// Seconds; a delay below 1 would step the scan away while a signal is heard.
constexpr NumberSetting kScanDelay1{profile::kScanDelay1, "3", 1, 10};
constexpr NumberSetting kScanDelay2{profile::kScanDelay2, "2", 1, 10};
constexpr NumberSetting kSquelchSpeed{profile::kSquelchSpeed, "0", 0, 1};
// Window edges and sizes in twips; anything beyond this cannot be a place on
// a real desktop and would overflow the conversion to pixels.
constexpr double kGeometryLimit = 1.0e6;

constexpr int16_t kMinScanStep = 10;
constexpr int16_t kMaxScanStep = 50;
constexpr int32_t kMinSavedFrequency = 100;
constexpr int32_t kMaxSavedFrequency = 2900;

bool InRange(double value, const NumberSetting& setting)
{
    return value >= setting.min && value <= setting.max;
}

// Reads an integer setting (writing its default when missing) by the profile
// number rule, falling back to the default when the value cannot be used.
int32_t ReadInteger(const QString& ini, const NumberSetting& setting)
{
    const QString defaultText = QString::fromLatin1(setting.defaultText);
    const double value
        = RoundHalfEven(ProfileNumber(IniReadString(ini, profile::kSetup, setting.key, defaultText)));
    if (InRange(value, setting))
        return static_cast<int32_t>(value);
    return static_cast<int32_t>(ProfileNumber(defaultText));
}

int16_t ReadInt16(const QString& ini, const NumberSetting& setting)
{
    return static_cast<int16_t>(ReadInteger(ini, setting));
}

bool ReadFlag(const QString& ini, QLatin1StringView key, bool defaultFlag)
{
    return IniIsTrue(IniReadString(ini, profile::kSetup, key, IniBoolText(defaultFlag)));
}

QString ReadText(const QString& ini, QLatin1StringView key, const QString& defaultText)
{
    return IniReadString(ini, profile::kSetup, key, defaultText);
}

float ReadGeometry(const QString& ini, QLatin1StringView key, float current)
{
    const double value
        = ProfileNumber(IniReadString(ini, profile::kSetup, key, GeneralNumberSingle(current)));
    return value >= -kGeometryLimit && value <= kGeometryLimit ? static_cast<float>(value) : current;
}

}  // namespace

// ---- properties ------------------------------------------------------------------

void frmPSK::setStrCallsign(const QString& value)
{
    if (value == m_strCallsign)
        return;
    m_strCallsign = value;
    IniWriteString(strIniName(), profile::kSetup, profile::kCallsign, value);
}

void frmPSK::setStrPreamble(const QString& value)
{
    m_strPreamble = value;
    IniWriteString(strIniName(), profile::kSetup, profile::kPreamble, value);
}

void frmPSK::setStrCwidText(const QString& value)
{
    if (value == m_strCwidText)
        return;
    m_strCwidText = value;
    IniWriteString(strIniName(), profile::kSetup, profile::kCwidText, value);
    datLastCwId = 0;  // identify with the new text at the next check
    CheckCwIdText();
}

void frmPSK::setLngCwIdMins(int32_t value)
{
    if (!InRange(value, kCwIdInterval))
        return;  // text pasted into the dialog is not filtered
    const int32_t before = m_lngCwIdMins;
    m_lngCwIdMins = value;
    dblCwIdInterval = value / kMinutesPerDay;
    IniWriteString(strIniName(), profile::kSetup, profile::kCwidInterval, value);
    if (value != before)
        datLastCwId = 0;
}

void frmPSK::setBlnAddCrc(bool value)
{
    m_blnAddCrc = value;
    IniWriteBool(strIniName(), profile::kSetup, profile::kAddCrc, value);
}

void frmPSK::setBlnCheckCrc(bool value)
{
    m_blnCheckCrc = value;
    IniWriteBool(strIniName(), profile::kSetup, profile::kCheckCrc, value);
}

void frmPSK::setIntPttCom(int16_t value)
{
    if (value == m_intPttCom)
        return;
    m_intPttCom = value;
    IniWriteString(strIniName(), profile::kSetup, profile::kPttCom, value);
    fnSetComPort(m_intPttCom, m_intPttMode);
}

void frmPSK::setIntPttMode(int16_t value)
{
    if (value == m_intPttMode)
        return;
    m_intPttMode = value;
    IniWriteString(strIniName(), profile::kSetup, profile::kPttMode, value);
    fnSetComPort(m_intPttCom, m_intPttMode);
}

void frmPSK::setIntPskMode(int16_t value)
{
    if (value == m_intPskMode)
        return;
    m_intPskMode = value;
    IniWriteString(strIniName(), profile::kSetup, profile::kPskMode, value);
    fnSetRXPSKMode(m_intPskMode, 0);
    ShowModeCaption();
}

void frmPSK::setLngSquelchSpeed(int32_t value)
{
    if (value == m_lngSquelchSpeed)
        return;
    m_lngSquelchSpeed = value;
    IniWriteString(strIniName(), profile::kSetup, profile::kSquelchSpeed, value);
    fnSetSquelchThreshold(lngSquelchLevel, m_lngSquelchSpeed, 0);
}

void frmPSK::setIntScanRange(int16_t value)
{
    if (value == m_intScanRange)
        return;
    m_intScanRange = value;
    IniWriteString(strIniName(), profile::kSetup, profile::kScanRange, value);
    ResetScan();
}

void frmPSK::setIntScanDelay1(int16_t value)
{
    if (value == m_intScanDelay1 || !InRange(value, kScanDelay1))
        return;
    m_intScanDelay1 = value;
    IniWriteString(strIniName(), profile::kSetup, profile::kScanDelay1, value);
}

void frmPSK::setIntScanDelay2(int16_t value)
{
    if (value == m_intScanDelay2 || !InRange(value, kScanDelay2))
        return;
    m_intScanDelay2 = value;
    IniWriteString(strIniName(), profile::kSetup, profile::kScanDelay2, value);
}

// ---- load and save ---------------------------------------------------------------

void frmPSK::SeedNewProfile()
{
    if (QFileInfo::exists(strIniName()))
        return;
    const QString callsign = GetOrvaneCallsign();
    if (callsign.isEmpty())
        return;  // LoadSettings creates the profile with its defaults
    // On a first run the CW identification defaults to the station callsign.
    IniWriteString(strIniName(), profile::kSetup, profile::kCwidText, callsign);
    IniWriteString(strIniName(), profile::kSetup, profile::kCallsign, callsign);
}

// The order of the reads is the order of the keys in a new profile.
void frmPSK::LoadSettings()
{
    const QString ini = strIniName();

    // Keys of older releases.
    IniDeleteKey(ini, profile::kSetup, profile::kOldAfcRange);
    IniDeleteKey(ini, profile::kSetup, profile::kOldAfc);

    intSoundCard = ReadInt16(ini, kSoundCard);
    m_intPskMode = ReadInt16(ini, kPskMode);
    lngRxFrequency = ReadInteger(ini, kRxFrequency);
    lngTxFrequency = ReadInteger(ini, kTxFrequency);
    lngSquelchLevel = ReadInteger(ini, kSquelchLevel);

    // Checking the box runs the scan switch as a click would: it writes SCAN
    // back and tunes the receiver (the step size is still 0 at this point).
    blnScan = ReadFlag(ini, profile::kScan, true);
    if (blnScan)
        chkScan->setChecked(true);

    m_strPreamble = ReadText(ini, profile::kPreamble, QStringLiteral("APRS TEST"));
    m_strCwidText = ReadText(ini, profile::kCwidText, QString());

    m_lngCwIdMins = ReadInteger(ini, kCwIdInterval);
    dblCwIdInterval = m_lngCwIdMins / kMinutesPerDay;

    m_blnAddCrc = ReadFlag(ini, profile::kAddCrc, false);
    m_blnCheckCrc = ReadFlag(ini, profile::kCheckCrc, false);
    m_intPttCom = ReadInt16(ini, kPttCom);
    m_intPttMode = ReadInt16(ini, kPttMode);

    intScanStepSize = std::clamp(ReadInt16(ini, kScanStepSize), kMinScanStep, kMaxScanStep);

    m_intScanRange = ReadInt16(ini, kScanRange);
    ResetScan();

    m_intScanDelay1 = ReadInt16(ini, kScanDelay1);
    m_intScanDelay2 = ReadInt16(ini, kScanDelay2);
    m_lngSquelchSpeed = ReadInteger(ini, kSquelchSpeed);
    blnAutoCapture = ReadFlag(ini, profile::kAutoCapture, false);
    blnUseDcd = ReadFlag(ini, profile::kUseDcd, true);
    blnOnlyMyMessages = ReadFlag(ini, profile::kOnlyMyMessages, false);

    // The window's current place (centred, design size) is the first run's default.
    sngWindowLeft = ReadGeometry(ini, profile::kWindowLeft, twipsLeft());
    setTwipsGeometry(sngWindowLeft, twipsTop(), twipsWidth(), twipsHeight());
    sngWindowTop = ReadGeometry(ini, profile::kWindowTop, twipsTop());
    setTwipsGeometry(twipsLeft(), sngWindowTop, twipsWidth(), twipsHeight());
    sngWindowWidth = ReadGeometry(ini, profile::kWindowWidth, twipsWidth());
    setTwipsGeometry(twipsLeft(), twipsTop(), sngWindowWidth, twipsHeight());
    sngWindowHeight = ReadGeometry(ini, profile::kWindowHeight, twipsHeight());
    setTwipsGeometry(twipsLeft(), twipsTop(), twipsWidth(), sngWindowHeight);

    if (ReadFlag(ini, profile::kWindowMaximized, false)) {
        // Takes effect when the window is shown; the normal geometry above is
        // what un-maximising returns to.
        setWindowState(windowState() | Qt::WindowMaximized);
        intWindowState = 2;
    }

    blnAsciiFont = ReadFlag(ini, profile::kUseAsciiFont, false);

    // Beyond the original settings, in a section of its own: the sound card
    // by name, since numbers shift as USB cards come and go.
    strAudioDevice = IniReadString(ini, profile::kAudio, profile::kDevice, QString()).trimmed();

    m_strCallsign = ReadText(ini, profile::kCallsign, kNoCall);
    if (m_strCallsign != kNoCall)
        return;
    // Not configured yet: take the callsign the Orvane program knows, if any.
    // The CW identification keeps its own text.
    const QString orvane = GetOrvaneCallsign();
    if (!orvane.isEmpty())
        setStrCallsign(orvane);
}

void frmPSK::RememberWindowState()
{
    if (isMaximized()) {
        intWindowState = 2;
        return;
    }
    if (isMinimized())
        return;  // keep the state and place it had before
    if (blnResized)
        intWindowState = 0;
    sngWindowLeft = twipsLeft();
    sngWindowTop = twipsTop();
    sngWindowWidth = twipsWidth();
    sngWindowHeight = twipsHeight();
}

void frmPSK::SaveSettings()
{
    const QString ini = strIniName();
    lngRxFrequency = std::clamp(lngRxFrequency, kMinSavedFrequency, kMaxSavedFrequency);
    lngTxFrequency = std::clamp(lngTxFrequency, kMinSavedFrequency, kMaxSavedFrequency);
    IniWriteString(ini, profile::kSetup, profile::kRxFrequency, lngRxFrequency);
    IniWriteString(ini, profile::kSetup, profile::kTxFrequency, lngTxFrequency);
    IniWriteString(ini, profile::kSetup, profile::kWindowLeft, GeneralNumberSingle(sngWindowLeft));
    IniWriteString(ini, profile::kSetup, profile::kWindowTop, GeneralNumberSingle(sngWindowTop));
    IniWriteString(ini, profile::kSetup, profile::kWindowWidth, GeneralNumberSingle(sngWindowWidth));
    IniWriteString(ini, profile::kSetup, profile::kWindowHeight, GeneralNumberSingle(sngWindowHeight));
    IniWriteBool(ini, profile::kSetup, profile::kWindowMaximized, intWindowState == 2);
}

// ---- the Orvane program's callsign -------------------------------------------------

// The Orvane APRS program keeps its folder in the per-user settings store
// (on Linux ~/.config/Tessory/Orvane.conf, key "Program Folder"); its own
// settings file there names the station. Nothing is ever written to either.
QString frmPSK::GetOrvaneCallsign() const
{
    const QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tessory"),
                          QStringLiteral("Orvane"));
    const QString folder = store.value(QStringLiteral("Program Folder")).toString();
    if (folder.isEmpty())
        return {};
    // The stored folder ends with its separator.
    const QString path = folder + QStringLiteral("orvane.ini");
    if (!QFileInfo(path).isFile())
        return {};
    const QString callsign
        = IniReadRaw(path, QStringLiteral("STATION"), QStringLiteral("CALLSIGN"), QString());
    if (callsign.isEmpty() || callsign == kNoCall)
        return {};
    return callsign.section(QLatin1Char('-'), 0, 0);  // without the SSID
}
