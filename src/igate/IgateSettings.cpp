/*
 * Moves the gateway and beacon settings between the profile and an IgateSettings, checking those
 * with a fixed form as they are loaded. The functions ending in Problem return an empty string for
 * an acceptable value, and otherwise a phrase that LoadIgateSettings puts into the line it says. A
 * refused value does not stop the loading: it is cleared or its default stays, and the next key is
 * read. SaveIgateSettings writes what it is given without these checks, so values must be checked
 * before they reach it.
 */
#include "igate/IgateSettings.h"

#include <sys/stat.h>
#include <QFile>
#include <cerrno>
#include <cstring>

#include "gateway/FrameRules.h"
#include "shell/INI.h"
#include "shell/ProfileKeys.h"

namespace {

// Flags take the profile's own flag words; anything else is a mistake to say.
std::optional<bool> FlagValue(const QString& text)
{
    // Case and outer blanks do not matter. A word from neither list gives nullopt, which lets the
    // caller report it instead of taking it for FALSE.
    const QString upper = text.trimmed().toUpper();
    for (const char* yes : {"TRUE", "YES", "1", "ON"})
        if (upper == QLatin1String(yes))
            return true;
    for (const char* no : {"FALSE", "NO", "0", "OFF"})
        if (upper == QLatin1String(no))
            return false;
    return std::nullopt;
}

std::optional<IgateSettings::BeaconTo> BeaconToValue(const QString& text)
{
    const QString upper = text.trimmed().toUpper();
    if (upper == QLatin1String("RF"))
        return IgateSettings::BeaconTo::Rf;
    if (upper == QLatin1String("IS"))
        return IgateSettings::BeaconTo::Is;
    if (upper == QLatin1String("BOTH"))
        return IgateSettings::BeaconTo::Both;
    return std::nullopt;
}

}  // namespace

QString IgateSettings::host() const
{
    // The last colon is the one before the port, since an IPv6 address has colons of its own. With
    // no colon, left(-1) returns the whole text.
    QString name = server.left(server.lastIndexOf(QLatin1Char(':'))).trimmed();
    // An IPv6 address is written in brackets before its port.
    if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
        name = name.mid(1, name.size() - 2);
    return name;
}

quint16 IgateSettings::port() const
{
    // Text that is no number gives 0. The narrowing cast keeps the value only up to 65535, the
    // limit IgateServerProblem sets.
    return static_cast<quint16>(server.mid(server.lastIndexOf(QLatin1Char(':')) + 1).trimmed().toUInt());
}

QString IgateSettings::LoginCall(const QString& stationCallsign) const
{
    // A login that is set is used as it stands; only the one formed from the station's callsign
    // gets "-10".
    if (!login.isEmpty())
        return login;
    return BaseCallsign(stationCallsign.trimmed()).toUpper() + QStringLiteral("-10");
}

QString IgateServerProblem(const QString& server)
{
    // An empty server is no mistake: it means that none is set.
    if (server.isEmpty())
        return {};
    const qsizetype colon = server.lastIndexOf(QLatin1Char(':'));
    // Refuses both a missing colon (-1) and an empty host name (0).
    if (colon <= 0)
        return QStringLiteral("it is not host:port");
    bool ok = false;
    const uint port = server.mid(colon + 1).toUInt(&ok);
    if (!ok || port == 0 || port > 65535)
        return QStringLiteral("its port is not a number from 1 to 65535");
    for (QChar c : server.left(colon))
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7F)
            return QStringLiteral("its host name holds a blank or a character outside ASCII");
    return {};
}

QString IgateLoginProblem(const QString& login)
{
    // Empty is accepted because LoginCall then forms the login from the station's callsign.
    if (login.isEmpty() || IsValidCallsign(login))
        return {};
    return QStringLiteral("it is no callsign (1 to 9 letters and digits, an optional -SSID)");
}

