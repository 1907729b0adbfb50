#include "gateway/PathTrim.h"

#include "gateway/FrameRules.h"

namespace {

// Removes the text from the first `marker` after the arrow up to, not
// including, the colon, when that marker lies before the colon. Returns the
// colon's new position.
qsizetype CutFrom(QString& line, QChar marker, qsizetype arrow, qsizetype colon)
{
    const qsizetype at = line.indexOf(marker, arrow + 1);
    if (at < 0 || at >= colon)
        return colon;
    line.remove(at, colon - at);
    return at;
}

}  // namespace

std::optional<QString> TrimPath(const QString& line)
{
    if (!HasPacketShape(line))
        return std::nullopt;
    QString trimmed = line;
    const qsizetype arrow = trimmed.indexOf(QLatin1Char('>'));
    qsizetype colon = trimmed.indexOf(QLatin1Char(':'));
    colon = CutFrom(trimmed, QLatin1Char(','), arrow, colon);
    colon = CutFrom(trimmed, QLatin1Char('*'), arrow, colon);
    CutFrom(trimmed, QLatin1Char('>'), arrow, colon);
    return trimmed;
}
