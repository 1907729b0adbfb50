// The profile (INI) store: every setting of the program is read and written
// through these functions. Files are 8-bit Latin-1 text with CR LF line ends.
// Nothing is cached: every call goes to the file, and every write replaces the
// file whole (shell/WholeFile.h), so a crash or a full disk never leaves a torn
// profile.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// ---- the reader and writer underneath --------------------------------------
// Reads section/key; a missing file, section or key gives defaultValue. Blanks
// around the value are dropped, one enclosing pair of double or single quotes
// is removed, and at most bufferSize - 1 characters are returned. Names match
// without regard to case.
QString ProfileRead(const QString& file, const QString& section, const QString& key,
                    const QString& defaultValue, int bufferSize);
// Why a file that exists cannot be read as a profile ("it is a folder", or
// the system's text, e.g. for missing permission); empty text when it can be
// read or is not there. The writer leaves such a file alone.
QString ProfileReadProblem(const QString& file);
// Writes section/key = value, creating the file and section when missing,
// replacing an existing key where it stands and adding a new key at the end of
// its section (a new section at the end of the file). A null value
// (std::nullopt) deletes the key. Comment lines (";") and lines without "="
// are kept. Returns false on failure, leaving the old file intact; a profile
// without its owner's write permission counts as read-only. A failed write is
// said on standard error, once until a write of that file succeeds again; a
// file that cannot be read is not written, and not said here (the loader
// says it once per start).
bool ProfileWrite(const QString& file, const QString& section, const QString& key,
                  const std::optional<QString>& value);

// ---- the INI module ----------------------------------------------------------
QString IniReadRaw(const QString& file, const QString& section, const QString& key,
                   const QString& defaultValue);
QString IniReadString(const QString& file, const QString& section, const QString& key,
                      const QString& defaultValue);
bool IniIsTrue(const QString& text);
QString IniBoolText(bool flag);
int16_t IniWriteBool(const QString& file, const QString& section, const QString& key, bool flag);
int32_t IniWriteString(const QString& file, const QString& section, const QString& key, const QString& value);
int32_t IniWriteString(const QString& file, const QString& section, const QString& key,
                       double value);  // general number form
bool IniDeleteKey(const QString& file, const QString& section, const QString& key);

// ---- the profile number rule -------------------------------------------------
// Blanks, tabs and line feeds anywhere are ignored; the longest leading number
// is taken (sign, digits, decimal point, exponent; "&H" hex and "&O" octal
// integers); no number reads as 0.
double ProfileNumber(const QString& text);
// The number rounded half to even; nullopt when it does not fit the width.
std::optional<int16_t> ProfileInt16(const QString& text);
std::optional<int32_t> ProfileInt32(const QString& text);
// General number form: plain decimal, "-" when negative, no leading zeros,
// a fraction only where the value has one. The shortest such text that reads
// back as the same value.
QString GeneralNumber(double value);
// The same for a single float (window geometry), so 3577.1f is written as
// "3577.1" rather than as the digits of its nearest double.
QString GeneralNumberSingle(float value);
// Round half to even, as every real-to-integer conversion of the program does.
double RoundHalfEven(double value);
