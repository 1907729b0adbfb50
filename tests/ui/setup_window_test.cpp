// The setup dialog opened from the main window: modal over it while the
// tick and the modem's notifications go on, OK reaching the profile and the
// modem through the window's properties, F1 opening the help, and a close of
// the main window ending the dialog without applying it.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <functional>

#include "SetupTestSupport.h"
#include "modem/MessageHook.h"
#include "shell/HelpWindow.h"
#include "shell/INI.h"
#include "support/ProgramFixture.h"
#include "ui/FilteredTextBox.h"
#include "ui/frmSetup.h"

namespace {

class SetupWindowTest : public ProgramFixture {
protected:
    // Opens the dialog from the menu and runs body while it is open; the
    // menu entry returns when the dialog has closed.
    void WithDialog(const std::function<void(frmSetup&)>& body)
    {
        bool ran = false;
        QTimer::singleShot(0, window.get(), [&] {
            frmSetup* dialog = window->setupDialog();
            ASSERT_NE(dialog, nullptr);
            ran = true;
            body(*dialog);
            if (window->setupDialog() && window->setupDialog()->isVisible())
                window->setupDialog()->reject();
        });
        window->mnuSetup->trigger();
        EXPECT_TRUE(ran);
        EXPECT_EQ(window->setupDialog(), nullptr);
    }
    QString Key(const char* key) const
    {
        return IniReadRaw(IniPath(), QStringLiteral("SETUP"), QString::fromLatin1(key),
                          QStringLiteral("<none>"));
    }
};

TEST_F(SetupWindowTest, DialogIsModalWhileTheTickAndNotificationsRun)
{
    MakeWindow();
    window->show();
    WithDialog([&](frmSetup& dialog) {
        EXPECT_EQ(QApplication::activeModalWidget(), &dialog);
        EXPECT_EQ(dialog.windowModality(), Qt::WindowModal);
        EXPECT_EQ(dialog.parentWidget(), window.get());
        const int32_t tickBefore = window->lngTick;
        const int32_t dataBefore = window->lngLastDataTick;
        QTest::qWait(1300);
        EXPECT_GT(window->lngTick, tickBefore);  // Timer1 kept ticking
        // A modem notification posted now is handled at once.
        PostModemMessage(window->hWnd(), MSG_PSK_DATA_READY, 80, 1200);
        QTest::qWait(50);
        EXPECT_GT(window->lngLastDataTick, dataBefore);
        // F2 switches the mode in the main window only.
        QTest::keyClick(dialog.txtCallsign, Qt::Key_F2);
        EXPECT_EQ(window->intPskMode(), 0);
    });
}

TEST_F(SetupWindowTest, OkStoresTheSettingsThroughTheProperties)
{
    MakeWindow();
    modem->clear();
    WithDialog([&](frmSetup& dialog) {
        dialog.txtCallsign->clear();
        TypeText(dialog.txtCallsign, QStringLiteral("g4abc"));
        dialog.txtCwId->clear();
        TypeText(dialog.txtCwId, QStringLiteral("de g4abc"));
        dialog.optCom[3]->setChecked(true);
        dialog.optMode[2]->setChecked(true);
        dialog.optPsk[1]->setChecked(true);
        dialog.optSquelch[1]->setChecked(true);
        QTest::keyClick(dialog.txtCwId, Qt::Key_Return);
    });
    EXPECT_EQ(window->strCallsign(), QStringLiteral("G4ABC"));
    EXPECT_EQ(Key("CALLSIGN"), QStringLiteral("G4ABC"));
    EXPECT_EQ(Key("CWID_TEXT"), QStringLiteral("DE G4ABC"));
    EXPECT_EQ(Key("PTT_COM"), QStringLiteral("3"));
    EXPECT_EQ(Key("PTT_MODE"), QStringLiteral("2"));
    EXPECT_EQ(Key("PSK_MODE"), QStringLiteral("1"));
    EXPECT_EQ(Key("SQUELCH_SPEED"), QStringLiteral("1"));
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral("[QPSK USB]")));
    // Port first with the old mode, then the new mode; then PSK mode and squelch.
    const std::vector<std::string> expected = {"fnSetComPort(3, 0)", "fnSetComPort(3, 2)",
                                               "fnSetRXPSKMode(1, 0)", "fnSetSquelchThreshold(25, 1, 0)"};
    EXPECT_EQ(modem->calls, expected);
}

