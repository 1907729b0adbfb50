// The sonvale-modem command-line tool as a user runs it.
#include <gtest/gtest.h>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Runs the built command-line tool as a child process and judges it only by its exit status and
// its two output streams. Each call goes through one helper that blocks until the tool ends; the
// tests share no state and keep their files in temporary folders of their own.
struct ToolRun {
    int exitCode;
    QString out;
    QString err;
};

// A run longer than 120 seconds fails the calling test but does not stop it: the result is still
// built from what was read so far.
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
        // The inner scope closes the file, so the text is on disk before the tool opens it.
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
        // A substring check, so stray characters decoded before or after the text do not fail the
        // mode.
        EXPECT_TRUE(dec.out.contains(QStringLiteral("G4ABC>APRS:!5130.00N/00010.00W-test")))
            << mode << ": " << dec.out.toStdString();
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
    struct Case {
        QStringList args;
    } cases[] = {
        {{"decode", dir.filePath(QStringLiteral("missing.wav"))}},
        {{"decode", notAudio}},
        {{"decode", "--mode", "fsk", notAudio}},
        {{"decode", "--squelch", "300", notAudio}},
        {{"frobnicate"}},
    };
    for (const Case& c : cases) {
        const ToolRun r = Tool(c.args);
        EXPECT_NE(r.exitCode, 0) << c.args.join(' ').toStdString();
        EXPECT_FALSE(r.err.trimmed().isEmpty()) << c.args.join(' ').toStdString();
        // Messages belong on the error stream alone, so output piped elsewhere holds nothing after
        // a failure.
        EXPECT_TRUE(r.out.isEmpty()) << c.args.join(' ').toStdString();
    }
    EXPECT_EQ(Tool({"--help"}).exitCode, 0);
}

}  // namespace
