// The program's name and version, one definition for the caption, the
// "already running" message, --version and the package (the numbers come
// from the project's version in the build).
#pragma once

#include <QString>

inline constexpr int kVersionMajor = SONVALE_VERSION_MAJOR;
inline constexpr int kVersionMinor = SONVALE_VERSION_MINOR;
inline constexpr int kVersionRevision = SONVALE_VERSION_PATCH;
inline const char* const kProductName = "Sonvale";

// "1.0.8": what --version prints.
QString VersionNumber();
// "V1.08": the caption's form, the revision written straight after the minor.
QString CaptionVersion();
