// The backend the running program uses: the PSK31 engine on the sound card,
// or on the recordings named on the command line.
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "modem/EngineModem.h"
#include "modem/LiveModem.h"

void InstallLiveModem(const ModemOptions& options)
{
    EngineModemOptions engineOptions;
    engineOptions.rxFile = options.rxFile.toLocal8Bit().toStdString();
    engineOptions.txFile = options.txFile.toLocal8Bit().toStdString();
    for (const QString& folder : options.fileFolders)
        engineOptions.fileFolders.push_back(folder.toLocal8Bit().toStdString());
    try {
        SetModemBackend(std::make_unique<EngineModem>(engineOptions));
    } catch (const std::exception& e) {
        // Nothing has been read or written yet; a mistyped file name should
        // not start a gateway that silently hears nothing.
        std::fprintf(stderr, "sonvale: %s\n", e.what());
        std::exit(1);
    }
}
