// The KISS and AGWPE ports as this program runs them: [KISS] PORT and
// [AGW] PORT of the profile (written with their defaults on the first start;
// 0 switches a port off), on the address the line port listens on.
#include "gateway/ClientServer.h"
#include "gateway/TncServer.h"
#include "shell/INI.h"
#include "shell/ProfileKeys.h"
#include "ui/frmPSK.h"

namespace {

// The conventional ports, where clients look first.
const QString kKissDefaultPort = QStringLiteral("8001");
const QString kAgwDefaultPort = QStringLiteral("8000");

// A value that is no TCP port falls back to the default in memory; the file
// keeps what it has.
quint16 ReadTncPort(const QString& ini, const QString& section, const QString& defaultText)
{
    const double value
        = RoundHalfEven(ProfileNumber(IniReadString(ini, section, profile::kPort, defaultText)));
    if (value >= 0 && value <= 65535)
        return static_cast<quint16>(value);
    return static_cast<quint16>(defaultText.toUInt());
}

}  // namespace

void frmPSK::StartTncServers()
{
    const quint16 kissPort = ReadTncPort(strIniName(), profile::kKiss, kKissDefaultPort);
    const quint16 agwPort = ReadTncPort(strIniName(), profile::kAgw, kAgwDefaultPort);
    m_kissServer->Start(m_server->bindAddress(), kissPort);
    m_agwServer->Start(m_server->bindAddress(), agwPort);
}

void frmPSK::StopTncServers()
{
    m_kissServer->Stop();
    m_agwServer->Stop();
}

int frmPSK::FramesWaiting() const { return static_cast<int>(strTxQueue.count(QLatin1Char('\r'))); }
