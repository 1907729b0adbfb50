// Where the profile lives and where the program's other files are found.
#include <gtest/gtest.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "shell/ProgramFolders.h"

namespace {

// Builds a small tree with a folder each for a private copy of the program, the installed
// programs, the installed data and the user's profile. The tests hand these paths to
// ChooseProgramFolders and check which folder gets the profile and in what order the others are
// searched, or hand a list of folders to FindProgramFile. The choice depends on what is on disk,
// namely permissions, links and existing profiles, so each test arranges those before it asks.
class ProgramFoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        for (const char* name : {"program", "installed-bin", "installed-data", "user"})
            ASSERT_TRUE(QDir(root.path()).mkpath(QString::fromLatin1(name)));
        program = root.filePath(QStringLiteral("program"));
        // Filled by position: the programs folder first, then the data folder.
        install = {root.filePath(QStringLiteral("installed-bin")),
                   root.filePath(QStringLiteral("installed-data"))};
        user = root.filePath(QStringLiteral("user"));
    }
    // Makes an empty file, which is enough because only its presence matters here. The folder must
    // be writable at that moment.
    static void Touch(const QString& path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    }

    QTemporaryDir root;
    QString program;
    InstallFolders install;
    QString user;
};

}  // namespace

TEST_F(ProgramFoldersTest, ACopyInAWritableFolderKeepsItsProfileBesideItself)
{
    const ProgramFolders folders = ChooseProgramFolders(program, QStringLiteral("sonvale"), install, user);
    EXPECT_EQ(folders.profile, program);
    // The program's folder also holds the profile, yet it is listed only once.
    EXPECT_EQ(folders.files, (QStringList{program, install.data}));
}

TEST_F(ProgramFoldersTest, AnInstalledProgramKeepsItsProfileInThePerUserFolderEvenWithAProfileBesideIt)
{
    // Also when its folder is writable (as root) or holds a profile: one
    // rule for everyone who runs the installed program.
    Touch(install.programs + QStringLiteral("/sonvale.INI"));
    const ProgramFolders folders
        = ChooseProgramFolders(install.programs, QStringLiteral("sonvale"), install, user);
    EXPECT_EQ(folders.profile, user);
    // The user's folder comes first, so a file placed there wins over the installed one of the
    // same name.
    EXPECT_EQ(folders.files, (QStringList{user, install.programs, install.data}));

    // The same folder reached through a link is still the installed one.
    const QString link = root.filePath(QStringLiteral("bin-link"));
    // The link has another path than the installed folder, so comparing the two as plain text
    // would take this for a private copy.
    ASSERT_TRUE(QFile::link(install.programs, link));
    EXPECT_EQ(ChooseProgramFolders(link, QStringLiteral("sonvale"), install, user).profile, user);
}

TEST_F(ProgramFoldersTest, ACopyInAFolderItCannotWriteUsesThePerUserFolderUnlessItsProfileIsThere)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write any folder";
    // Read and execute without write: files inside can still be found, but none can be created.
    ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner));
    EXPECT_EQ(ChooseProgramFolders(program, QStringLiteral("sonvale"), install, user).profile, user);

    // The write bit comes back just long enough to create the profile.
    ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    Touch(program + QStringLiteral("/radio.INI"));  // renamed program, renamed profile
    ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner));
    // The profile is looked for under the program's own name: radio.INI keeps "radio" in this
    // folder, while "sonvale" finds no profile there and goes to the user's folder.
    EXPECT_EQ(ChooseProgramFolders(program, QStringLiteral("radio"), install, user).profile, program);
    EXPECT_EQ(ChooseProgramFolders(program, QStringLiteral("sonvale"), install, user).profile, user);
    // Without the write bit the temporary folder could not be emptied when the test ends.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(ProgramFoldersTest, AFileIsTakenFromTheFirstFolderThatHasIt)
{
    // The order is the rule under test. The help file is only in the last folder, MACRO1.TXT in
    // the last two and the font in the first two, so each search has to stop at a different place.
    const QStringList folders = {user, program, install.data};
    Touch(install.data + QStringLiteral("/sonvale.HLP"));
    Touch(program + QStringLiteral("/MACRO1.TXT"));
    Touch(install.data + QStringLiteral("/MACRO1.TXT"));
    Touch(user + QStringLiteral("/quennel.fon"));
    Touch(program + QStringLiteral("/quennel.fon"));
    EXPECT_EQ(FindProgramFile(folders, QStringLiteral("sonvale.HLP")),
              install.data + QStringLiteral("/sonvale.HLP"));
    EXPECT_EQ(FindProgramFile(folders, QStringLiteral("MACRO1.TXT")),
              program + QStringLiteral("/MACRO1.TXT"));
    EXPECT_EQ(FindProgramFile(folders, QStringLiteral("quennel.fon")), user + QStringLiteral("/quennel.fon"));
    EXPECT_EQ(FindProgramFile(folders, QStringLiteral("MACRO2.TXT")), QString());
}

TEST(UserProfileFolder, FollowsXdgConfigHomeElseTheHomeFolder)
{
    // The environment belongs to the whole process, so both variables are put back at the end. The
    // checks between are EXPECT, not ASSERT, so that a failure does not skip that.
    const QByteArray savedXdg = qgetenv("XDG_CONFIG_HOME");
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", "/home/g4abc");
    qputenv("XDG_CONFIG_HOME", "/srv/config");
    EXPECT_EQ(UserProfileFolder(), QStringLiteral("/srv/config/sonvale"));
    // A variable that is set but empty counts as not set.
    qputenv("XDG_CONFIG_HOME", "");
    EXPECT_EQ(UserProfileFolder(), QStringLiteral("/home/g4abc/.config/sonvale"));
    qputenv("XDG_CONFIG_HOME", "relative/config");  // not absolute: to be ignored
    EXPECT_EQ(UserProfileFolder(), QStringLiteral("/home/g4abc/.config/sonvale"));
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(UserProfileFolder(), QStringLiteral("/home/g4abc/.config/sonvale"));
    // A null result means the variable did not exist, which differs from an empty one, so it is
    // removed again instead of being set to nothing.
    if (savedXdg.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", savedXdg);
    qputenv("HOME", savedHome);
}
