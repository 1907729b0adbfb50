// Choosing the sound card: the list the program prints, and a card named in
// the profile, through the private sound server (its devices are the ones
// PortAudio's ALSA host API reaches through the pulse plugin).
#include <gtest/gtest.h>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include "live/LiveProgram.h"
#include "live/SoundServer.h"

namespace {

const QStringList kStation
    = {QStringLiteral("CALLSIGN=G4ABC"), QStringLiteral("USE_DCD=FALSE"), QStringLiteral("SCAN=FALSE")};

QByteArray ListSoundCards(LiveProgram& program, const QProcessEnvironment& env, int& exitCode)
{
    QProcess list;
    list.setProcessEnvironment(env);
    list.start(program.path(QStringLiteral("sonvale")), {QStringLiteral("--list-sound-cards")});
    EXPECT_TRUE(list.waitForFinished(30000));
    exitCode = list.exitCode();
    const QByteArray errors = list.readAllStandardError();
    EXPECT_FALSE(errors.contains("ALSA lib")) << "probe noise reached the terminal";
    EXPECT_FALSE(errors.contains("no display")) << "listing needs no window system";
    return list.readAllStandardOutput();
}

}  // namespace

TEST(SoundCardChoice, TheListShowsTheSoundServersDeviceWithItsNumberAndTheDefaultMarked)
{
    SoundServer server;
    if (!server.start())
        GTEST_SKIP() << "no sound server can run here: " << server.why().toStdString();
    LiveProgram program;
    int exitCode = -1;
    const QByteArray out
        = ListSoundCards(program, server.clientEnvironment(LiveProgram::Environment()), exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(out.startsWith("  No.   In  Out  Rate Hz  Host API")) << out.toStdString();
    // A row: number, channels in and out, rate, host API, then the name.
    const QRegularExpression pulseRow(QStringLiteral(R"(\n +\d+ +\d+ +\d+ +\d+  ALSA +pulse\b)"));
    EXPECT_TRUE(QString::fromUtf8(out).contains(pulseRow)) << out.toStdString();
    EXPECT_TRUE(out.contains("[default")) << out.toStdString();
    EXPECT_TRUE(out.contains("[AUDIO] DEVICE")) << "the list says how to use it";
}

TEST(SoundCardChoice, ACardNamedInTheProfileWinsOverTheNumberAndTheOpenedCardIsNamed)
{
    SoundServer server;
    if (!server.start())
        GTEST_SKIP() << "no sound server can run here: " << server.why().toStdString();
    LiveProgram program;
    // Number 99 does not exist; the name must be what opens the card.
    program.writeProfile(kStation + QStringList{QStringLiteral("SOUND_CARD=99")},
                         "\r\n[AUDIO]\r\nDEVICE=pulse\r\n");
    program.start({}, server.clientEnvironment(LiveProgram::Environment()));
    ASSERT_NE(program.connectClient(), nullptr) << program.errorOutput().toStdString();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return program.errorOutput().contains("sonvale: sound card "); }, 10000));
    const QString said = QString::fromUtf8(program.errorOutput());
    const QRegularExpression opened(QStringLiteral(
        R"(sonvale: sound card \d+ "pulse" \(ALSA\), \d+ Hz, [12] channels?, (no rate conversion|rates converted))"));
    EXPECT_TRUE(said.contains(opened)) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("Error in PSKCore"))) << said.toStdString();
    EXPECT_TRUE(program.terminate());
}

// A card that is not there (not plugged in yet): code 21 in the error window,
// the name and the devices that exist on standard error once, and the
// watchdog retrying by name while clients are served.
TEST(SoundCardChoice, ANameNoDeviceHasFailsTheStartClearlyAndIsRetried)
{
    SoundServer server;
    if (!server.start())
        GTEST_SKIP() << "no sound server can run here: " << server.why().toStdString();
    LiveProgram program;
    program.writeProfile(kStation + QStringList{QStringLiteral("SOUND_CARD=-1")},
                         "\r\n[AUDIO]\r\nDEVICE=Scarlett 2i2 USB\r\n");
    program.start({}, server.clientEnvironment(LiveProgram::Environment()));
    ASSERT_NE(program.connectClient(), nullptr) << program.errorOutput().toStdString();

    const QByteArray first
        = "Unable to initialise the sound card. The error message is "
          "'Bad Device ID, Soundcard Not Present'";
    const QByteArray retry
        = "Unable to reinitialise the sound card. The error message is "
          "'Bad Device ID, Soundcard Not Present'";
    EXPECT_TRUE(QTest::qWaitFor([&] { return program.errorOutput().contains(first); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return program.errorOutput().contains(retry); }, 20000))
        << program.errorOutput().toStdString();

    const QByteArray said = program.errorOutput();
    const QByteArray named = "no sound device is named \"Scarlett 2i2 USB\"";
    EXPECT_EQ(said.count(named), 1) << "once, not at every retry:\n" << said.toStdString();
    EXPECT_TRUE(QString::fromUtf8(said).contains(QRegularExpression(QStringLiteral(R"(ALSA +pulse\b)"))))
        << "the devices that exist are listed:\n"
        << said.toStdString();
    EXPECT_FALSE(
        QString::fromUtf8(said).contains(QRegularExpression(QStringLiteral(R"(sonvale: sound card \d+ ")"))))
        << "no other card may be opened in its place:\n"
        << said.toStdString();
    EXPECT_NE(program.connectClient(3000), nullptr) << "clients are served meanwhile";
    EXPECT_TRUE(program.terminate());
}
