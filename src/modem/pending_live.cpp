// Placeholder until the live modem lands. The helper building it deletes this
// file.
#include "modem/ModemOptions.h"
#include "modem/PskCore.h"

void InstallLiveModem(const ModemOptions&) { SetModemBackend(MakeNoCardModem()); }
