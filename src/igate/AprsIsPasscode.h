// The APRS-IS passcode: a 15-bit hash of the callsign that a server checks
// at login to let a client's packets into the network. Computed here only to
// tell the user whether the passcode they typed fits the login; the dialog
// never fills it in.
#pragma once

#include <QString>
#include <cstdint>

// The callsign up to its "-" (at most 9 characters), upper-cased, hashed in
// pairs of characters from 0x73E2, low 15 bits kept.
int32_t AprsIsPasscode(const QString& callsign);
