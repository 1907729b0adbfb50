// The small vocabulary both directions of the gateway share: what a monitor
// line (SOURCE>DEST[,PATH]:payload) is, when it is an APRS message, which
// station a message comes from or is meant for, and the frame check suffix
// that protects a line on the air. The rules never split a line into fields;
// they look only at the first occurrences of a few marker characters, so any
// payload passes through untouched.
#pragma once

#include <QString>
#include <cstdint>

// A line has packet shape when it holds ">" and ":" and the first ":" comes
// after the first ">". Lines without it are dropped in both directions.
bool HasPacketShape(const QString& line);

// A callsign as this gateway takes it for a source or a destination: 1 to 9
// characters in all, letters (either case) and digits, with at most one "-",
// which stands between one or more of them and 1 or 2 more.
bool IsValidCallsign(QStringView callsign);

// The line's address header, the text before its first ":", is sound: the
// line has packet shape, the header holds only printable ASCII (0x21 to
// 0x7E), and its source (before the first ">") and its destination (from
// there to the first ",", "*", ">" or ":", where path trimming cuts) are
// valid callsigns. A packet whose source was lost in noise fails, and so does
// nearly every run of random bytes that happens to hold ">" before ":". The
// information field is not looked at: APRS data uses control and 8-bit bytes.
// Trimming the path never turns a sound header into an unsound one.
bool HasValidHeader(const QString& line);

// A received line without what the receiver made of the idle before the
// station's first character: everything up to and including the last blank
// in front of the first ">" goes (a source callsign never holds a blank).
// A stray character joined to the callsign cannot be told from it and stays.
QString DropNoiseBeforeSource(const QString& line);

// An APRS message: the first "::" comes after the first ">".
bool IsAprsMessage(const QString& line);

// A callsign up to, not including, its first "-" (the whole of it without one).
QString BaseCallsign(const QString& callsign);

// The base callsign of the line's source (the text before the first ">")
// equals the station's base callsign, compared exactly.
bool IsFromStation(const QString& line, const QString& stationCallsign);

// The line holds "::" directly followed by the station's base callsign. A plain
// substring search, so any SSID of the station, and any longer callsign that
// begins with its base callsign, matches.
bool IsForStation(const QString& line, const QString& stationCallsign);

// The frame check: zlib's crc32() (CRC-32/ISO-HDLC) over the line's 8-bit
// Latin-1 bytes, read as a signed 32-bit value.
int32_t CrcCalc(const QString& text);

// The four upper-case hexadecimal digits of the value's low 16 bits.
QString CrcDigits(int32_t crc);

// "^" and the CRC digits of the line, as appended on the air.
QString FrameCheckSuffix(const QString& line);

// The line ends in something shaped like a suffix: at least five characters
// and "^" fifth from the end. The four characters after it may be anything.
bool HasFrameCheckShape(const QString& line);

// The line ends in a suffix whose digits match the CRC of everything before
// the "^". Lower-case digits do not match.
bool FrameCheckVerifies(const QString& line);

// The line without its last five characters when they have suffix shape;
// otherwise the line unchanged.
QString StripFrameCheck(const QString& line);

// Only My Messages, for a line that has reached the filter. Lines that are not
// messages always pass; a message leaves this station only when it comes from
// it, and reaches the clients only when it is addressed to it.
bool PassesOutboundFilter(const QString& line, bool onlyMyMessages, const QString& stationCallsign);
bool PassesInboundFilter(const QString& line, bool onlyMyMessages, const QString& stationCallsign);
