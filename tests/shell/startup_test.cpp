// Start-up and close of the main window.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QPlainTextEdit>
#include <QTimer>
#include <string>

#include "shell/ContextIDs.h"
#include "support/FileSizeLimit.h"
#include "support/ProgramFixture.h"

namespace {

class StartupTest : public ProgramFixture {};

TEST_F(StartupTest, CaptionNamesVersionAndMode)
{
    frmPSK& w = MakeWindow();
    EXPECT_EQ(w.windowTitle().toStdString(), "Sonvale V1.08   [BPSK]");
}

TEST_F(StartupTest, NearestFontSizePicksTheClosestBitmapSize)
{
    frmPSK& w = MakeWindow(false);
    EXPECT_FLOAT_EQ(w.NearestFontSize(12.0f, QStringLiteral("quennel")), 12.0f);  // 96 dpi: 16 px = 12 pt
    EXPECT_FLOAT_EQ(w.NearestFontSize(8.0f, QStringLiteral("QUENNEL")), 7.5f);
    EXPECT_FLOAT_EQ(w.NearestFontSize(12.0f, QStringLiteral("Arial")), 12.0f);  // other faces unchanged
    window.reset();
    AppEnvironment env = Environment();
    env.twipsPerPixelX = env.twipsPerPixelY = 12.0;  // 120 dpi
    frmPSK big(env);
    EXPECT_FLOAT_EQ(big.NearestFontSize(12.0f, QStringLiteral("QUENNEL")), 13.2f);
}

TEST_F(StartupTest, ProfileIsNamedAfterTheProgramFile)
{
    AppEnvironment env = Environment();
    env.exeBaseName = QStringLiteral("radio");
    window = std::make_unique<frmPSK>(env);
    ASSERT_TRUE(window->Form_Load());
    EXPECT_EQ(window->strIniName(), dir.path() + QStringLiteral("/radio.INI"));
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/radio.INI")));
    EXPECT_FALSE(QFile::exists(IniPath()));
}

// An installed program (or one in a folder it cannot write) keeps its profile
// in the per-user folder, made on its first start, and finds its other files
// there first, then beside itself, then in the package's data folder.
TEST_F(StartupTest, AProfileFolderApartFromTheProgramIsMadeAndTheOtherFilesAreFoundInOrder)
{
    AppEnvironment env = Environment();
    const QString user = dir.path() + QStringLiteral("/home/.config/sonvale");
    const QString data = dir.path() + QStringLiteral("/share/sonvale");
    ASSERT_TRUE(QDir().mkpath(data));
    QFile(data + QStringLiteral("/sonvale.HLP")).open(QIODevice::WriteOnly);
    env.profileFolder = user;
    env.fileFolders = {user, env.programFolder, data};
    window = std::make_unique<frmPSK>(env);
    ASSERT_TRUE(window->Form_Load());
    EXPECT_EQ(window->strIniName(), user + QStringLiteral("/sonvale.INI"));
    EXPECT_TRUE(QFile::exists(user + QStringLiteral("/sonvale.INI")));
    EXPECT_FALSE(QFile::exists(IniPath()));
    EXPECT_EQ(HelpFilePath(), data + QStringLiteral("/sonvale.HLP"));
    EXPECT_EQ(window->ProgramFilePath(QStringLiteral("MACRO1.TXT")),
              env.programFolder + QStringLiteral("/MACRO1.TXT"))
        << "a file found nowhere is looked for beside the program";
}

TEST_F(StartupTest, SecondInstanceIsRefusedWithoutTouchingTheProfile)
{
    MakeWindow();
    const QString before = ReadProfile();
    ASSERT_FALSE(before.isEmpty());
    modem->clear();

    testing::internal::CaptureStderr();
    frmPSK second(Environment());
    EXPECT_FALSE(second.Form_Load());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Sonvale V1.08 is already running. "), std::string::npos) << said;

    second.close();  // a refused window closes without its close sequence
    EXPECT_EQ(ReadProfile(), before);
    EXPECT_TRUE(modem->calls.empty());  // and never touched the modem
}

TEST_F(StartupTest, FailedFirstSoundCardStartStillCompletesStartUp)
{
    modem->startResult = 21;
    frmPSK& w = MakeWindow();
    EXPECT_TRUE(w.Timer1->isActive());
    // The frequency bars were set from the profile, which tuned the modem.
    EXPECT_EQ(modem->matching("fnSetRXFrequency").back(), "fnSetRXFrequency(1200, 50, 0)");
    EXPECT_EQ(modem->matching("fnSetTXFrequency").back(), "fnSetTXFrequency(1200)");
}

TEST_F(StartupTest, CloseStopsEverythingInOrderOnce)
{
    frmPSK& w = MakeWindow();
    modem->clear();
    w.close();
    w.close();  // a second request finds the sequence done
    EXPECT_EQ(modem->calls, std::vector<std::string>{"fnStopSoundCard()"});
    EXPECT_FALSE(w.Timer1->isActive());
}

// Menu and close box take the same path, so they leave the same profile.
TEST_F(StartupTest, ClosingByMenuAndByCloseBoxGiveIdenticalProfiles)
{
    MakeWindow();
    window->mnuFileExit->trigger();
    const QString byMenu = ReadProfile();
    window.reset();
    QFile::remove(IniPath());

    MakeWindow();
    window->close();
    const QString byCloseBox = ReadProfile();
    window.reset();

    EXPECT_TRUE(byMenu.contains(QStringLiteral("WINDOW_LEFT=")));
    EXPECT_EQ(byMenu, byCloseBox);
}

int LinesWith(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Start-up writes every missing key back. On a full disk each of those writes
// fails: the profile stays as it was and the failure is said once, not once
// per key.
TEST_F(StartupTest, StartingOnAFullDiskLeavesTheProfileAsItWasAndSaysSoOnce)
{
    // A padding comment, so the limit stays above what standard error takes.
    WriteProfile(QStringLiteral("[SETUP]\nPREAMBLE=CQ TEST\n; ") + QString(900, QLatin1Char('-')) + "\n");
    const QString before = ReadProfile();

    testing::internal::CaptureStderr();
    {
        FileSizeLimit full(static_cast<rlim_t>(before.size()) + 8);
        ASSERT_TRUE(full.ok());
        frmPSK& w = MakeWindow();
        EXPECT_EQ(w.strPreamble(), QStringLiteral("CQ TEST"));
        EXPECT_EQ(w.lngCwIdMins(), 29);  // the defaults in force for the run
        CloseWindow();
    }
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(ReadProfile(), before);
    EXPECT_EQ(LinesWith(err, "sonvale: cannot write the profile " + IniPath().toStdString()
                                 + ": File too large; the file keeps what it held before, and settings "
                                   "changed now are not saved\n"),
              1)
        << err;
    EXPECT_EQ(LinesWith(err, "cannot write"), 1) << err;
}

// A profile that cannot be read runs the program on its defaults: said once
// at start, with the file and why, and the file is left alone.
TEST_F(StartupTest, ProfileThatIsAFolderIsNamedOnceAndLeftAlone)
{
    ASSERT_TRUE(QDir().mkpath(IniPath()));

    testing::internal::CaptureStderr();
    frmPSK& w = MakeWindow();
    EXPECT_EQ(w.strPreamble(), QStringLiteral("APRS TEST"));
    CloseWindow();
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(LinesWith(err, "sonvale: cannot read the profile " + IniPath().toStdString()
                                 + ": it is a folder; running on the default settings, and the file is "
                                   "not written\n"),
              1)
        << err;
    EXPECT_EQ(LinesWith(err, "profile"), 1) << err;
    EXPECT_TRUE(QDir(IniPath()).isEmpty());
}

}  // namespace
