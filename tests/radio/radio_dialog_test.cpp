// The Radio dialog's own rules, offscreen: its "Test PTT" keys a real
// rigctld for one second and says what came of it; and the [PTT] section a
// new profile gets, and what a bad value in it becomes.
#include <gtest/gtest.h>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "radio/RadioDialog.h"
#include "radio/RadioProfile.h"
#include "shell/INI.h"
#include "support/Rigctld.h"

namespace {

// Gives the dialog the real switch factory, with the dialog's own report function passed into the
// context, so that the reason for a failure can reach its result label.
RadioDialog::MakeTestSwitch RealSwitch()
{
    return [](const PttSettings& settings, PttReport report) {
        PttContext context;
        context.report = std::move(report);
        return MakePttSwitch(settings, context);
    };
}

}  // namespace

TEST(RadioDialogTest, TestPttKeysForOneSecondThenReleasesAndSaysAFailure)
{
    if (!RigctldInstalled())
        GTEST_SKIP() << "rigctld is not installed";
    Rigctld daemon;
    PttSettings ptt;
    ptt.method = PttMethod::Rigctld;
    ptt.rigctld = daemon.where().toStdString();
    RadioDialog dialog({QStringLiteral("pulse"), QStringLiteral("default")}, 1, QString(), ptt, RealSwitch(),
                       [] { return false; });
    dialog.cmdTestPtt->click();
    // The rig stays keyed for only a second, so polling starts straight after the click. qWaitFor
    // also keeps the event loop running, which a plain sleep would block.
    EXPECT_TRUE(QTest::qWaitFor([&] { return daemon.readPtt() == QStringLiteral("1"); }, 3000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return dialog.labTestResult->text().startsWith(QStringLiteral("Keyed for one second")); },
        5000))
        << dialog.labTestResult->text().toStdString();
    // Read once, without waiting: by the time the label announces the result, the release must
    // already have reached the rig.
    EXPECT_EQ(daemon.readPtt(), QStringLiteral("0"));
    EXPECT_FALSE(dialog.cardChanged());

    daemon.kill();
    // The same dialog is used a second time. The expected text starts differently, so the label
    // left by the first run cannot satisfy the wait.
    dialog.cmdTestPtt->click();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return dialog.labTestResult->text().startsWith(QStringLiteral("Keying failed")); }, 5000));
    EXPECT_TRUE(dialog.labTestResult->text().contains(QStringLiteral("Connection refused")))
        << dialog.labTestResult->text().toStdString();
}

TEST(RadioDialogTest, ANewProfileGetsEveryPttKeyAndABadValueIsSaid)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("sonvale.INI"));
    QStringList problems;
    // The file does not exist yet. Reading it returns the defaults without a problem and also
    // writes them out, which the loop below checks.
    EXPECT_EQ(ReadPttSettings(ini, problems), PttSettings{});
    EXPECT_TRUE(problems.isEmpty());
    const char* const keys[][2]
        = {{"METHOD", "SERIAL"}, {"RIGCTLD", "127.0.0.1:4532"}, {"HAMLIB_MODEL", "0"}, {"HAMLIB_DEVICE", ""},
           {"HAMLIB_BAUD", "0"}, {"CM108_DEVICE", "auto"},      {"CM108_GPIO", "3"}};
    for (const auto& [key, value] : keys)
        EXPECT_EQ(IniReadRaw(ini, QStringLiteral("PTT"), QString::fromLatin1(key), QStringLiteral("<none>")),
                  QString::fromLatin1(value))
            << key;

    // One bad and one good value together: METHOD falls back to SERIAL while the pin 2 is still
    // taken. `problems` was empty after the first read, so the single entry belongs to this one.
    IniWriteString(ini, QStringLiteral("PTT"), QStringLiteral("METHOD"), QStringLiteral("VOX"));
    IniWriteString(ini, QStringLiteral("PTT"), QStringLiteral("CM108_GPIO"), QStringLiteral("2"));
    const PttSettings read = ReadPttSettings(ini, problems);
    EXPECT_EQ(read.method, PttMethod::Serial);
    EXPECT_EQ(read.cm108Gpio, 2);
    ASSERT_EQ(problems.size(), 1);
    EXPECT_EQ(problems[0].toStdString(),
              "[PTT] METHOD = \"VOX\" is not SERIAL, RIGCTLD, HAMLIB, CM108 or NONE; using SERIAL");
}
