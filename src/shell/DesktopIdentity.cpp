#include "shell/DesktopIdentity.h"

#include <QGuiApplication>
#include <QString>

QIcon ProgramIcon()
{
    // Rendered from packaging/sonvale.svg by scripts/icons.sh: a picture for
    // each size, as the small ones are not merely scaled down.
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/sonvale-%1.png").arg(size), QSize(size, size));
    return icon;
}

void ApplyDesktopIdentity()
{
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopFileName));
    QGuiApplication::setWindowIcon(ProgramIcon());
}
