// The real program on a real X server (Xvfb), driven and looked at the way a
// user drives and sees it: through the keyboard with xdotool, and in pictures
// of the screen itself (never a grab of Qt's own widgets, which shows what
// Qt meant to paint rather than what reached the screen).
#include <gtest/gtest.h>
#include <sndfile.h>
#include <QColor>
#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <set>
#include <vector>

#include "live/LiveProgram.h"
#include "live/XDisplay.h"
#include "shell/INI.h"

namespace {

// Two seconds of silence to listen to, so no sound card is needed (and no
// sound-card error window takes the focus).
QString WriteSilence(const LiveProgram& program)
{
    const QString path = program.path(QStringLiteral("quiet.wav"));
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    if (file) {
        const std::vector<short> silence(16000, 0);
        sf_write_short(file, silence.data(), static_cast<sf_count_t>(silence.size()));
        sf_close(file);
    }
    return path;
}

QString Setting(const LiveProgram& program, const char* key)
{
    return IniReadRaw(program.path(QStringLiteral("sonvale.INI")), QStringLiteral("SETUP"),
                      QString::fromLatin1(key), QStringLiteral("<none>"));
}

bool WaitForExit(LiveProgram& program, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (program.running() && !deadline.hasExpired())
        QTest::qWait(100);
    return !program.running();
}

// What the clipboard holds once the program has answered a copy (it handles
// the key press in its own time).
std::optional<QString> ClipboardOnceItHolds(const XDisplay& x, const QString& expected)
{
    std::optional<QString> text;
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired() && (text = x.clipboard()) != std::optional<QString>(expected))
        QTest::qWait(200);
    return text;
}

const QString kMainWindow = QStringLiteral("^Sonvale V1");
const QString kSetupDialog = QStringLiteral("^Sonvale Setup$");
const QString kErrorWindow = QStringLiteral("^Sonvale - Error in PSKCore\\.DLL$");

