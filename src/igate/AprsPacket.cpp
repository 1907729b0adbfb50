/*
 * Cuts a packet line into fields and searches the resulting path for marker words or a q
 * construct.
 */
#include "igate/AprsPacket.h"

std::optional<AprsPacket> SplitAprsPacket(const QString& line)
{
    const qsizetype arrow = line.indexOf(QLatin1Char('>'));
    if (arrow < 0)
        return std::nullopt;
    // Searching from the arrow ignores a colon that stands before it.
    const qsizetype colon = line.indexOf(QLatin1Char(':'), arrow);
    if (colon < 0)
        return std::nullopt;
    AprsPacket packet;
    packet.source = line.left(arrow);
    QStringList fields = line.mid(arrow + 1, colon - arrow - 1).split(QLatin1Char(','));
    // The split yields at least one field, even from empty text, so takeFirst has something to
    // take.
    packet.destination = fields.takeFirst();
    packet.path = fields;
    packet.info = line.mid(colon + 1);
    return packet;
}

bool PathHolds(const QStringList& path, std::initializer_list<const char*> words)
{
    // Taken by value, because chop changes it.
    for (QString via : path) {
        if (via.endsWith(QLatin1Char('*')))
            via.chop(1);
        for (const char* word : words)
            if (via.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
                return true;
    }
    return false;
}

bool PathHoldsQConstruct(const QStringList& path)
{
    for (const QString& via : path)
        if (via.size() == 3 && via.startsWith(QLatin1String("qA")))
            return true;
    return false;
}
