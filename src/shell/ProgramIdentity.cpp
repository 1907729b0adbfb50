/*
 * Joins the build's three version numbers into the dotted and the caption form.
 */
#include "shell/ProgramIdentity.h"

QString VersionNumber()
{
    return QStringLiteral("%1.%2.%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionRevision);
}

QString CaptionVersion()
{
    return QStringLiteral("V%1.%2%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionRevision);
}