// The top-level windows from bottom to top as the screen stacks them: the
// window manager's list when there is one, else the X server's own.
std::vector<qulonglong> Stacking(const XDisplay& x, bool windowManager)
{
    std::vector<qulonglong> ids;
    const QRegularExpression id(
        windowManager ? QStringLiteral("0x[0-9a-fA-F]+") : QStringLiteral("^\\s+(0x[0-9a-fA-F]+)\\s"),
        QRegularExpression::MultilineOption);
    const auto listed
        = windowManager
              ? x.run(QStringLiteral("xprop"),
                      {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")})
              : x.run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
    if (!listed)
        return ids;
    for (auto m = id.globalMatch(QString::fromLatin1(*listed)); m.hasNext();)
        ids.push_back(m.next().captured(windowManager ? 0 : 1).toULongLong(nullptr, 16));
    if (!windowManager)
        std::reverse(ids.begin(), ids.end());  // xwininfo lists the top one first
    return ids;
}

QString Hex(const QString& windowId)
{
    return QStringLiteral("0x") + QString::number(windowId.toULongLong(), 16);
}

// Starts the program on the display and waits for its main window.
QString StartOn(const XDisplay& x, LiveProgram& program, const QProcessEnvironment& extra = {})
{
    QProcessEnvironment env = x.environment(LiveProgram::Environment());
    for (const QString& key : extra.keys())
        env.insert(key, extra.value(key));
    program.start({QStringLiteral("--rx-file"), WriteSilence(program)}, env);
    return x.waitForWindow(kMainWindow);
}

// The icons a window offers the window manager (_NET_WM_ICON): each as its
// size and its ARGB pixels, row by row.
struct WindowIcon {
    int size = 0;
    std::vector<quint32> pixels;
};
std::vector<WindowIcon> WindowIcons(const XDisplay& x, const QString& windowId)
{
    const auto text = x.run(QStringLiteral("xprop"),
                            {QStringLiteral("-id"), windowId, QStringLiteral("-notype"), QStringLiteral("-f"),
                             QStringLiteral("_NET_WM_ICON"), QStringLiteral("32c"), QStringLiteral("=$0+"),
                             QStringLiteral("_NET_WM_ICON")});
    std::vector<WindowIcon> icons;
    if (!text || !text->contains('='))
        return icons;
    const QList<QByteArray> numbers = text->mid(text->indexOf('=') + 1).split(',');
    for (qsizetype i = 0; i + 2 <= numbers.size();) {
        const int width = numbers[i].trimmed().toInt();
        const int height = numbers[i + 1].trimmed().toInt();
        i += 2;
        if (width <= 0 || width != height || i + width * height > numbers.size())
            break;
        WindowIcon icon{width, {}};
        for (int n = 0; n < width * height; ++n)
            icon.pixels.push_back(numbers[i + n].trimmed().toUInt());
        icons.push_back(std::move(icon));
        i += width * height;
    }
    return icons;
}

// The window manager shows the program's own icon on its windows, not a
// generic one.
TEST(RealDisplay, WindowsOfferTheProgramsIcon)
{
    XDisplay x;
    ASSERT_TRUE(x.start(true)) << x.why().toStdString();  // Qt offers icons to a window manager
    LiveProgram program;
    program.writeProfile({});
    const QString main = StartOn(x, program);
    ASSERT_FALSE(main.isEmpty()) << program.errorOutput().toStdString();
    ASSERT_TRUE(x.focus(main));
    ASSERT_TRUE(x.keys({QStringLiteral("F1")}));
    const QString help = x.waitForWindow(QStringLiteral("^Sonvale Help$"));
    ASSERT_FALSE(help.isEmpty());
    for (const QString& window : {main, help}) {
        SCOPED_TRACE(window.toStdString());
        const std::vector<WindowIcon> icons = WindowIcons(x, window);
        const auto icon48
            = std::find_if(icons.begin(), icons.end(), [](const WindowIcon& i) { return i.size == 48; });
        ASSERT_NE(icon48, icons.end()) << icons.size() << " icons, none 48 x 48";
        // The dark blue ground of the icon's rounded square, left of its middle.
        const QColor ground = QColor::fromRgba(icon48->pixels[24 * 48 + 6]);
        EXPECT_EQ(ground.alpha(), 255);
        EXPECT_NEAR(ground.red(), 0x12, 8);
        EXPECT_NEAR(ground.green(), 0x32, 8);
        EXPECT_NEAR(ground.blue(), 0x4a, 8);
        EXPECT_EQ(qAlpha(icon48->pixels[0]), 0);  // a transparent corner
    }
    program.terminate();
}

TEST(RealDisplay, SetupByKeyboardIsStoredAndShownAtTheNextStart)
{
    XDisplay x;
    ASSERT_TRUE(x.start(true)) << x.why().toStdString();
    LiveProgram program;
    program.writeProfile({});

    QString main = StartOn(x, program);
    ASSERT_FALSE(main.isEmpty()) << program.errorOutput().toStdString();
    ASSERT_TRUE(x.focus(main));
    ASSERT_TRUE(x.keys({QStringLiteral("alt+s")}));
    ASSERT_FALSE(x.waitForWindow(kSetupDialog).isEmpty());
    // The callsign box has the focus with its text selected: typing replaces it.
    ASSERT_TRUE(x.type(QStringLiteral("g4abc/p")));
    ASSERT_TRUE(x.keys({QStringLiteral("Tab"), QStringLiteral("Tab")}));
    ASSERT_TRUE(x.type(QStringLiteral("de g4abc")));
    ASSERT_TRUE(x.keys({QStringLiteral("Return")}));
    ASSERT_TRUE(x.waitForWindowGone(kSetupDialog));
    EXPECT_EQ(Setting(program, "CALLSIGN"), QStringLiteral("G4ABCP"));  // upper case, "/" discarded
    EXPECT_EQ(Setting(program, "CWID_TEXT"), QStringLiteral("DE G4ABC"));

    // Closed from its menu, as a user closes it.
    ASSERT_TRUE(x.focus(main));
    ASSERT_TRUE(x.keys({QStringLiteral("alt+f"), QStringLiteral("x")}));
    ASSERT_TRUE(WaitForExit(program, 20000));

    // The next start's dialog shows both: copied out of its boxes.
    main = StartOn(x, program);
    ASSERT_FALSE(main.isEmpty()) << program.errorOutput().toStdString();
    ASSERT_TRUE(x.focus(main));
    ASSERT_TRUE(x.keys({QStringLiteral("alt+s")}));
    ASSERT_FALSE(x.waitForWindow(kSetupDialog).isEmpty());
    ASSERT_TRUE(x.keys({QStringLiteral("ctrl+c")}));
    EXPECT_EQ(ClipboardOnceItHolds(x, QStringLiteral("G4ABCP")),
              std::optional<QString>(QStringLiteral("G4ABCP")));
    ASSERT_TRUE(x.keys({QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("ctrl+c")}));
    EXPECT_EQ(ClipboardOnceItHolds(x, QStringLiteral("DE G4ABC")),
              std::optional<QString>(QStringLiteral("DE G4ABC")));
    // Edits, then a log-off (SIGTERM) with the dialog still open: the program
    // closes normally and applies nothing.
    ASSERT_TRUE(x.type(QStringLiteral("xyz")));
    EXPECT_TRUE(program.terminate());
    EXPECT_EQ(Setting(program, "CWID_TEXT"), QStringLiteral("DE G4ABC"));
}

TEST(RealDisplay, StoredGeometryComesBackUnderAWindowManager)
{
    XDisplay x;
    ASSERT_TRUE(x.start(true)) << x.why().toStdString();
    LiveProgram program;
    // 100, 80, 640 x 440 pixels, outer frame included.
    program.writeProfile({QStringLiteral("WINDOW_LEFT=1500"), QStringLiteral("WINDOW_TOP=1200"),
                          QStringLiteral("WINDOW_WIDTH=9600"), QStringLiteral("WINDOW_HEIGHT=6600")});
    const char* keys[] = {"WINDOW_LEFT", "WINDOW_TOP", "WINDOW_WIDTH", "WINDOW_HEIGHT", "WINDOW_MAXIMIZED"};
    const QStringList stored = {QStringLiteral("1500"), QStringLiteral("1200"), QStringLiteral("9600"),
                                QStringLiteral("6600"), QStringLiteral("FALSE")};
    for (int run = 1; run <= 3; ++run) {
        const QString main = StartOn(x, program);
        ASSERT_FALSE(main.isEmpty()) << program.errorOutput().toStdString();
        // On the screen the frame stands where the profile says.
        QDeadlineTimer deadline(15000);
        std::optional<QRect> frame;
        while (!deadline.hasExpired() && (frame = x.frameGeometry(main)) != QRect(100, 80, 640, 440))
            QTest::qWait(200);
        ASSERT_TRUE(frame);
        EXPECT_EQ(*frame, QRect(100, 80, 640, 440))
            << "run " << run << ": frame at " << frame->x() << "," << frame->y() << " " << frame->width()
            << "x" << frame->height();
        ASSERT_TRUE(program.terminate());
        QStringList now;
        for (const char* key : keys)
            now.append(Setting(program, key));
        EXPECT_EQ(now.join(u' ').toStdString(), stored.join(u' ').toStdString()) << "run " << run;
    }

    // Opened maximised and closed so, the normal geometry is kept for the
    // next start; opened maximised and restored, the window gets it back.
    program.writeProfile({QStringLiteral("WINDOW_LEFT=1500"), QStringLiteral("WINDOW_TOP=1200"),
                          QStringLiteral("WINDOW_WIDTH=9600"), QStringLiteral("WINDOW_HEIGHT=6600"),
                          QStringLiteral("WINDOW_MAXIMIZED=TRUE")});
    for (const bool restore : {false, true}) {
        const QString main = StartOn(x, program);
        ASSERT_FALSE(main.isEmpty());
        QTest::qWait(1500);
        if (restore) {
            ASSERT_TRUE(x.unmaximise(main));
            QDeadlineTimer deadline(15000);
            std::optional<QRect> frame;
            while (!deadline.hasExpired() && (frame = x.frameGeometry(main)) != QRect(100, 80, 640, 440))
                QTest::qWait(200);
            ASSERT_TRUE(frame);
            EXPECT_EQ(*frame, QRect(100, 80, 640, 440)) << "restored to " << frame->x() << "," << frame->y()
                                                        << " " << frame->width() << "x" << frame->height();
        }
        ASSERT_TRUE(program.terminate());
        QStringList now;
        for (const char* key : keys)
            now.append(Setting(program, key));
        QStringList expected = stored;
        expected.last() = restore ? QStringLiteral("FALSE") : QStringLiteral("TRUE");
        EXPECT_EQ(now.join(u' ').toStdString(), expected.join(u' ').toStdString())
            << (restore ? "restored" : "maximised");
    }
}

// No sound card at the first start: the error window is shown while start-up
// runs, before the main window is. Once both are up it must stand in front
// of the main window, belong to it, and (under a window manager) have the
// focus: behind the main window nobody sees it. Standard error says how to
// choose a card.
TEST(RealDisplay, FirstStartErrorWindowStandsInFrontOfTheMainWindow)
{
    for (const bool windowManager : {true, false}) {
        SCOPED_TRACE(windowManager ? "under openbox" : "without a window manager");
        XDisplay x;
        ASSERT_TRUE(x.start(windowManager)) << x.why().toStdString();
        LiveProgram program;
        program.writeProfile({QStringLiteral("SOUND_CARD=99")});  // a card no machine has
        program.start({}, x.environment(LiveProgram::Environment()));
        const QString main = x.waitForWindow(kMainWindow);
        const QString error = x.waitForWindow(kErrorWindow);
        ASSERT_FALSE(main.isEmpty() || error.isEmpty()) << program.errorOutput().toStdString();

        std::vector<qulonglong> stacking;
        auto errorInFront = [&] {
            stacking = Stacking(x, windowManager);
            const auto below = std::find(stacking.begin(), stacking.end(), main.toULongLong());
            const auto above = std::find(stacking.begin(), stacking.end(), error.toULongLong());
            return below != stacking.end() && above != stacking.end() && above > below;
        };
        QDeadlineTimer deadline(15000);
        while (!errorInFront() && !deadline.hasExpired())
            QTest::qWait(200);
        QTest::qWait(1000);  // and it stays there
        QStringList order;
        for (qulonglong id : stacking)
            order.append(QStringLiteral("0x") + QString::number(id, 16));
        EXPECT_TRUE(errorInFront()) << "main " << Hex(main).toStdString() << ", error "
                                    << Hex(error).toStdString()
                                    << ", bottom to top: " << order.join(u' ').toStdString();
        if (windowManager) {
            const auto owner = x.run(QStringLiteral("xprop"),
                                     {QStringLiteral("-id"), error, QStringLiteral("WM_TRANSIENT_FOR")});
            EXPECT_TRUE(owner && owner->trimmed().endsWith(Hex(main).toLatin1()))
                << (owner ? owner->toStdString() : "no answer");
            const auto active = x.run(QStringLiteral("xprop"),
                                      {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")});
            EXPECT_TRUE(active && active->trimmed().endsWith(Hex(error).toLatin1()))
                << (active ? active->toStdString() : "no answer");
        }
        EXPECT_TRUE(program.terminate());
        const QString err = QString::fromLocal8Bit(program.errorOutput());
        EXPECT_TRUE(err.contains(QStringLiteral("--list-sound-cards\" lists the sound devices"))
                    && err.contains(QStringLiteral("[AUDIO] DEVICE")))
            << err.toStdString();
    }
}

// The form's colour behind every control of the bottom frame, and its
// captions dark on it, as the X server shows them.
TEST(RealDisplay, BottomFrameIsPaintedInTheFormColour)
{
    for (const char* style : {"", "Fusion"}) {
        SCOPED_TRACE(std::string("style override: ") + (*style ? style : "none"));
        XDisplay x;
        ASSERT_TRUE(x.start(false)) << x.why().toStdString();
        LiveProgram program;
        program.writeProfile({});
        QProcessEnvironment extra;
        if (*style)
            extra.insert(QStringLiteral("QT_STYLE_OVERRIDE"), QString::fromLatin1(style));
        const QString main = StartOn(x, program, extra);
        ASSERT_FALSE(main.isEmpty()) << program.errorOutput().toStdString();
        const std::optional<QRect> client = x.clientGeometry(main);
        ASSERT_TRUE(client);
        // The design client area sits under the menu bar at the window's bottom.
        const QPoint central(client->x(), client->bottom() + 1 - 354);
        const QPoint frame = central + QPoint(0, 237);
        const QPoint backgroundPoints[] = {{388, 80}, {300, 46}, {10, 114}, {560, 46}, {440, 100}};
        // Pictures until the window is painted (a loaded machine takes its time).
        QImage screen;
        QRgb form = 0;
        QDeadlineTimer deadline(20000);
        auto painted = [&] {
            for (const QPoint& p : backgroundPoints) {
                if (screen.pixel(frame + p) != form)
                    return false;
            }
            return qGray(form) > 160;
        };
        do {
            QTest::qWait(500);
            screen = x.screenshot();
            ASSERT_FALSE(screen.isNull());
            form = screen.pixel(central + QPoint(300, 15));  // beside "Send To Client"
        } while (!painted() && !deadline.hasExpired());
        program.terminate();

        EXPECT_GT(qGray(form), 160) << "the form colour is a light grey";
        for (const QPoint& p : backgroundPoints)
            EXPECT_EQ(QColor(screen.pixel(frame + p)).name().toStdString(), QColor(form).name().toStdString())
                << "frame point " << p.x() << "," << p.y();
        // Captions: some dark text, on mostly form-coloured ground.
        const QRect captions[] = {{456, 52, 37, 13}, {516, 52, 37, 13}, {452, 94, 40, 17}, {524, 94, 28, 17}};
        for (const QRect& r : captions) {
            int dark = 0, ground = 0;
            for (int yy = r.top(); yy <= r.bottom(); ++yy) {
                for (int xx = r.left(); xx <= r.right(); ++xx) {
                    const QRgb c = screen.pixel(frame + QPoint(xx, yy));
                    dark += qGray(c) < 100;
                    ground += c == form;
                }
            }
            EXPECT_GT(dark, 5) << "caption at " << r.x() << "," << r.y();
            EXPECT_GT(ground, r.width() * r.height() / 2) << "caption at " << r.x() << "," << r.y();
        }
        // The receive window's scroll bar is inside the window, not black.
        EXPECT_GT(qGray(screen.pixel(central + QPoint(560, 120))), 100);
    }
}

// A client's line sent on the real X server: the receive window shows it
// as it goes out, in yellow under the TX START banner, more of it picture
// by picture, and keeps it (green, as the whole window then is) once the
// transmission is over. Counted in pixels of the screen itself.
TEST(RealDisplay, SentLineShowsInTheReceiveWindowAsItGoesOut)
{
    XDisplay x;
    ASSERT_TRUE(x.start(false)) << x.why().toStdString();
    LiveProgram program;
    program.writeProfile({QStringLiteral("CWID_INTERVAL=0"), QStringLiteral("PREAMBLE=APRS TEST")});
    program.start({QStringLiteral("--rx-file"), WriteSilence(program), QStringLiteral("--tx-file"),
                   program.path(QStringLiteral("tx.wav"))},
                  x.environment(LiveProgram::Environment()));
    const QString main = x.waitForWindow(kMainWindow);
    ASSERT_FALSE(main.isEmpty()) << program.errorOutput().toStdString();
    const std::optional<QRect> client = x.clientGeometry(main);
    ASSERT_TRUE(client);
    // The receive window of the design client area, under the menu bar.
    const QRect rx = QRect(4, 30, 563, 207).translated(client->x(), client->bottom() + 1 - 354);
    auto pixels = [&](const QImage& screen, bool yellow) {
        int count = 0;
        for (int yy = rx.top(); yy <= rx.bottom(); ++yy) {
            for (int xx = rx.left(); xx < rx.right() - 20; ++xx) {  // not the scroll bar
                const QColor c(screen.pixel(xx, yy));
                count += c.green() > 150 && c.blue() < 100 && (yellow ? c.red() > 150 : c.red() < 100);
            }
        }
        return count;
    };

    const std::unique_ptr<QTcpSocket> socket = program.connectClient();
    ASSERT_TRUE(socket);
    socket->write("DL1ABC-9>APRS,WIDE1-1:>Sent text shows as it goes out\r");
    socket->flush();
    // Pictures every half second: yellow while transmitting, each no less
    // than the one before; then green.
    std::vector<int> yellow;
    int green = 0;
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        QTest::qWait(500);
        const QImage screen = x.screenshot();
        ASSERT_FALSE(screen.isNull());
        const int y = pixels(screen, true);
        if (y > 0) {
            yellow.push_back(y);
        } else if (!yellow.empty()) {
            green = pixels(screen, false);
            break;
        }
    }
    program.terminate();
    ASSERT_FALSE(yellow.empty()) << "never transmitting";
    EXPECT_TRUE(std::is_sorted(yellow.begin(), yellow.end())) << "nothing shown goes away";
    const std::size_t steps = std::set<int>(yellow.begin(), yellow.end()).size();
    EXPECT_GE(steps, 6u) << "the banner, then the preamble and line a few characters at a time";
    EXPECT_GT(yellow.back(), 3 * yellow.front()) << "a line under the banner";
    EXPECT_GT(green, yellow.back()) << "all of it kept, and the TX END banner below";
}

}  // namespace
