// Where the running program takes its audio from and sends it to.
#pragma once

#include <QString>
#include <QStringList>

struct ModemOptions {
    QString rxFile;           // receive audio from this file instead of the sound card
    QString txFile;           // write the transmit audio timeline to this file
    QStringList fileFolders;  // where COMn links for PTT are looked for, in order
};

// Installs the modem backend the program runs with.
void InstallLiveModem(const ModemOptions& options);
