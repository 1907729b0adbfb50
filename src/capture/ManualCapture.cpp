#include "capture/ManualCapture.h"

#include "capture/Utils.h"

QString CaptureBoxAfterDoubleClick(const QString& box, const QString& selected)
{
    // What a double-click selects depends on the text control; take the
    // callsign characters in the middle of it.
    const QString word = TrimToCallChars(selected.trimmed().toUpper());
    if (word.isEmpty())
        return box;
    const QString destination = QLatin1String(kCaptureDestination);
    if (!box.trimmed().isEmpty() && IsLocator(word)) {
        if (box.endsWith(destination))
            return box + QStringLiteral(":[") + word + QLatin1Char(']');
        return box;
    }
    // A 4-character locator has callsign shape too: IO91 alone starts a frame.
    if (IsCallsign(word))
        return LongestCallPart(word) + QLatin1Char('>') + destination;
    return box;
}
