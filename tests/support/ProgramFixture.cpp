/*
 * Gives each test a main window with its files in a temporary folder. SetUp redirects the user
 * settings and installs the fake modem before any window exists, and MakeWindow then builds one
 * from Environment(). TearDown closes the window first and only then takes the modem backend away.
 */
#include "support/ProgramFixture.h"

#include <QFile>
#include <QSettings>

void ProgramFixture::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    // The per-user settings the program consults on a first run come from
    // this test's folder, never from the real user's configuration.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       dir.path() + QStringLiteral("/user-config"));
    SetModemBackend(std::make_unique<RecordingModem>(modem));
}

void ProgramFixture::TearDown()
{
    if (window)
        CloseWindow();
    SetModemBackend(nullptr);
}

AppEnvironment ProgramFixture::Environment() const
{
    AppEnvironment env;
    env.programFolder = dir.path();
    env.exeBaseName = QStringLiteral("sonvale");
    env.screenWidthPx = 1024;
    env.screenHeightPx = 768;
    env.twipsPerPixelX = env.twipsPerPixelY = 15.0;
    // Evaluated at each call, so a test moves the window's time by assigning clockDays.
    env.now = [this] { return clockDays; };
    return env;
}

frmPSK& ProgramFixture::MakeWindow(bool load)
{
    window = std::make_unique<frmPSK>(Environment());
    if (load) {
        EXPECT_TRUE(window->Form_Load());
    }
    return *window;
}

void ProgramFixture::CloseWindow()
{
    window->close();
    window.reset();
}

void ProgramFixture::WriteProfile(const QString& text) const
{
    QFile f(IniPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QString crlf = text;
    // Pass bare LF: text that already holds CR LF would come out as CR CR LF.
    crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    f.write(crlf.toLatin1());
}

QString ProgramFixture::ReadProfile() const
{
    QFile f(IniPath());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.readAll());
}
