// What the main window keeps about the radio: the PTT settings in force and
// what has been said about keying, so a spell of failures is marked once.
#pragma once

#include <QPointer>

#include "ptt/PttSettings.h"

class RadioDialog;

struct RadioState {
    PttSettings settings;
    bool keyFailureShown = false;  // the banner for this spell of failed keyings
    bool txButtonWaiting = false;  // TX clicked; transmit mode begins once keyed
    QPointer<RadioDialog> dialog;
    // Chosen in the dialog, applied once no transmission is on.
    bool pttPending = false;
    bool cardPending = false;
};
