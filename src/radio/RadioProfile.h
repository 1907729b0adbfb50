// The [PTT] section of the profile, read (a missing key gets its default
// written, as [LIMITS] and [AUDIO] do) and written.
#pragma once

#include <QString>
#include <QStringList>

#include "ptt/PttSettings.h"

// problems: one line per key whose value was not usable (its default holds).
PttSettings ReadPttSettings(const QString& ini, QStringList& problems);
void WritePttSettings(const QString& ini, const PttSettings& settings);
