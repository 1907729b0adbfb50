// Sonvale: a PSK31 APRS gateway. APRS client programs connect over TCP; what
// they send goes out over a PSK31 radio channel worked through the sound card,
// and what is heard comes back to every client.
#include <sys/socket.h>
#include <unistd.h>
#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QScreen>
#include <QSocketNotifier>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "audio/SoundDevices.h"
#include "modem/LiveModem.h"
#include "modem/ModemFunctions.h"
#include "shell/AppEnvironment.h"
#include "shell/DesktopIdentity.h"
#include "shell/OpenFileLimit.h"
#include "shell/ProgramFolders.h"
#include "shell/ProgramIdentity.h"
#include "ui/frmPSK.h"

namespace {

int g_signalPipe[2] = {-1, -1};

void OnTerminate(int)
{
    // Only async-signal-safe work here: wake the event loop.
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

// With no display to show a window on (CI, ssh, a service), run on Qt's
// offscreen platform rather than failing to start.
void ChooseHeadlessPlatformIfNeeded()
{
    if (std::getenv("QT_QPA_PLATFORM"))
        return;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((display && *display) || (wayland && *wayland))
        return;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::fprintf(stderr,
                 "sonvale: no display found; running on Qt's offscreen platform "
                 "(message boxes are written here)\n");
}

AppEnvironment EnvironmentFromSystem(const ProgramFolders& folders)
{
    AppEnvironment env;
    env.programFolder = QCoreApplication::applicationDirPath();
    env.exeBaseName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    env.profileFolder = folders.profile;
    env.fileFolders = folders.files;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        env.screenWidthPx = screen->geometry().width();
        env.screenHeightPx = screen->geometry().height();
        const double dpiX = screen->logicalDotsPerInchX() > 0 ? screen->logicalDotsPerInchX() : 96.0;
        const double dpiY = screen->logicalDotsPerInchY() > 0 ? screen->logicalDotsPerInchY() : 96.0;
        env.twipsPerPixelX = 1440.0 / dpiX;
        env.twipsPerPixelY = 1440.0 / dpiY;
    }
    env.now = LocalDateNow;
    return env;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Sonvale: a PSK31 APRS gateway. APRS clients connect over TCP (port [SERVER] PORT of the "
        "profile, default 3131, on 127.0.0.1 unless [SERVER] BIND_ADDRESS says otherwise) and exchange "
        "monitor lines ended by carriage returns. Network TNC clients connect on the same address: KISS "
        "over TCP to [KISS] PORT (default 8001), AGWPE to [AGW] PORT (default 8000); 0 switches either "
        "off.\n\n"
        "The profile, sonvale.INI, is in $XDG_CONFIG_HOME/sonvale/ (~/.config/sonvale/) for an installed "
        "program; any other copy, such as build/sonvale, keeps it beside itself when it is already there "
        "or the folder is writable, and in ~/.config/sonvale/ otherwise. The help, the macro files and "
        "the COMn links for PTT are looked for in the profile's folder, then beside the program, then in "
        "the package's data folder. Every line on standard error begins \"sonvale: \"."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption rxFile(
        QStringLiteral("rx-file"),
        QStringLiteral("Take the receive audio from this sound file, in real time (any rate or channel "
                       "count; silence after its end) instead of the sound card."),
        QStringLiteral("IN.wav"));
    const QCommandLineOption txFile(
        QStringLiteral("tx-file"),
        QStringLiteral("Write the transmit audio to this 8000 Hz mono 16-bit WAV file: the real-time "
                       "timeline of the whole run (silence while receiving)."),
        QStringLiteral("OUT.wav"));
    const QCommandLineOption listSoundCards(
        QStringLiteral("list-sound-cards"),
        QStringLiteral("Print every sound device with its number, channels in and out, default rate, "
                       "host API and name, the default marked, and exit. Put a name into the profile "
                       "as [AUDIO] DEVICE, or a number as [SETUP] SOUND_CARD."));
    parser.addOption(rxFile);
    parser.addOption(txFile);
    parser.addOption(listSoundCards);

    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const bool parsed = parser.parse(arguments);
    const QString version = VersionNumber();
    // Help, the version, a mistake on the command line and the list of sound
    // cards need no window system. A mistake is said like every other line on
    // standard error (the parser's own would begin with the product name).
    if (!parsed) {
        std::fprintf(stderr, "sonvale: %s \"sonvale --help\" lists the options.\n",
                     qPrintable(parser.errorText()));
        return 1;
    }
    if (parser.isSet(helpOption) || parser.isSet(versionOption)) {
        QCoreApplication printer(argc, argv);
        QCoreApplication::setApplicationName(QString::fromLatin1(kProductName));
        QCoreApplication::setApplicationVersion(version);
        parser.process(printer);  // prints and exits
    }
    if (parser.isSet(listSoundCards))
        return PrintSoundDevices();

    ChooseHeadlessPlatformIfNeeded();
    // Before the client ports open: each client connection takes a descriptor.
    RaiseOpenFileLimit();
    QApplication app(argc, argv);
    // Qt took every locale category from the environment. Hamlib's rig_open
    // switches LC_NUMERIC to "C" and back through a name it read before the
    // switch, which the switch frees unless it is the built-in "C": so the
    // numbers' category stays "C" (the decimal point the profile uses anyway).
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QString::fromLatin1(kProductName));
    QApplication::setApplicationVersion(version);
    ApplyDesktopIdentity();
    parser.process(app);

    const ProgramFolders folders
        = ChooseProgramFolders(QCoreApplication::applicationDirPath(),
                               QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName(),
                               BuiltInstallFolders(), UserProfileFolder());

    frmPSK window(EnvironmentFromSystem(folders));

    // SIGTERM and SIGINT close the window through its normal close sequence.
    // The handler goes in before start-up, so a signal that arrives while
    // start-up runs is held in the pipe rather than killing the program; the
    // pipe is read only once start-up is complete.
    const bool signalPipeOpen = ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) == 0;
    if (signalPipeOpen) {
        struct sigaction action = {};
        action.sa_handler = OnTerminate;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGTERM, &action, nullptr);
        ::sigaction(SIGINT, &action, nullptr);
    }

    // Nothing (sound card, recordings, PTT port, profile) is opened before
    // this: a refused second start must leave the running one's files alone.
    if (!window.ClaimSingleInstance())
        return 0;

    ModemOptions modemOptions;
    modemOptions.rxFile = parser.value(rxFile);
    modemOptions.txFile = parser.value(txFile);
    modemOptions.fileFolders = folders.files;
    InstallLiveModem(modemOptions);

    if (!window.Form_Load())
        return 0;

    if (signalPipeOpen) {
        auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window, notifier] {
            char byte;
            [[maybe_unused]] ssize_t n = ::read(g_signalPipe[0], &byte, 1);
            notifier->setEnabled(false);
            window.close();
        });
    }

    window.show();
    const int rc = app.exec();
    window.Form_Unload();  // harmless when the window already closed
    SetModemBackend(nullptr);
    return rc;
}
