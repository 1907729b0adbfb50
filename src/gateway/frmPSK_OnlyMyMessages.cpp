// The Only My Messages switch (the rule itself is PassesOutboundFilter /
// PassesInboundFilter, applied to this station's callsign as it is now).
#include <QAction>

#include "gateway/FrameRules.h"
#include "shell/INI.h"
#include "shell/ProfileKeys.h"
#include "ui/frmPSK.h"

void frmPSK::mnuOnlyMyMessages_Click()
{
    blnOnlyMyMessages = !blnOnlyMyMessages;
    IniWriteBool(strIniName(), profile::kSetup, profile::kOnlyMyMessages, blnOnlyMyMessages);
    mnuOnlyMyMessages->setChecked(blnOnlyMyMessages);
}