QString IgatePasscodeProblem(const QString& passcode)
{
    if (passcode.isEmpty())
        return {};
    bool ok = false;
    const int value = passcode.toInt(&ok);
    // 32767 is the largest value AprsIsPasscode can return, as it keeps 15 bits; -1 is the one
    // negative number accepted.
    if (!ok || value < -1 || value > 32767)
        return QStringLiteral("it is not a number from -1 to 32767");
    return {};
}

QString BeaconIntervalProblem(const QString& minutes)
{
    bool ok = false;
    const int value = minutes.trimmed().toInt(&ok);
    if (!ok || value < kMinBeaconMinutes || value > kMaxBeaconMinutes)
        return QStringLiteral("it is not a whole number of minutes from %1 to %2")
            .arg(kMinBeaconMinutes)
            .arg(kMaxBeaconMinutes);
    return {};
}

QString BeaconToText(IgateSettings::BeaconTo to)
{
    // Both leaves the switch for the return below it, so every path returns a text that
    // BeaconToValue reads back.
    switch (to) {
        case IgateSettings::BeaconTo::Rf:
            return QStringLiteral("RF");
        case IgateSettings::BeaconTo::Is:
            return QStringLiteral("IS");
        case IgateSettings::BeaconTo::Both:
            break;
    }
    return QStringLiteral("BOTH");
}

IgateSettings LoadIgateSettings(const QString& ini, const std::function<void(const QString&)>& say)
{
    IgateSettings s;
    // An untouched object supplies the fallbacks, so the defaults are not repeated here.
    const IgateSettings defaults;
    auto read = [&](QLatin1StringView section, QLatin1StringView key, const QString& fallback) {
        return IniReadString(ini, section, key, fallback).trimmed();
    };
    // The passcode's own value is never part of what is said.
    auto bad = [&](QLatin1StringView section, QLatin1StringView key, const QString& shown, const QString& why,
                   const QString& instead) {
        // A null text for the shown value leaves out the " = " part, whereas an empty but non-null
        // one would still print it. The single arg call also keeps a "%" in the user's value from
        // being taken for a place to fill.
        say(QStringLiteral("[%1] %2%3 not used: %4; %5")
                .arg(section, key, shown.isNull() ? QString() : QStringLiteral(" = ") + shown, why, instead));
    };
    const QString off = QStringLiteral("the gateway stays off");

    s.server = read(profile::kIgate, profile::kIgateServer, QString());
    if (const QString why = IgateServerProblem(s.server); !why.isEmpty()) {
        bad(profile::kIgate, profile::kIgateServer, s.server, why, off);
        // Cleared after it has been reported, so that a malformed address is not carried on into
        // host and port.
        s.server.clear();
    }
    // Upper-cased before the check, so the stored login is in the form that was checked.
    s.login = read(profile::kIgate, profile::kIgateLogin, QString()).toUpper();
    if (const QString why = IgateLoginProblem(s.login); !why.isEmpty()) {
        bad(profile::kIgate, profile::kIgateLogin, s.login, why,
            QStringLiteral("logging in as the station's callsign with -10"));
        s.login.clear();
    }
    s.passcode = read(profile::kIgate, profile::kIgatePasscode, QString());
    if (const QString why = IgatePasscodeProblem(s.passcode); !why.isEmpty()) {
        // The null text is what keeps the passcode out of the message; passing s.passcode here
        // would print it.
        bad(profile::kIgate, profile::kIgatePasscode, QString(), why,
            QStringLiteral("logging in receive-only"));
        s.passcode.clear();
    }
    s.filter = read(profile::kIgate, profile::kIgateFilter, QString());
    auto flag = [&](QLatin1StringView key, bool fallback) {
        // The default goes in as text and through the same parsing, so a missing key ends in the
        // default without a message.
        const QString text = read(profile::kIgate, key, IniBoolText(fallback));
        if (const std::optional<bool> value = FlagValue(text))
            return *value;
        bad(profile::kIgate, key, text, QStringLiteral("it is neither TRUE nor FALSE"),
            QStringLiteral("%1 is used").arg(IniBoolText(fallback)));
        return fallback;
    };
    s.toRf = flag(profile::kIgateToRf, defaults.toRf);
    s.gateUnchecked = flag(profile::kIgateGateUnchecked, defaults.gateUnchecked);

    // Read without the trimming the other values get, since blanks at the ends of the beacon text
    // count.
    s.beaconText = IniReadString(ini, profile::kBeacon, profile::kBeaconText, QString());
    const QString minutes
        = read(profile::kBeacon, profile::kBeaconInterval, QString::number(defaults.beaconMinutes));
    if (const QString why = BeaconIntervalProblem(minutes); !why.isEmpty())
        bad(profile::kBeacon, profile::kBeaconInterval, minutes, why,
            QStringLiteral("%1 is used").arg(defaults.beaconMinutes));
    else
        s.beaconMinutes = minutes.toInt();
    const QString to = read(profile::kBeacon, profile::kBeaconTo, BeaconToText(defaults.beaconTo));
    if (const std::optional<IgateSettings::BeaconTo> value = BeaconToValue(to))
        s.beaconTo = *value;
    else
        bad(profile::kBeacon, profile::kBeaconTo, to, QStringLiteral("it is none of RF, IS and BOTH"),
            QStringLiteral("BOTH is used"));
    return s;
}

