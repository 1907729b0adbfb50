// The sound-card path itself, through a real sound server: program A plays
// its transmission into a null sink through PortAudio, program B records
// the sink's monitor through PortAudio and hands the packet to its client.
// Also: a sound card that does not exist, and one that vanishes while in use.
#include <gtest/gtest.h>
#include <QTest>
#include <iostream>

#include "live/LiveProgram.h"
#include "live/SoundServer.h"

namespace {

const QStringList kStation = {QStringLiteral("CALLSIGN=G4ABC"), QStringLiteral("USE_DCD=FALSE"),
                              QStringLiteral("SCAN=FALSE"), QStringLiteral("SOUND_CARD=-1")};

// Under AddressSanitizer both programs run several times slower and the sound
// server drops a stretch of audio in about one try in two (seen in its monitor
// as splices in the transmitted carrier, while each program's callback still
// ran within its period). That build checks the path for memory errors: both
// programs survive the crossing. The exact copy is checked in the normal build.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kExactCopyChecked = false;
#else
constexpr bool kExactCopyChecked = true;
#endif

}  // namespace

TEST(SoundServer, APacketCrossesFromOneProgramToAnotherThroughTheSoundCardPath)
{
    SoundServer server;
    if (!server.start())
        GTEST_SKIP() << "no sound server can run here: " << server.why().toStdString();
    const QProcessEnvironment env = server.clientEnvironment(LiveProgram::Environment());

    LiveProgram a, b;
    a.writeProfile(kStation);
    b.writeProfile(kStation);
    a.start({}, env);
    b.start({}, env);
    auto listener = b.connectClient();
    ASSERT_NE(listener, nullptr) << b.errorOutput().toStdString();
    auto sender = a.connectClient();
    ASSERT_NE(sender, nullptr) << a.errorOutput().toStdString();

    // A sound server on a machine busy with other work may drop a block now
    // and then, and a dropped block costs characters; one resend is allowed.
    // A fault in the path itself (rates, formats, levels) garbles every try.
    const QByteArray want = "\rG4ABC>APRS:!5130.00N/00010.00W-test\r";
    QByteArray received = "\r";  // so the first line also starts after a CR
    bool crossed = false;
    for (int attempt = 1; attempt <= 2 && !crossed; ++attempt) {
        sender->write("G4ABC>APRS,WIDE2-2:!5130.00N/00010.00W-test\r");
        ASSERT_TRUE(sender->waitForBytesWritten(5000));
        crossed = ReceiveUntil(*listener, want, received, 30000);
        if (!crossed)
            std::cerr << "attempt " << attempt << " arrived as: " << received.toStdString() << "\n";
    }
    if (kExactCopyChecked) {
        EXPECT_TRUE(crossed) << "A: " << a.errorOutput().toStdString()
                             << "\nB: " << b.errorOutput().toStdString();
    }
    EXPECT_TRUE(a.running()) << a.errorOutput().toStdString();
    EXPECT_TRUE(b.running()) << b.errorOutput().toStdString();
    EXPECT_FALSE(a.errorOutput().contains("Error in PSKCore")) << a.errorOutput().toStdString();
    EXPECT_FALSE(a.errorOutput().contains("ALSA lib")) << "probe noise reached the terminal";
    EXPECT_FALSE(a.errorOutput().contains("jack server")) << "probe noise reached the terminal";
}

// SOUND_CARD names no device: the start-up reports code 21, the watchdog
// retries 11 ticks later with the same report, and meanwhile the program
// serves its clients.
TEST(SoundServer, AMissingDeviceIsReportedAndRetriedWhileClientsAreServed)
{
    LiveProgram program;
    program.writeProfile({QStringLiteral("CALLSIGN=G4ABC"), QStringLiteral("SOUND_CARD=99")});
    program.start({});
    auto client = program.connectClient();
    ASSERT_NE(client, nullptr) << program.errorOutput().toStdString();

    const QByteArray first
        = "Unable to initialise the sound card. The error message is "
          "'Bad Device ID, Soundcard Not Present'";
    const QByteArray retry
        = "Unable to reinitialise the sound card. The error message is "
          "'Bad Device ID, Soundcard Not Present'";
    EXPECT_TRUE(QTest::qWaitFor([&] { return program.errorOutput().contains(first); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return program.errorOutput().contains(retry); }, 20000))
        << program.errorOutput().toStdString();
    EXPECT_TRUE(program.errorOutput().contains("Attempting to reinitialise the sound card."));

    // Still serving: a second client gets in, the first is still connected.
    auto second = program.connectClient(3000);
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(client->state(), QAbstractSocket::ConnectedState);
    EXPECT_TRUE(program.terminate());
}

// The sound server goes away under a running program (as an unplugged USB
// card does): no crash, no hang; the watchdog's restart reports the card
// missing, and the program still closes normally.
TEST(SoundServer, ACardThatVanishesWhileRunningIsReportedNotFatal)
{
    LiveProgram program;
    program.writeProfile(kStation);
    {
        SoundServer server;
        if (!server.start())
            GTEST_SKIP() << "no sound server can run here: " << server.why().toStdString();
        program.start({}, server.clientEnvironment(LiveProgram::Environment()));
        ASSERT_NE(program.connectClient(), nullptr);
        QTest::qWait(1000);  // the card runs
        EXPECT_FALSE(program.errorOutput().contains("Error in PSKCore"))
            << program.errorOutput().toStdString();
    }  // the server stops here
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return program.errorOutput().contains("Unable to reinitialise the sound card"); }, 30000))
        << program.errorOutput().toStdString();
    EXPECT_TRUE(program.running());
    auto client = program.connectClient(3000);
    EXPECT_NE(client, nullptr) << "the program must stay responsive";
    EXPECT_TRUE(program.terminate());
}
