// The profile reader and writer and the INI module's conventions.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>

#include "shell/INI.h"
#include "support/FileSizeLimit.h"

namespace {

// Each test gets a temporary folder of its own, in which test.INI does not exist until Write or
// the INI module creates it. A test typically sets up the file as raw bytes, calls the module
// through Path(), and compares either the returned value or the whole file through Bytes(), so
// line ends, spelling and order of lines count as well. The tests that take away permissions must
// do so after the file is written, and the one that locks the folder unlocks it again at the end.
class IniTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString Path() const { return dir.path() + QStringLiteral("/test.INI"); }
    // Replaces the whole file; it is closed on return, so the module sees all the bytes. A failed
    // assertion here leaves only this helper, and the test itself goes on.
    void Write(const QByteArray& bytes) const
    {
        QFile f(Path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QByteArray Bytes() const
    {
        // A file that cannot be opened gives the same empty result as an empty file.
        QFile f(Path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
};

const QString kSetup = QStringLiteral("SETUP");

TEST_F(IniTest, ReaderFollowsTheProfileConventions)
{
    const QByteArray longValue(600, 'x');
    // "Plain" stands in both sections with different values, so a search that ran past the end of
    // its section or ignored the section name would return the wrong one.
    Write("; written by hand\r\n"
          "[setup]\r\n"
          "Plain=value\r\n"
          "Empty=\r\n"
          "TwoQuotes=\"\"\r\n"
          "Padded=   padded value \t \r\n"
          "DoubleQuoted=\" in quotes \"\r\n"
          "SingleQuoted=' single '\r\n"
          "Unmatched=\"left only\r\n"
          "mIxEd=case\r\n"
          "Long=" + longValue + "\r\n"
          "[Other]\r\n"
          "Plain=other\r\n");
    struct Case {
        const char* section;
        const char* key;
        QString expected;
    };
    // Section and key match in any case. Blanks around a value are trimmed first, then one
    // matching pair of quotes is removed, which is how " in quotes " keeps its blanks; a lone
    // quote stays part of the value. Of the 600 characters in "Long" only the first 499 come back.
    const Case cases[] = {
        {"SETUP", "PLAIN", "value"},
        {"Setup", "plain", "value"},
        {"SETUP", "MIXED", "case"},
        {"OTHER", "PLAIN", "other"},
        {"SETUP", "EMPTY", ""},
        {"SETUP", "TWOQUOTES", ""},
        {"SETUP", "PADDED", "padded value"},
        {"SETUP", "DOUBLEQUOTED", " in quotes "},
        {"SETUP", "SINGLEQUOTED", " single "},
        {"SETUP", "UNMATCHED", "\"left only"},
        {"SETUP", "LONG", QString(499, QLatin1Char('x'))},
        {"SETUP", "MISSING", "default"},
        {"NOSECTION", "PLAIN", "default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(IniReadRaw(Path(), c.section, c.key, QStringLiteral("default")), c.expected);
    }
    EXPECT_EQ(IniReadRaw(dir.path() + QStringLiteral("/none.INI"), kSetup, QStringLiteral("PLAIN"),
                         QStringLiteral("default")),
              QStringLiteral("default"));
}

TEST_F(IniTest, ReadStringWritesMissingKeysWithTheirDefault)
{
    struct Case {
        const char* name;
        QByteArray stored;  // the SETUP line of the file before, empty for none
        QString defaultValue;
        QString returned;
        QByteArray written;  // the SETUP line afterwards
    };
    // Because reading trims blanks and strips quotes, a default such as " CQ " must be written
    // inside quotes to come back unchanged. A key that is present but empty is not missing: its
    // default "x" is neither returned nor written.
    const Case cases[] = {
        {"plain default", "", "APRS TEST", "APRS TEST", "K=APRS TEST"},
        {"empty default", "", "", "", "K=\"\""},
        {"blanks at both ends", "", " CQ ", " CQ ", "K=\" CQ \""},
        {"blank at the end only", "", "CQ ", "CQ ", "K=\"CQ \""},
        {"sentinel counts as missing", "k=$!*%", "29", "29", "k=29"},
        {"empty value is kept", "K=", "x", "", "K="},
        {"two quotes are kept", "K=\"\"", "x", "", "K=\"\""},
        {"stored value wins", "K=12", "x", "12", "K=12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.stored.isEmpty() ? QByteArray("[SETUP]\r\n") : "[SETUP]\r\n" + c.stored + "\r\n");
        EXPECT_EQ(IniReadString(Path(), kSetup, QStringLiteral("K"), c.defaultValue), c.returned);
        // Comparing the whole file also shows that the key was not added twice: in the sentinel
        // row the line "k=" is replaced where it stands and keeps its small letter, though the
        // caller asks for "K".
        EXPECT_EQ(Bytes(), "[SETUP]\r\n" + c.written + "\r\n");
        // What was written reads back as the caller's default.
        EXPECT_EQ(IniReadRaw(Path(), kSetup, QStringLiteral("K"), QStringLiteral("?")), c.returned);
    }
}

TEST_F(IniTest, FlagsReadTrueOnlyForTheFourWords)
{
    for (const char* text : {"TRUE", "true", "yes", "On", "1"})
        EXPECT_TRUE(IniIsTrue(QString::fromLatin1(text))) << text;
    // The whole text must match: a trailing blank, a leading zero or a first letter alone is not
    // enough.
    for (const char* text : {"FALSE", "Y", "-1", "T", "enabled", "", "TRUE ", "01"})
        EXPECT_FALSE(IniIsTrue(QString::fromLatin1(text))) << text;
    // Neither the file nor the section exists yet, so the first write has to create both.
    IniWriteBool(Path(), kSetup, QStringLiteral("A"), true);
    IniWriteBool(Path(), kSetup, QStringLiteral("B"), false);
    EXPECT_EQ(Bytes(), "[SETUP]\r\nA=TRUE\r\nB=FALSE\r\n");
}

TEST_F(IniTest, WriterEditsInPlaceAndKeepsForeignLines)
{
    Write(
        "; a comment\r\n"
        "[Setup]\r\n"
        "a=1\r\n"
        "a note without equals\r\n"
        "b=2\r\n"
        "\r\n"
        "[SERVER]\r\n"
        "PORT=3131\n");  // a last line with a bare LF, as an editor may leave it
    // Finds the line "b=2" although the caller says "B", and changes only the value, giving
    // "b=20".
    EXPECT_EQ(IniWriteString(Path(), kSetup, QStringLiteral("B"), QStringLiteral("20")), 1);
    // A new key goes after the last line of its section but before the blank line that separates
    // it from the next one.
    EXPECT_EQ(IniWriteString(Path(), kSetup, QStringLiteral("C"), 3.5), 1);
    EXPECT_TRUE(IniDeleteKey(Path(), kSetup, QStringLiteral("A")));
    // Deleting a key that is not there counts as success.
    EXPECT_TRUE(IniDeleteKey(Path(), kSetup, QStringLiteral("NEVER_THERE")));
    // A new section is added at the end after a blank line, and a null string is written as two
    // quotes. The bare LF after PORT=3131 becomes CR LF in the same rewrite.
    EXPECT_EQ(IniWriteString(Path(), QStringLiteral("NEW"), QStringLiteral("X"), QString()), 1);
    EXPECT_EQ(Bytes(),
              "; a comment\r\n"
              "[Setup]\r\n"
              "a note without equals\r\n"
              "b=20\r\n"
              "C=3.5\r\n"
              "\r\n"
              "[SERVER]\r\n"
              "PORT=3131\r\n"
              "\r\n"
              "[NEW]\r\n"
              "X=\"\"\r\n");
}

TEST_F(IniTest, TextIsLatin1)
{
    const QString text = QStringLiteral("Gr\u00fc\u00dfe");
    IniWriteString(Path(), kSetup, QStringLiteral("K"), text);
    // One byte for each accented letter, where UTF-8 would take two. The literal is split because
    // the "e" would otherwise be read as another hex digit of \xdf.
    EXPECT_EQ(Bytes(),
              "[SETUP]\r\nK=Gr\xfc\xdf"
              "e\r\n");
    EXPECT_EQ(IniReadRaw(Path(), kSetup, QStringLiteral("K"), QString()), text);
}

// Takes away the process's right to write into folders it does not own:
// as root, folder permissions alone would not stop the write.
class UnprivilegedScope {
public:
    explicit UnprivilegedScope(bool drop = true) : m_wasRoot(drop && ::geteuid() == 0)
    {
        m_ok = !m_wasRoot || ::seteuid(65534) == 0;
    }
    ~UnprivilegedScope()
    {
        if (m_wasRoot && m_ok) [[maybe_unused]]
            int rc = ::seteuid(0);
    }
    bool ok() const { return m_ok; }

private:
    // Must stay declared before m_ok: members are initialised in this order, and m_ok is worked
    // out from this one.
    bool m_wasRoot;
    bool m_ok;
};

TEST_F(IniTest, FailedWriteLeavesTheOldFileIntact)
{
    const QByteArray before = "[SETUP]\r\nK=old\r\n";
    Write(before);
    const QFileDevice::Permissions readable
        = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

    // A read-only profile.
    QFile::setPermissions(Path(), readable);
    // The folder is still writable here, so replacing the file through a temporary one could
    // succeed despite its read-only mode. The write must be refused all the same.
    EXPECT_EQ(IniWriteString(Path(), kSetup, QStringLiteral("K"), QStringLiteral("new")), 0);
    // A default that cannot be stored is still returned to the caller.
    EXPECT_EQ(IniReadString(Path(), kSetup, QStringLiteral("OTHER"), QStringLiteral("d")),
              QStringLiteral("d"));
    EXPECT_EQ(Bytes(), before);
}

// The folder refuses the temporary file the atomic replace needs; the
// profile itself may be written, so it is, in place.
TEST_F(IniTest, WritableProfileInReadOnlyFolderIsWrittenInPlace)
{
    Write("[SETUP]\r\nK=old\r\nGONE=1\r\n");
    const QFileDevice::Permissions readable
        = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    // The execute bits let the unprivileged user reach the profile in this folder; without a write
    // bit no new file can be created beside it.
    const QFileDevice::Permissions readOnlyFolder
        = readable | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    QFile::setPermissions(Path(), readable | QFileDevice::WriteOwner);
    // The profile belongs to the user the test writes as; the folder does not.
    if (::geteuid() == 0) {
        // Ownership and folder mode are set while still root, before the switch below. The group
        // argument of -1 leaves the group as it is.
        ASSERT_EQ(::chown(Path().toLocal8Bit().constData(), 65534, static_cast<gid_t>(-1)), 0);
    }
    ASSERT_TRUE(QFile::setPermissions(dir.path(), readOnlyFolder));
    {
        UnprivilegedScope unprivileged;
        ASSERT_TRUE(unprivileged.ok());
        EXPECT_NE(IniWriteString(Path(), kSetup, QStringLiteral("K"), QStringLiteral("new")), 0);
        EXPECT_TRUE(IniDeleteKey(Path(), kSetup, QStringLiteral("GONE")));
        EXPECT_EQ(IniReadString(Path(), kSetup, QStringLiteral("ADDED"), QStringLiteral("d")),
                  QStringLiteral("d"));
    }
    // Runs after the scope has ended and root is back, since the other user does not own the
    // folder. The write bit is also needed to remove the temporary folder afterwards.
    QFile::setPermissions(dir.path(), readOnlyFolder | QFileDevice::WriteOwner);
    EXPECT_EQ(Bytes(), "[SETUP]\r\nK=new\r\nADDED=d\r\n");
    // The profile is the only file left, so the failed attempt at an atomic replace leaves no
    // temporary file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("test.INI")});
}

// rwxr-xr-x: a folder that a user other than its owner may look into.
const QFileDevice::Permissions kOpenFolder
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
      | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

int LinesWith(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A full disk while the profile grows: whichever way the file is replaced,
// a write that does not fit leaves the old profile whole, and the failure is
// said once, and again only after a write has succeeded in between.
TEST_F(IniTest, FullDiskLeavesTheOldProfileWholeAndSaysSoOnce)
{
    // Bigger than all the expected messages: the limit holds the file that
    // captures standard error to the same size.
    const rlim_t limit = 1000;
    const QByteArray before = "[SETUP]\r\nK=" + QByteArray(900, 'o') + "\r\n";
    const QString grown(1100, QLatin1Char('n'));
    const QFileDevice::Permissions readOnlyFolder = QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                                    | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                                                    | QFileDevice::ReadOther | QFileDevice::ExeOther;
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "rewritten in place" : "temporary file renamed over it");
        const QString folder
            = dir.path() + (inPlace ? QStringLiteral("/in-place") : QStringLiteral("/replaced"));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::setPermissions(dir.path(), kOpenFolder));  // reachable for another user
        const QString path = folder + QStringLiteral("/test.INI");
        WriteFile(path, before);
        if (inPlace) {
            // A profile of its own in a folder that is not: as in a
            // system-wide install with one file opened up.
            if (::geteuid() == 0) {
                ASSERT_EQ(::chown(path.toLocal8Bit().constData(), 65534, static_cast<gid_t>(-1)), 0);
            }
            ASSERT_TRUE(QFile::setPermissions(folder, readOnlyFolder));
        }
        auto writeOnFullDisk = [&](const QString& key) {
            UnprivilegedScope unprivileged(inPlace);
            FileSizeLimit full(limit);
            EXPECT_TRUE(unprivileged.ok() && full.ok());
            return IniWriteString(path, kSetup, key, grown);
        };

        testing::internal::CaptureStderr();
        EXPECT_EQ(writeOnFullDisk(QStringLiteral("K")), 0);
        EXPECT_EQ(FileBytes(path), before);
        EXPECT_EQ(writeOnFullDisk(QStringLiteral("NEW")), 0);
        EXPECT_EQ(FileBytes(path), before);
        {
            UnprivilegedScope unprivileged(inPlace);
            EXPECT_EQ(IniWriteString(path, kSetup, QStringLiteral("K"), QStringLiteral("short")), 1);
        }
        EXPECT_EQ(writeOnFullDisk(QStringLiteral("K")), 0);
        const std::string err = testing::internal::GetCapturedStderr();

        EXPECT_EQ(FileBytes(path), "[SETUP]\r\nK=short\r\n");
        const std::string said = "sonvale: cannot write the profile " + path.toStdString()
                                 + ": File too large; the file keeps what it held before, and settings "
                                   "changed now are not saved\n";
        EXPECT_EQ(LinesWith(err, said), 2) << err;
        EXPECT_EQ(LinesWith(err, "sonvale:"), 2) << err;
        QFile::setPermissions(folder, readOnlyFolder | QFileDevice::WriteOwner);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("test.INI")});
    }
}

// The profile replaced through a temporary file is still the user's file:
// private stays private, and a link to it stays a link.
TEST_F(IniTest, ReplacedProfileKeepsItsPermissionsAndItsLink)
{
    const QString real = dir.path() + QStringLiteral("/real.INI");
    WriteFile(real, "[SETUP]\r\nK=old\r\n");
    ASSERT_TRUE(QFile::setPermissions(real, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    ASSERT_TRUE(QFile::link(real, Path()));

    EXPECT_EQ(IniWriteString(Path(), kSetup, QStringLiteral("K"), QStringLiteral("new")), 1);

    EXPECT_TRUE(QFileInfo(Path()).isSymLink());
    EXPECT_EQ(FileBytes(real), "[SETUP]\r\nK=new\r\n");
    struct stat info;
    ASSERT_EQ(::stat(real.toLocal8Bit().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

// A profile that exists but cannot be read is named with the reason, and the
// writer leaves it alone (without a word of its own: the loader says it).
TEST_F(IniTest, UnreadableProfileIsNamedWithItsReasonAndNeverWritten)
{
    const QString folder = dir.path() + QStringLiteral("/folder.INI");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString locked = dir.path() + QStringLiteral("/locked.INI");
    WriteFile(locked, "[SETUP]\r\nK=old\r\n");
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::WriteOwner));
    const QString plain = dir.path() + QStringLiteral("/plain.INI");
    WriteFile(plain, "[SETUP]\r\nK=old\r\n");
    // As root, the files' permissions count only for another user, who must
    // reach the folder.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), kOpenFolder));
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(locked.toLocal8Bit().constData(), 65534, static_cast<gid_t>(-1)), 0);
    }

    testing::internal::CaptureStderr();
    {
        UnprivilegedScope unprivileged;
        ASSERT_TRUE(unprivileged.ok());
        const std::pair<QString, QString> cases[] = {
            {folder, QStringLiteral("it is a folder")},
            {locked, QStringLiteral("Permission denied")},
            {plain, QString()},
            {dir.path() + QStringLiteral("/none.INI"), QString()},
        };
        for (const auto& [path, why] : cases)
            EXPECT_EQ(ProfileReadProblem(path), why) << path.toStdString();
        EXPECT_EQ(IniReadString(folder, kSetup, QStringLiteral("K"), QStringLiteral("d")),
                  QStringLiteral("d"));
        EXPECT_EQ(IniReadString(locked, kSetup, QStringLiteral("K"), QStringLiteral("d")),
                  QStringLiteral("d"));
        EXPECT_EQ(IniWriteString(locked, kSetup, QStringLiteral("K"), QStringLiteral("new")), 0);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(QDir(folder).isEmpty());
    EXPECT_EQ(FileBytes(locked), "[SETUP]\r\nK=old\r\n");
}

}  // namespace
