// The hidden macro panel: captions, tooltips and texts read at start-up from
// MACROn.TXT and TTIPn.TXT beside the program.
#include <QDir>
#include <QFile>
#include <QPushButton>

#include "support/ProgramFixture.h"
#include "ui/clsMacro.h"

namespace {

// Checks macro loading at two levels: through the main window, where each macro n belongs to
// button n, and on a bare clsMacro whose callback hands over the tooltip. Files have to be in dir
// before MakeWindow or Init runs, since the results are checked straight afterwards with no
// reload. A macro text is expected whole, with its line ends, while a tooltip comes from the first
// line of its file.
class MacrosTest : public ProgramFixture {
protected:
    void WriteFile(const QString& name, const QByteArray& bytes) const
    {
        // f closes when it leaves scope, so the bytes are on disk before the caller goes on to
        // build a window or call Init.
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
};

TEST_F(MacrosTest, WithoutFilesTheTenButtonsHaveCaptionsOnly)
{
    frmPSK& w = MakeWindow();
    EXPECT_TRUE(w.picMacro->isHidden());
    EXPECT_EQ(w.picMacro->geometry(), QRect(536, 0, 37, 241));
    for (int n = 0; n < 10; ++n) {
        const QPushButton* button = w.cmdMacro[static_cast<std::size_t>(n)];
        EXPECT_EQ(button->text(), QStringLiteral("&") + QString::number(n));
        // The pitch of 24 leaves a gap of 3 below each button; button 9 spans 216 to 237 and so
        // fits the panel height of 241.
        EXPECT_EQ(button->geometry(), QRect(4, 24 * n, 29, 21));
        EXPECT_TRUE(button->toolTip().isEmpty());
        ASSERT_NE(w.macro(n), nullptr);
        EXPECT_EQ(w.macro(n)->number(), n);
        EXPECT_EQ(w.macro(n)->folder(), dir.path() + QLatin1Char('/'));
        EXPECT_TRUE(w.macro(n)->text().isEmpty());
    }
}

TEST_F(MacrosTest, FilesOfOneMacroReachOnlyThatMacro)
{
    WriteFile(QStringLiteral("MACRO7.TXT"), "CQ CQ de G4ABC\r\npse k\xe9\r\n");
    WriteFile(QStringLiteral("TTIP7.TXT"), "  Hello \r\nthe rest is ignored\r\n");
    frmPSK& w = MakeWindow();
    for (int n = 0; n < 10; ++n) {
        const QString tip = w.cmdMacro[static_cast<std::size_t>(n)]->toolTip();
        if (n == 7) {
            EXPECT_EQ(tip, QStringLiteral("Hello"));
            EXPECT_EQ(w.macro(n)->text(),
                      QStringLiteral("CQ CQ de G4ABC\r\npse k\u00e9\r\n"));  // whole, 8-bit
        } else {
            EXPECT_TRUE(tip.isEmpty()) << n;
            EXPECT_TRUE(w.macro(n)->text().isEmpty()) << n;
        }
    }
}

TEST_F(MacrosTest, FileEdgeCases)
{
    struct Case {
        const char* name;
        // nullopt means the file is not created at all, which is a different case from a file of 0
        // bytes.
        std::optional<QByteArray> macro;
        std::optional<QByteArray> tooltip;
        QString text;
        std::optional<QString> tip;  // nullopt: no tooltip is set
    } cases[] = {
        {"empty tooltip file keeps the text read before", QByteArray("73"), QByteArray(""),
         QStringLiteral("73"), std::nullopt},
        {"0-byte macro", QByteArray(""), QByteArray("Tip"), QString(), QStringLiteral("Tip")},
        {"tooltip alone", std::nullopt, QByteArray("\tTab kept \n"), QString(), QStringLiteral("\tTab kept")},
        {"line feed ends the first line", std::nullopt, QByteArray("One\nTwo"), QString(),
         QStringLiteral("One")},
        {"first line empty", std::nullopt, QByteArray("\r\nSecond"), QString(), QString()},
        {"no files", std::nullopt, std::nullopt, QString(), std::nullopt},
    };
    for (const Case& c : cases) {
        // The cases share macro number 3 and one folder, so files left by the previous case have
        // to go first.
        QFile::remove(dir.filePath(QStringLiteral("MACRO3.TXT")));
        QFile::remove(dir.filePath(QStringLiteral("TTIP3.TXT")));
        if (c.macro)
            WriteFile(QStringLiteral("MACRO3.TXT"), *c.macro);
        if (c.tooltip)
            WriteFile(QStringLiteral("TTIP3.TXT"), *c.tooltip);
        // Starts as nullopt so that a callback that never ran can be told from one that passed an
        // empty text: "first line empty" expects the latter, "no files" the former.
        std::optional<QString> tip;
        clsMacro macro([&](int16_t n, const QString& t) {
            EXPECT_EQ(n, 3);
            tip = t;
        });
        macro.Init(3, dir.path() + QLatin1Char('/'));
        EXPECT_EQ(macro.text(), c.text) << c.name;
        EXPECT_EQ(tip, c.tip) << c.name;
    }
}

TEST_F(MacrosTest, UnreadableFilesAreSilent)
{
    // A folder where a file is expected cannot be read as one.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("MACRO2.TXT")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("TTIP4.TXT")));
    // Macro 4 has a readable text beside an unreadable tooltip, which shows that failing on one
    // file does not discard the other.
    WriteFile(QStringLiteral("MACRO4.TXT"), "kept");
    frmPSK& w = MakeWindow();
    EXPECT_TRUE(w.macro(2)->text().isEmpty());
    EXPECT_EQ(w.macro(4)->text(), QStringLiteral("kept"));
    EXPECT_TRUE(w.cmdMacro[4]->toolTip().isEmpty());
    EXPECT_EQ(w.cmdMacro[9]->text(), QStringLiteral("&9"));  // the later macros still loaded
}

}  // namespace
