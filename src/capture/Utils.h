// Text tests shared by the automatic and the manual locator capture. Each
// depends only on its argument.
#pragma once

#include <QString>

// Destination callsign of every frame the program builds itself.
inline constexpr char kCaptureDestination[] = "APZPSK";

// The text with every leading and trailing character other than A to Z,
// 0 to 9 and "/" removed (lower-case letters count as other characters).
QString TrimToCallChars(const QString& text);

// For a call with a portable prefix or suffix, the home call: the part after
// the first "/" when it is strictly longer than the part before it, otherwise
// the part before it. A text without "/" comes back unchanged.
QString LongestCallPart(const QString& text);

// True when the word has the shape of a callsign: 4 to 11 characters of A-Z,
// 0-9 and "/", at least one letter and one digit, at most one "/", and a word
// over 7 characters must have a "/" with at most 7 characters either side.
bool IsCallsign(const QString& word);

// True for a Maidenhead locator of 4 or 6 characters: AA00 or AA00AA with
// letters A to X (upper case only).
bool IsLocator(const QString& word);

// A, B, ... Z, 0 ... 9 and "/": the characters a callsign is made of.
bool IsCallChar(QChar c);
