// The program's few message boxes. On a machine without a display (Qt's
// offscreen platform) a box cannot be seen or clicked, so its text goes to
// standard error instead and nothing waits, as one "sonvale: TEXT" line like
// every other line the program writes there (the title adds nothing to it).
#pragma once

#include <QString>

class QWidget;

enum class MessageIcon { Information, Warning, Error };

void ShowMessage(QWidget* parent, MessageIcon icon, const QString& title, const QString& text);

// The headless form of a box or window text: one "sonvale: " line.
void WriteBoxTextToStandardError(const QString& text);

// True when running on a platform with no screen to show windows on.
bool IsHeadless();
