/*
 * Starts an Xvfb server, optionally with openbox, and drives it through command-line X tools.
 * start() must succeed first: it learns the display number, which environment() puts into DISPLAY
 * and run() passes to each tool. The window, keyboard, picture and clipboard methods are thin
 * layers over run(), turning a tool's output or exit code into a result. Waiting is done by
 * polling with a deadline, and a failed tool shows up as an empty optional, false, an empty string
 * or a null image.
 */
#include "live/XDisplay.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <csignal>

namespace {

bool Installed(const QString& program) { return !QStandardPaths::findExecutable(program).isEmpty(); }

void Sleep(int ms) { QThread::msleep(static_cast<unsigned long>(ms)); }

}  // namespace

// The window manager is a client of the server, so it is stopped first; the other way round it
// would lose its connection while still running.
XDisplay::~XDisplay()
{
    stopProcess(m_windowManager);
    stopProcess(m_server);
}

// Returns true once the process has ended, and at once for one never started, such as the window
// manager when none was asked for. SIGTERM comes first because it lets Xvfb remove its lock file
// and socket. A process that ignores it costs up to 10 s: 5 before the kill and 5 after.
bool XDisplay::stopProcess(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return true;
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    if (process.waitForFinished(5000))
        return true;
    process.kill();
    return process.waitForFinished(5000);
}

bool XDisplay::start(bool windowManager, int width, int height)
{
    QStringList tools = {QStringLiteral("Xvfb"),     QStringLiteral("xdotool"), QStringLiteral("xprop"),
                         QStringLiteral("xwininfo"), QStringLiteral("import"),  QStringLiteral("xclip")};
    if (windowManager)
        tools += {QStringLiteral("openbox"), QStringLiteral("wmctrl")};
    // Checking the tools up front gives a clear reason here instead of an unexplained empty result
    // from run() later.
    for (const QString& tool : tools) {
        if (!Installed(tool)) {
            m_why = tool + QStringLiteral(" is not installed (scripts/setup.sh installs it)");
            return false;
        }
    }
    // The server picks a free display and writes its number when it is ready.
    m_server.setProgram(QStringLiteral("Xvfb"));
    // Descriptor 1 is standard output, which QProcess pipes to us. Without -noreset the server
    // would reset when its last client leaves, and the tools run() starts connect and leave one
    // after another.
    m_server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                           QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(width).arg(height),
                           QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
    // Standard output must carry the display number alone; messages on standard error are kept
    // apart for m_why.
    m_server.setProcessChannelMode(QProcess::SeparateChannels);
    m_server.start();
    QDeadlineTimer deadline(30000);
    QByteArray number;
    // The number may arrive in pieces, so only the newline marks it complete: "9" and then "9\n"
    // gives ":99". The wait also ends early when the server exits, and the same 30 s deadline goes
    // on to cover the window manager's start.
    while (!number.contains('\n')) {
        if (deadline.hasExpired() || !m_server.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            m_why = QStringLiteral("Xvfb did not start: ")
                    + QString::fromLocal8Bit(m_server.readAllStandardError());
            return false;
        }
        number += m_server.readAllStandardOutput();
    }
    m_name = QLatin1Char(':') + QString::fromLatin1(number.trimmed());

    if (!windowManager)
        return true;
    // environment() reads m_name, so this has to come after the display number is known.
    m_windowManager.setProcessEnvironment(environment());
    m_windowManager.setProgram(QStringLiteral("openbox"));
    m_windowManager.setArguments({QStringLiteral("--sm-disable")});
    m_windowManager.start();
    // Ready once it has announced itself on the root window.
    while (!deadline.hasExpired()) {
        const auto root = run(QStringLiteral("xprop"),
                              {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
        if (root && root->contains("window id"))
            break;
        Sleep(100);
    }
    if (deadline.hasExpired()) {
        m_why = QStringLiteral("openbox did not come up");
        return false;
    }
    // Set only once openbox has answered, since focus() chooses its xdotool command by this flag.
    m_hasWindowManager = true;
    return true;
}

// Values set here replace those in base, including a platform chosen for headless running. With
// WAYLAND_DISPLAY removed, a toolkit that prefers Wayland cannot open its windows on the user's
// desktop.
QProcessEnvironment XDisplay::environment(QProcessEnvironment base) const
{
    base.insert(QStringLiteral("DISPLAY"), m_name);
    base.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    base.remove(QStringLiteral("WAYLAND_DISPLAY"));
    base.remove(QStringLiteral("QT_QPA_PLATFORMTHEME"));
    base.remove(QStringLiteral("QT_STYLE_OVERRIDE"));
    // Our own home, so openbox and Qt read and write no user's settings.
    base.insert(QStringLiteral("HOME"), m_dir.path());
    base.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.path() + QStringLiteral("/config"));
    base.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
    return base;
}

std::optional<QByteArray> XDisplay::run(const QString& program, const QStringList& arguments,
                                        int timeoutMs) const
{
    QProcess tool;
    tool.setProcessEnvironment(environment());
    tool.start(program, arguments);
    // This is also false when the program could not be started, so a missing tool and a timeout
    // give the same empty result.
    if (!tool.waitForFinished(timeoutMs)) {
        tool.kill();
        tool.waitForFinished(2000);
        return std::nullopt;
    }
    // A crash or a non-zero exit code discards the output. Callers rely on this: xdotool's search,
    // for one, exits non-zero when no window matches.
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return std::nullopt;
    return tool.readAllStandardOutput();
}

QString XDisplay::waitForWindow(const QString& titlePattern, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        const auto found
            = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                              QStringLiteral("--name"), titlePattern});
        // xdotool prints one id per line, and the last is taken when several windows match:
        // "41\n57\n" gives "57". Trimming before the split keeps the final newline from producing
        // an empty last entry.
        if (found && !found->trimmed().isEmpty())
            return QString::fromLatin1(found->trimmed().split('\n').last());
        Sleep(200);
    }
    return {};
}

