// The frame rules as this station sees them: its callsign is read each time,
// so a changed callsign takes effect at once.
#include <QAction>

#include "gateway/FrameRules.h"
#include "shell/INI.h"
#include "ui/frmPSK.h"

bool frmPSK::IsMessage(const QString& line) const
{
    return IsAprsMessage(line);
}

bool frmPSK::IsFromThisStation(const QString& line) const
{
    return IsFromStation(line, strCallsign());
}

bool frmPSK::IsForThisStation(const QString& line) const
{
    return IsForStation(line, strCallsign());
}

void frmPSK::mnuOnlyMyMessages_Click()
{
    blnOnlyMyMessages = !blnOnlyMyMessages;
    IniWriteBool(strIniName(), QStringLiteral("SETUP"), QStringLiteral("ONLY_MY_MESSAGES"), blnOnlyMyMessages);
    mnuOnlyMyMessages->setChecked(blnOnlyMyMessages);
}