// Returns a sentence for the user, or an empty string when there was nothing to change. It does
// not look into the file, so whether a passcode is stored there is for the caller to know.
QString KeepProfilePrivate(const QString& ini)
{
    const QByteArray path = QFile::encodeName(ini);
    struct stat info {};
    // 077 covers all rights of group and others: mode 0644 leaves 044 and goes on, mode 0600
    // leaves 0 and returns. Any failure of stat, not just a missing file, also ends here without a
    // message.
    if (::stat(path.constData(), &info) != 0 || (info.st_mode & 077) == 0)
        return {};  // no file yet (it is made private once written), or private already
    // The mask clears the rights of group and others and keeps the owner's as they were: 0644
    // becomes 0600, 0755 becomes 0700.
    if (::chmod(path.constData(), info.st_mode & 07700) != 0)
        return QStringLiteral(
                   "the profile %1 holds the APRS-IS passcode and others can read it, "
                   "but it cannot be made private (%2): chmod 600 it")
            .arg(ini, QString::fromLocal8Bit(std::strerror(errno)));
    return QStringLiteral(
               "the profile %1 holds the APRS-IS passcode: made readable by its owner alone "
               "(chmod 600)")
        .arg(ini);
}

void SaveIgateSettings(const QString& ini, const IgateSettings& s)
{
    IniWriteString(ini, profile::kIgate, profile::kIgateServer, s.server);
    IniWriteString(ini, profile::kIgate, profile::kIgateLogin, s.login);
    IniWriteString(ini, profile::kIgate, profile::kIgatePasscode, s.passcode);
    IniWriteString(ini, profile::kIgate, profile::kIgateFilter, s.filter);
    IniWriteBool(ini, profile::kIgate, profile::kIgateToRf, s.toRf);
    IniWriteBool(ini, profile::kIgate, profile::kIgateGateUnchecked, s.gateUnchecked);
    // Blanks at the ends of a beacon are part of it; quotes keep them.
    QString text = s.beaconText;
    // The empty test must come first, as front and back need a character. Only a blank at either
    // end brings quotes; blanks inside the text do not.
    if (!text.isEmpty() && (text.front() == QLatin1Char(' ') || text.back() == QLatin1Char(' ')))
        text = QLatin1Char('"') + text + QLatin1Char('"');
    IniWriteString(ini, profile::kBeacon, profile::kBeaconText, text);
    IniWriteString(ini, profile::kBeacon, profile::kBeaconInterval, QString::number(s.beaconMinutes));
    // Written with the words BeaconToValue accepts, so a saved choice loads again.
    IniWriteString(ini, profile::kBeacon, profile::kBeaconTo, BeaconToText(s.beaconTo));
}