bool XDisplay::waitForWindowGone(const QString& titlePattern, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        const auto found
            = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                              QStringLiteral("--name"), titlePattern});
        // An empty result from run() counts as gone, because a search without a match ends with a
        // failure code.
        if (!found || found->trimmed().isEmpty())
            return true;
        Sleep(200);
    }
    return false;
}

bool XDisplay::focus(const QString& windowId) const
{
    // windowactivate asks a window manager to raise and focus the window, so it needs one that
    // supports the request; windowfocus sets the input focus directly at the X server. --sync
    // makes xdotool wait for the change, so keys sent next reach this window.
    const QString how = m_hasWindowManager ? QStringLiteral("windowactivate") : QStringLiteral("windowfocus");
    return run(QStringLiteral("xdotool"), {how, QStringLiteral("--sync"), windowId}).has_value();
}

bool XDisplay::keys(const QStringList& names) const
{
    // The names become separate arguments, pressed in order with 80 ms between them, which gives
    // the program time to react to each.
    QStringList arguments = {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("80")};
    arguments += names;
    return run(QStringLiteral("xdotool"), arguments).has_value();
}

bool XDisplay::type(const QString& text) const
{
    // The text is sent character by character, not read as key names: "alt+s" here types five
    // characters, while in keys() it is one shortcut.
    return run(QStringLiteral("xdotool"),
               {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("80"), text})
        .has_value();
}

bool XDisplay::unmaximise(const QString& windowId) const
{
    // -i makes wmctrl take the window as a numeric id instead of a title. start() checks for
    // wmctrl only when a window manager was requested.
    return run(QStringLiteral("wmctrl"),
               {QStringLiteral("-i"), QStringLiteral("-r"), windowId, QStringLiteral("-b"),
                QStringLiteral("remove,maximized_vert,maximized_horz")})
        .has_value();
}

std::optional<QRect> XDisplay::clientGeometry(const QString& windowId) const
{
    // xwininfo's absolute position is the window's own, also inside a window
    // manager's frame (xdotool's getwindowgeometry counts the frame twice).
    const auto info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), windowId});
    if (!info)
        return std::nullopt;
    auto field = [&](const char* name) {
        // The match is case-sensitive, so "Width" does not pick up the "Border width" line. The
        // optional minus sign allows for a window partly off the left or top edge.
        const QRegularExpressionMatch m
            = QRegularExpression(QString::fromLatin1(name) + QStringLiteral(":\\s+(-?\\d+)"))
                  .match(QString::fromLatin1(*info));
        return m.hasMatch() ? std::optional<int>(m.captured(1).toInt()) : std::nullopt;
    };
    const auto x = field("Absolute upper-left X");
    const auto y = field("Absolute upper-left Y");
    const auto w = field("Width");
    const auto h = field("Height");
    if (!x || !y || !w || !h)
        return std::nullopt;
    return QRect(*x, *y, *w, *h);
}

std::optional<QRect> XDisplay::frameGeometry(const QString& windowId) const
{
    const auto client = clientGeometry(windowId);
    if (!client)
        return std::nullopt;
    // _NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom
    const auto extents = run(QStringLiteral("xprop"),
                             {QStringLiteral("-id"), windowId, QStringLiteral("_NET_FRAME_EXTENTS")});
    if (!extents)
        return std::nullopt;
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)"))
                                          .match(QString::fromLatin1(*extents));
    // xprop still succeeds when the window lacks the property, but prints no numbers.
    if (!m.hasMatch())
        return client;  // no frame
    // The property's order is left, right, top, bottom, while adjusted() takes left, top, right,
    // bottom, hence groups 1, 3, 2, 4. A client area at (100, 100) of 400x300 with extents 1, 1,
    // 20, 5 gives a frame at (99, 80) of 402x325.
    return client->adjusted(-m.captured(1).toInt(), -m.captured(3).toInt(), m.captured(2).toInt(),
                            m.captured(4).toInt());
}

QImage XDisplay::screenshot() const
{
    const auto png = run(QStringLiteral("import"),
                         {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")});
    // A null image means that import failed or its output was not a readable PNG.
    return png ? QImage::fromData(*png, "PNG") : QImage();
}

std::optional<QString> XDisplay::clipboard() const
{
    const auto text
        = run(QStringLiteral("xclip"),
              {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")}, 10000);
    // Nothing is returned when xclip fails, for example because no program owns the clipboard;
    // that differs from an owner supplying empty text.
    if (!text)
        return std::nullopt;
    return QString::fromLocal8Bit(*text);
}
