/*
 * Shows a message in a modal box, or writes only its text to standard error when there is no
 * screen.
 */
#include "shell/MessageBox.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <cstdio>

bool IsHeadless()
{
    // The name is empty until the QGuiApplication exists, so an earlier call answers false.
    return QGuiApplication::platformName() == QLatin1String("offscreen")
           || QGuiApplication::platformName() == QLatin1String("minimal");
}

void WriteBoxTextToStandardError(const QString& text)
{
    std::fprintf(stderr, "sonvale: %s\n", qPrintable(text));
    std::fflush(stderr);
}

void ShowMessage(QWidget* parent, MessageIcon icon, const QString& title, const QString& text)
{
    if (IsHeadless()) {
        WriteBoxTextToStandardError(text);
        return;
    }
    QMessageBox box(icon == MessageIcon::Error     ? QMessageBox::Critical
                    : icon == MessageIcon::Warning ? QMessageBox::Warning
                                                   : QMessageBox::Information,
                    title, text, QMessageBox::Ok, parent);
    // Blocks the caller until the box is dismissed, though events are still handled meanwhile.
    box.exec();
}
