// The profile's [IGATE] and [BEACON] sections: where the APRS-IS gateway
// connects and how it logs in, which way it gates, and the station's own
// beacon. Every key is written with its default on the first start; a value
// the gateway cannot use is said once on standard error and its default
// used (the file keeps what it has).
//
// [IGATE] PASSCODE is a secret of sorts (it lets packets into the network in
// the login's name): it is never said on standard error, in the receive
// window or to a client, and the dialog shows it masked.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

struct IgateSettings {
    enum class BeaconTo { Rf, Is, Both };

    QString server;    // host:port, empty: no gateway
    QString login;     // callsign-SSID; empty: the station's base callsign with -10
    QString passcode;  // empty: receive only (-1)
    QString filter;    // the server filter sent with the login
    bool toRf = false;
    bool gateUnchecked = false;
    QString beaconText;  // empty: no beacon
    int32_t beaconMinutes = 30;
    BeaconTo beaconTo = BeaconTo::Both;

    QString host() const;
    quint16 port() const;
    // The call the gateway logs in as, formed from the station callsign now.
    QString LoginCall(const QString& stationCallsign) const;
    // The passcode as sent: -1 when none is set.
    QString PasscodeSent() const { return passcode.isEmpty() ? QStringLiteral("-1") : passcode; }
    bool operator==(const IgateSettings&) const = default;
};

inline constexpr int32_t kMinBeaconMinutes = 10;
inline constexpr int32_t kMaxBeaconMinutes = 1440;

// Why a value cannot be used (empty text: it can). The dialog asks the same.
QString IgateServerProblem(const QString& server);
QString IgateLoginProblem(const QString& login);
QString IgatePasscodeProblem(const QString& passcode);
QString BeaconIntervalProblem(const QString& minutes);
QString BeaconToText(IgateSettings::BeaconTo to);

// Reads both sections (writing missing keys with their defaults); each
// unusable value is given to `say` once with what is used instead.
IgateSettings LoadIgateSettings(const QString& ini, const std::function<void(const QString&)>& say);
// Writes every key.
void SaveIgateSettings(const QString& ini, const IgateSettings& settings);
// The passcode lets anyone gate in the station's name: a profile holding one
// is kept for its owner alone to read and write (mode 0600, as ssh keeps its
// keys). Takes group and other permissions away where the file has any, and
// tells what it did (or why it could not); empty when nothing needed doing.
QString KeepProfilePrivate(const QString& ini);
