// A received line broken off before its end, as every receiver says it: on
// standard error where a packet was being heard; noise gathered between
// transmissions goes without a word.
#pragma once

#include <QString>
#include <cstdint>

// reason: a psk31::LineBreak. where: empty for the main receiver, else which
// receiver (" at 1150 Hz"), put after "cut off".
void SayIfPacketCutOff(const QString& dropped, int32_t reason, const QString& where = QString());
