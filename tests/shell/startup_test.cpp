// Start-up and close of the main window.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QPlainTextEdit>
#include <QTimer>

#include "shell/ContextIDs.h"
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

}  // namespace
