#include "shell/ContextIDs.h"

#include <QFile>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

namespace {
QPointer<QWidget> g_hwndHelp;
QString g_helpFile;
QPointer<QTextBrowser> g_viewer;
}  // namespace

void HelpInit(QWidget* hwndHelp, const QString& programFolder)
{
    g_hwndHelp = hwndHelp;
    // A single separator also when the folder already ends in one (the root).
    g_helpFile = programFolder.trimmed().endsWith(QLatin1Char('/')) ? programFolder + QStringLiteral("sonvale.HLP")
                                                                    : programFolder + QStringLiteral("/sonvale.HLP");
}

QString HelpFilePath() { return g_helpFile; }

namespace {

// The help window has no owner window: a modal dialog (the setup dialog)
// blocks its owner and everything the owner owns, and the help must stay
// readable while the dialog that asked for it is open.
QTextBrowser* Viewer()
{
    if (!g_viewer) {
        g_viewer = new QTextBrowser();
        g_viewer->setWindowFlag(Qt::Window);
        g_viewer->setAttribute(Qt::WA_DeleteOnClose);
        g_viewer->setWindowTitle(QStringLiteral("Sonvale Help"));
        g_viewer->resize(640, 520);
        g_viewer->setOpenExternalLinks(false);
    }
    return g_viewer;
}

void ShowHelpAt(const QString& anchor)
{
    QTextBrowser* viewer = Viewer();
    if (QFile::exists(g_helpFile)) {
        QUrl url = QUrl::fromLocalFile(g_helpFile);
        if (!anchor.isEmpty())
            url.setFragment(anchor);
        viewer->setSource(url);
    } else {
        viewer->setHtml(QStringLiteral("<p>The help file %1 was not found.</p>").arg(g_helpFile.toHtmlEscaped()));
    }
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
}

}  // namespace

void HelpContents() { ShowHelpAt(QString()); }

void HelpShowContext(int contextId)
{
    switch (contextId) {
    case 10:
        ShowHelpAt(QStringLiteral("main-window"));
        break;
    case 20:
        ShowHelpAt(QStringLiteral("setup-dialog"));
        break;
    default:
        ShowHelpAt(QString());
        break;
    }
}

void HelpQuit()
{
    if (g_viewer)
        g_viewer->close();
}

QString AboutText()
{
    const QStringList lines = {
        QStringLiteral("Written by the Sonvale developers."),
        QString(),
        QStringLiteral("Many thanks and all due acknowledgements go to:-"),
        QStringLiteral("The authors of the published PSK31 description, on which the built-in modem is based."),
        QStringLiteral("The authors of the APRS protocol and of the programs that speak it."),
        QStringLiteral("The authors of zlib, whose crc32() provides the frame check."),
        QStringLiteral("The authors of Qt, PortAudio, libsndfile, libsamplerate and FFTW."),
    };
    return lines.join(QStringLiteral("\r\n"));
}
