// The program's few message boxes. On a machine without a display (Qt's
// offscreen platform) a box cannot be seen or clicked, so its text goes to
// standard error instead and nothing waits.
#pragma once

#include <QString>

class QWidget;

enum class MessageIcon { Information, Warning, Error };

void ShowMessage(QWidget* parent, MessageIcon icon, const QString& title, const QString& text);

// True when running on a platform with no screen to show windows on.
bool IsHeadless();
