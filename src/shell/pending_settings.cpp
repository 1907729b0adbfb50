// Placeholders until the profile store and station settings land. The helper
// building them deletes this file.
#include "shell/INI.h"
#include "ui/frmPSK.h"

// Answers settings calls without any storage behind them. The read functions hand back the
// caller's default, the write and delete functions store nothing and return false or 0, and the
// converters work only on the text or number passed in. The frmPSK setters just put the value in
// its member, so a change lives no longer than the window object. LoadSettings gives some of those
// members fixed start values.
QString ProfileRead(const QString&, const QString&, const QString&, const QString& d, int) { return d; }
bool ProfileWrite(const QString&, const QString&, const QString&, const std::optional<QString>&) { return false; }
QString IniReadRaw(const QString&, const QString&, const QString&, const QString& d) { return d; }
QString IniReadString(const QString&, const QString&, const QString&, const QString& d) { return d; }
// Case is ignored but spaces are not: "True" gives true, while " TRUE", "1" and an empty text give
// false.
bool IniIsTrue(const QString& t) { return t.toUpper() == "TRUE"; }
QString IniBoolText(bool f) { return f ? "TRUE" : "FALSE"; }
int16_t IniWriteBool(const QString&, const QString&, const QString&, bool) { return 0; }
int32_t IniWriteString(const QString&, const QString&, const QString&, const QString&) { return 0; }
int32_t IniWriteString(const QString&, const QString&, const QString&, double) { return 0; }
bool IniDeleteKey(const QString&, const QString&, const QString&) { return false; }
// Text that is not a number, the empty text included, gives 0.
double ProfileNumber(const QString& t) { return t.toDouble(); }
// toInt gives 0 for text it cannot read, so the optional holds a value for every input.
std::optional<int16_t> ProfileInt16(const QString& t) { return static_cast<int16_t>(t.toInt()); }
std::optional<int32_t> ProfileInt32(const QString& t) { return t.toInt(); }
// QString::number keeps six significant digits by default: 1234567 becomes "1.23457e+06".
QString GeneralNumber(double v) { return QString::number(v); }
double RoundHalfEven(double v) { return v; }

void frmPSK::setStrCallsign(const QString& v) { m_strCallsign = v; }
void frmPSK::setStrPreamble(const QString& v) { m_strPreamble = v; }
void frmPSK::setStrCwidText(const QString& v) { m_strCwidText = v; }
void frmPSK::setLngCwIdMins(int32_t v) { m_lngCwIdMins = v; }
void frmPSK::setBlnAddCrc(bool v) { m_blnAddCrc = v; }
void frmPSK::setBlnCheckCrc(bool v) { m_blnCheckCrc = v; }
void frmPSK::setIntPttCom(int16_t v) { m_intPttCom = v; }
void frmPSK::setIntPttMode(int16_t v) { m_intPttMode = v; }
void frmPSK::setIntPskMode(int16_t v) { m_intPskMode = v; }
void frmPSK::setLngSquelchSpeed(int32_t v) { m_lngSquelchSpeed = v; }
void frmPSK::setIntScanRange(int16_t v) { m_intScanRange = v; }
void frmPSK::setIntScanDelay1(int16_t v) { m_intScanDelay1 = v; }
void frmPSK::setIntScanDelay2(int16_t v) { m_intScanDelay2 = v; }
void frmPSK::SeedNewProfile() {}
// Assigns the members directly, not through the setters; a member not listed here keeps the value
// it had.
void frmPSK::LoadSettings()
{
    m_strCallsign = "NOCALL";
    intSoundCard = -1;
    lngRxFrequency = lngTxFrequency = 1200;
    lngSquelchLevel = 25;
    intScanStepSize = 50;
    m_intScanRange = 100;
    m_intScanDelay1 = 3;
    m_intScanDelay2 = 2;
    m_strPreamble = "APRS TEST";
    m_lngCwIdMins = 29;
    m_intPttCom = 1;
    blnUseDcd = true;
}
void frmPSK::RememberWindowState() {}
void frmPSK::SaveSettings() {}
QString frmPSK::GetOrvaneCallsign() const { return {}; }
