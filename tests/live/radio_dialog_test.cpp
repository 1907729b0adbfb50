// The Radio dialog in the real program on a real X server, driven by the
// keyboard as a user drives it: a sound card chosen by its name from the
// private sound server's devices, the PTT method set, OK; the profile holds
// them ([AUDIO] DEVICE, never SOUND_CARD) and the next start shows them.
// Pictures of both openings are left in the build folder to look at.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <QDeadlineTimer>
#include <QTest>
#include <vector>

#include "live/LiveProgram.h"
#include "live/SoundServer.h"
#include "live/XDisplay.h"
#include "shell/INI.h"

namespace {

const QString kMainWindow = QStringLiteral("^Sonvale V1");
const QString kRadioDialog = QStringLiteral("^Radio$");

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

QString Stored(const LiveProgram& program, const char* section, const char* key)
{
    return IniReadRaw(program.path(QStringLiteral("sonvale.INI")), QString::fromLatin1(section),
                      QString::fromLatin1(key), QStringLiteral("<none>"));
}

QString OpenRadioDialog(const XDisplay& x, LiveProgram& program, const QProcessEnvironment& env)
{
    program.start({QStringLiteral("--rx-file"), WriteSilence(program)}, env);
    const QString main = x.waitForWindow(kMainWindow);
    if (main.isEmpty() || !x.focus(main) || !x.keys({QStringLiteral("alt+o"), QStringLiteral("r")}))
        return {};
    return x.waitForWindow(kRadioDialog);
}

std::optional<QString> ClipboardOnceItHolds(const XDisplay& x, const QString& expected)
{
    std::optional<QString> text;
    QDeadlineTimer deadline(5000);
    do {
        text = x.clipboard();
        if (text == expected)
            break;
        QTest::qWait(100);
    } while (!deadline.hasExpired());
    return text;
}

}  // namespace

TEST(RadioDialog, CardByNameAndPttMethodByKeyboardAreStoredAndShownAtTheNextStart)
{
    XDisplay x;
    ASSERT_TRUE(x.start(true)) << x.why().toStdString();
    SoundServer server;
    if (!server.start())
        GTEST_SKIP() << "no sound server can run here: " << server.why().toStdString();
    const QProcessEnvironment env = x.environment(server.clientEnvironment(LiveProgram::Environment()));
    LiveProgram program;
    program.writeProfile({QStringLiteral("SOUND_CARD=0")});

    ASSERT_FALSE(OpenRadioDialog(x, program, env).isEmpty()) << program.errorOutput().toStdString();
    // The card list has the focus, card 0 ("pulse") marked in use: typing a
    // name picks another, as in any list.
    ASSERT_TRUE(x.type(QStringLiteral("default")));
    ASSERT_TRUE(x.keys({QStringLiteral("Tab")}));
    ASSERT_TRUE(x.type(QStringLiteral("R")));  // RIGCTLD
    ASSERT_TRUE(x.keys({QStringLiteral("Tab"), QStringLiteral("ctrl+a")}));
    ASSERT_TRUE(x.type(QStringLiteral("127.0.0.1:4999")));
    QTest::qWait(300);
    x.screenshot().save(QStringLiteral(SONVALE_BINARY_DIR "/radio-dialog-chosen.png"));
    ASSERT_TRUE(x.keys({QStringLiteral("Return")}));
    ASSERT_TRUE(x.waitForWindowGone(kRadioDialog));

    EXPECT_EQ(Stored(program, "AUDIO", "DEVICE"), QStringLiteral("default"));
    EXPECT_EQ(Stored(program, "SETUP", "SOUND_CARD"), QStringLiteral("0")) << "the number stays as it was";
    EXPECT_EQ(Stored(program, "PTT", "METHOD"), QStringLiteral("RIGCTLD"));
    EXPECT_EQ(Stored(program, "PTT", "RIGCTLD"), QStringLiteral("127.0.0.1:4999"));
    EXPECT_EQ(Stored(program, "PTT", "CM108_GPIO"), QStringLiteral("3"))
        << "the other keys at their defaults";
    EXPECT_TRUE(program.terminate());

    // The next start's dialog shows them: the card marked in use, the method,
    // and the address (copied out of its box).
    ASSERT_FALSE(OpenRadioDialog(x, program, env).isEmpty()) << program.errorOutput().toStdString();
    ASSERT_TRUE(x.keys(
        {QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("ctrl+a"), QStringLiteral("ctrl+c")}));
    EXPECT_EQ(ClipboardOnceItHolds(x, QStringLiteral("127.0.0.1:4999")),
              std::optional<QString>(QStringLiteral("127.0.0.1:4999")));
    x.screenshot().save(QStringLiteral(SONVALE_BINARY_DIR "/radio-dialog-next-start.png"));
    // Cancel changes nothing.
    ASSERT_TRUE(x.keys({QStringLiteral("shift+Tab"), QStringLiteral("N"), QStringLiteral("Escape")}));
    ASSERT_TRUE(x.waitForWindowGone(kRadioDialog));
    EXPECT_EQ(Stored(program, "PTT", "METHOD"), QStringLiteral("RIGCTLD"));
    EXPECT_TRUE(program.terminate());
}
