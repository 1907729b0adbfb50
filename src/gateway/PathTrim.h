// On the PSK31 channel a packet travels only as SOURCE>DEST:payload: the
// digipeater path a client line carries means nothing on the air and would
// only lengthen the transmission.
#pragma once

#include <QString>
#include <optional>

// The client line with its path cut away, or nothing when the line has no
// packet shape. Only the text between the first ">" and the first ":" is ever
// shortened: from the first "," in it, then from the first "*", then from a
// second ">", each up to the ":". The source, the first ">", the ":" and the
// payload stay exactly as they were.
std::optional<QString> TrimPath(const QString& line);
