#include "shell/ContextIDs.h"

#include <QGuiApplication>
#include <QPointer>
#include <QStringList>

#include "shell/HelpWindow.h"

namespace {

QPointer<QWidget> g_hwndHelp;
QString g_helpFile;
QPointer<HelpWindow> g_viewer;

// Opens the help window (or raises it) at the anchor, or at the top when the
// anchor is empty.
void ShowHelpAt(const QString& anchor)
{
    // A closed window deletes itself once the event loop runs again: a
    // request before then gets a new one.
    if (g_viewer && !g_viewer->isVisible())
        g_viewer.clear();
    if (!g_viewer) {
        // No owner window: a modal dialog (the setup dialog) blocks its
        // owner and everything the owner owns, and the help must stay
        // readable while the dialog that asked for it is open. It opens on
        // the screen of the window that asked for it.
        g_viewer = new HelpWindow();
        g_viewer->FitToScreen(g_hwndHelp ? g_hwndHelp->screen() : QGuiApplication::primaryScreen());
    }
    // Shown first, so the document is laid out when it scrolls to the anchor.
    g_viewer->show();
    g_viewer->raise();
    g_viewer->activateWindow();
    g_viewer->ShowDocument(g_helpFile, anchor);
}

}  // namespace

void HelpInit(QWidget* hwndHelp, const QString& programFolder)
{
    g_hwndHelp = hwndHelp;
    // A single separator also when the folder already ends in one (the root).
    g_helpFile = programFolder.trimmed().endsWith(QLatin1Char('/'))
                     ? programFolder + QStringLiteral("sonvale.HLP")
                     : programFolder + QStringLiteral("/sonvale.HLP");
}

QString HelpFilePath() { return g_helpFile; }

void HelpContents() { ShowHelpAt(QString()); }

QString HelpAnchor(int contextId)
{
    switch (contextId) {
        case kHelpContextMainWindow:
            return QStringLiteral("main-window");
        case kHelpContextSetup:
            return QStringLiteral("setup-dialog");
        case kHelpContextSignals:
            return QStringLiteral("signals-window");
        default:
            return {};
    }
}

void HelpShowContext(int contextId) { ShowHelpAt(HelpAnchor(contextId)); }

void HelpQuit()
{
    if (g_viewer)
        g_viewer->close();
}

QString AboutText()
{
    // One acknowledgement per component the program is built on: these are
    // the libraries it links and the description its modem follows.
    const QStringList lines = {
        QStringLiteral("Written by the Sonvale developers."),
        QString(),
        QStringLiteral("Many thanks and all due acknowledgements go to:-"),
        QStringLiteral(
            "The authors of the published PSK31 description, from which the built-in modem was written."),
        QStringLiteral("The authors of the APRS protocol and of the programs that speak it."),
        QStringLiteral("The authors of zlib, whose crc32() is used for the frame check."),
        QStringLiteral(
            "The Qt developers, whose toolkit provides the windows, the timer and the network sockets."),
        QStringLiteral("The PortAudio developers, whose library opens the sound card."),
        QStringLiteral("The author of libsndfile, which reads and writes the sound files."),
        QStringLiteral("The author of libsamplerate, which converts sound cards that lack 8000 Hz."),
        QStringLiteral("The authors of FFTW, which computes the spectrum of the waterfall."),
    };
    return lines.join(QStringLiteral("\r\n"));
}
