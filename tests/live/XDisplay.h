// A real X server for the desktop tests: a private Xvfb (a free display
// number chosen by the server itself), optionally with the openbox window
// manager, and the X tools a user's session would offer (xdotool to type and
// click, import to take pictures of the screen, xprop, xclip).
#pragma once

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>

class XDisplay {
public:
    XDisplay() = default;
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    // Starts the server (and the window manager). False, with why(), when a
    // tool is missing or does not come up.
    bool start(bool windowManager, int width = 1024, int height = 768);
    QString why() const { return m_why; }
    QString name() const { return m_name; }

    // The environment a program runs with on this display: Qt's X11 platform,
    // no desktop theme.
    QProcessEnvironment environment(QProcessEnvironment base
                                    = QProcessEnvironment::systemEnvironment()) const;

    // Runs an X tool on this display; its standard output, or nothing when it
    // failed or took longer than timeoutMs.
    std::optional<QByteArray> run(const QString& program, const QStringList& arguments,
                                  int timeoutMs = 20000) const;

    // The id of a visible window whose title matches the regular expression,
    // once one appears; empty on timeout.
    QString waitForWindow(const QString& titlePattern, int timeoutMs = 30000) const;
    bool waitForWindowGone(const QString& titlePattern, int timeoutMs = 30000) const;
    // Gives the window the keyboard focus (through the window manager when
    // there is one).
    bool focus(const QString& windowId) const;
    // xdotool key names, e.g. {"alt+s"}, sent to the focused window.
    bool keys(const QStringList& names) const;
    bool type(const QString& text) const;
    // Asks the window manager to take the window out of its maximised state.
    bool unmaximise(const QString& windowId) const;
    // The window's client area and its frame as the window manager drew it
    // (the client area alone when there is no frame).
    std::optional<QRect> clientGeometry(const QString& windowId) const;
    std::optional<QRect> frameGeometry(const QString& windowId) const;
    // The whole screen as the X server shows it.
    QImage screenshot() const;
    // What the clipboard holds (read from its owner, as a paste would).
    std::optional<QString> clipboard() const;

private:
    bool stopProcess(QProcess& process);
    QTemporaryDir m_dir;
    QProcess m_server;
    QProcess m_windowManager;
    QString m_name;
    QString m_why;
    bool m_hasWindowManager = false;
};
