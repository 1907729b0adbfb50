// The sonvale-modem command-line tool as a user runs it.
#include <gtest/gtest.h>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Runs the built command-line tool as a child process and judges it only by its exit status,
// standard output and standard error, which Tool gathers into a ToolRun. Two tests write text into
// a temporary folder, have the tool encode it into a WAV there, then decode that WAV and compare
// the printed text. Encoding has to succeed first, so its exit status is asserted before decoding
// starts. The last test feeds the tool unusable arguments and files and expects a failing status
// with a message.
struct ToolRun {
    int exitCode;
    QString out;
    QString err;
};

// Blocks until the process ends, for at most 120 seconds. A tool that cannot start or runs over
// time fails the EXPECT; an ASSERT cannot be used here because the function returns a value.
ToolRun Tool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(SONVALE_BINARY_DIR "/sonvale-modem"), args);
    EXPECT_TRUE(p.waitForFinished(120000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

TEST(ModemTool, EncodeThenDecodeGivesTheTextBackInEveryMode)
{
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("text.txt"));
    {
        // The inner block destroys f, which flushes and closes the file before the tool opens it
        // by name.
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("G4ABC>APRS:!5130.00N/00010.00W-test");
    }
    for (const char* mode : {"bpsk", "qpsk-usb", "qpsk-lsb"}) {
        const QString wav = dir.filePath(QStringLiteral("%1.wav").arg(QLatin1String(mode)));
        const ToolRun enc
            = Tool({"encode", "--mode", mode, "--freq", "1500", "--snr", "10", "--seed", "3", text, wav});
        ASSERT_EQ(enc.exitCode, 0) << enc.err.toStdString();
        const ToolRun dec = Tool({"decode", "--mode", mode, "--freq", "1500", wav});
        ASSERT_EQ(dec.exitCode, 0) << dec.err.toStdString();
        // Containment is enough here: other characters decoded around the text do not fail the
        // test.
        EXPECT_TRUE(dec.out.contains(QStringLiteral("G4ABC>APRS:!5130.00N/00010.00W-test")))
            << mode << ": " << dec.out.toStdString();
    }
}

// Three stations on one recording, two of them 60 Hz apart and one 6 dB
// down: the skimmer prints each one's line once, at its frequency.
TEST(ModemTool, SkimsEveryStationOfOneRecording)
{
    QTemporaryDir dir;
    const QString list = dir.filePath(QStringLiteral("stations.txt"));
    {
        QFile f(list);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            "# HZ START_S LEVEL_DB TEXT\n"
            "900 0.5 0 G4ABC>APRS:!5130.00N/00010.00W-first\n"
            "1500 1.5 -6 N0CALL-9>APRS:>second station\n"
            "1560 0.0 0 VE3XYZ>APRS::G4ABC    :third{7\n");
    }
    const QString wav = dir.filePath(QStringLiteral("band.wav"));
    const ToolRun enc = Tool({"encode", "--stations", list, "--snr", "-3", wav});
    ASSERT_EQ(enc.exitCode, 0) << enc.err.toStdString();
    const ToolRun dec = Tool({"decode", "--band", "--packets", wav});
    ASSERT_EQ(dec.exitCode, 0) << dec.err.toStdString();
    // The empty piece after the last newline is dropped, so the size counts printed lines and a
    // station printed twice makes it 4.
    const QStringList lines = dec.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), 3) << dec.out.toStdString();
    const struct {
        int hz;
        const char* text;
    } want[] = {{900, "G4ABC>APRS:!5130.00N/00010.00W-first"},
                {1500, "N0CALL-9>APRS:>second station"},
                {1560, "VE3XYZ>APRS::G4ABC    :third{7"}};
    for (const auto& w : want) {
        const QStringList got = lines.filter(QLatin1String(w.text));
        ASSERT_EQ(got.size(), 1) << w.text << " in:\n" << dec.out.toStdString();
        // The first field is the frequency, and padding before it is skipped. For 1500 the range
        // is 1497 to 1503, so the neighbour at 1560 cannot pass for it; a field that is no whole
        // number becomes 0 and fails.
        EXPECT_NEAR(got[0].section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty).toInt(), w.hz, 3)
            << got[0].toStdString();
        EXPECT_TRUE(got[0].endsWith(QLatin1String(w.text))) << got[0].toStdString();
    }
}

TEST(ModemTool, BadInputIsReportedWithAFailingExitStatus)
{
    QTemporaryDir dir;
    const QString notAudio = dir.filePath(QStringLiteral("notes.wav"));
    {
        QFile f(notAudio);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is not a sound file");
    }
    // The missing files are named inside the fresh temporary folder, so they cannot exist.
    struct Case {
        QStringList args;
    } cases[] = {
        {{"decode", dir.filePath(QStringLiteral("missing.wav"))}},
        {{"decode", notAudio}},
        {{"decode", "--mode", "fsk", notAudio}},
        {{"decode", "--squelch", "300", notAudio}},
        {{"frobnicate"}},
        {{"encode", "--stations", dir.filePath(QStringLiteral("missing.txt")),
          dir.filePath(QStringLiteral("o.wav"))}},
        {{"encode", "--stations", notAudio, dir.filePath(QStringLiteral("o.wav"))}},
        {{"decode", "--band", "--low", "2000", "--high", "1000", notAudio}},
        {{"decode", "--low", "300", notAudio}},
        {{"bench", "--full"}},
    };
    for (const Case& c : cases) {
        const ToolRun r = Tool(c.args);
        EXPECT_NE(r.exitCode, 0) << c.args.join(' ').toStdString();
        EXPECT_FALSE(r.err.trimmed().isEmpty()) << c.args.join(' ').toStdString();
        // The complaint belongs on standard error alone, leaving nothing on standard output to be
        // taken for decoded text.
        EXPECT_TRUE(r.out.isEmpty()) << c.args.join(' ').toStdString();
    }
    // Shows that the tool can also exit with 0, so the failures above are not just a tool that
    // never succeeds.
    EXPECT_EQ(Tool({"--help"}).exitCode, 0);
}

}  // namespace
