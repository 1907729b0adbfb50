// Manual locator capture: the operator double-clicks a callsign and then a
// locator in the receive window, and the capture box grows into the frame
// CALLSIGN>APZPSK:[LOCATOR].
#pragma once

#include <QString>

// The capture box's text after a double-click selected `selected` in the
// receive window. A callsign starts a new frame (whatever the box held); a
// locator completes a started frame once; anything else changes nothing.
QString CaptureBoxAfterDoubleClick(const QString& box, const QString& selected);