TEST_F(SetupWindowTest, LongStoredPreambleSurvivesAnUnchangedOk)
{
    const QString longPreamble = QStringLiteral("APRS TEST FROM A VERY PATIENT STATION");
    WriteProfile(QStringLiteral("[SETUP]\nPREAMBLE=") + longPreamble + QStringLiteral("\nSCAN_RANGE=130\n"));
    MakeWindow();
    modem->clear();
    WithDialog([](frmSetup& dialog) { dialog.cmdOk->click(); });
    EXPECT_EQ(window->strPreamble(), longPreamble);
    EXPECT_EQ(Key("PREAMBLE"), longPreamble);
    EXPECT_EQ(Key("SCAN_RANGE"), QStringLiteral("100"));  // rounded down to the step of 50
    EXPECT_TRUE(modem->calls.empty());                    // nothing that acts on the modem changed
}

TEST_F(SetupWindowTest, EscapeAfterEditsLeavesProfileAndModemAlone)
{
    MakeWindow();
    const QString before = ReadProfile();
    modem->clear();
    WithDialog([](frmSetup& dialog) {
        dialog.txtCallsign->setText(QStringLiteral("M0XYZ"));
        dialog.optCom[5]->setChecked(true);
        dialog.optPsk[2]->setChecked(true);
        QTest::keyClick(dialog.txtCallsign, Qt::Key_Escape);
    });
    EXPECT_EQ(ReadProfile(), before);
    EXPECT_TRUE(modem->calls.empty());
    EXPECT_EQ(window->strCallsign(), QStringLiteral("NOCALL"));
}

TEST_F(SetupWindowTest, ClosingTheMainWindowEndsTheDialogUnapplied)
{
    MakeWindow();
    WithDialog([&](frmSetup& dialog) {
        dialog.txtCallsign->setText(QStringLiteral("M0XYZ"));
        window->close();  // as SIGTERM or a log-off would
        EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_TRUE(window->isClosed());
    EXPECT_EQ(Key("CALLSIGN"), QStringLiteral("NOCALL"));
}

TEST_F(SetupWindowTest, F1OpensTheDialogsHelpTopicWhichStaysUsable)
{
    // The help document beside the program, long enough to scroll.
    QFile::copy(QStringLiteral(SONVALE_SOURCE_DIR "/doc/sonvale.HLP"),
                dir.filePath(QStringLiteral("sonvale.HLP")));
    MakeWindow();
    window->show();
    HelpWindow* help = nullptr;
    WithDialog([&](frmSetup& dialog) {
        QApplication::setActiveWindow(&dialog);
        dialog.txtCallsign->setFocus();
        QTest::keyClick(dialog.txtCallsign, Qt::Key_F1);
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* window = qobject_cast<HelpWindow*>(top); window && window->isVisible())
                help = window;
        }
        ASSERT_NE(help, nullptr);
        QTextBrowser* viewer = help->browser();
        EXPECT_EQ(viewer->source().fragment(), QStringLiteral("setup-dialog"));
        EXPECT_TRUE(dialog.isVisible());  // the dialog stays open

        // The help window takes the mouse while the dialog is modal: a click
        // on its scroll bar's lower arrow scrolls it (a window the dialog
        // blocked would drop the click).
        help->resize(400, 200);
        QTest::qWait(20);
        QScrollBar* bar = viewer->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0);
        bar->setValue(0);
        const QPoint arrow = bar->mapTo(help, QPoint(bar->width() / 2, bar->height() - 4));
        QTest::mouseClick(help->windowHandle(), Qt::LeftButton, {}, arrow);
        EXPECT_GT(bar->value(), 0);
        help->close();
        EXPECT_TRUE(dialog.isVisible());
    });
}

}  // namespace
