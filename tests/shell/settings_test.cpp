// The station settings: first-run profile, the Orvane callsign, the
// properties, and the load and save rules.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <functional>

#include "shell/INI.h"
#include "support/ProgramFixture.h"

namespace {

// The section name passed to IniWriteString when a test plants its own value among the program's
// settings.
const QString kSetup = QStringLiteral("SETUP");

// Each test prepares a profile or an Orvane folder first, then opens the window, because the
// window loads its settings during MakeWindow. Results are checked twice: in the window's members
// and in the text of the profile on disk, which SetupLines and Line read afresh at each call.
class SettingsTest : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        // The per-user settings store (where the Orvane program's folder is
        // found) lives in this test's own folder.
        ASSERT_TRUE(userConfig.isValid());
        // The path applies only to QSettings objects created afterwards, so it has to be set
        // before SetOrvaneFolder or a window opens the store. It is process-wide, and each test
        // sets it again to its own folder.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, userConfig.path());
    }

    // Configures the Orvane program with a settings file holding this
    // [STATION] CALLSIGN line.
    void ConfigureOrvane(const QByteArray& callsignLine)
    {
        // The folder ends in a slash, and the file name below is appended to it directly. The same
        // text, slash included, goes into the store.
        const QString folder = userConfig.path() + QStringLiteral("/orvane/");
        QDir().mkpath(folder);
        QFile f(folder + QStringLiteral("orvane.ini"));
        // A failed ASSERT returns from this helper only; the calling test carries on with its next
        // line.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[STATION]\r\n" + callsignLine + "\r\n");
        // Closing flushes the buffered text, so the file is complete before a window looks for it.
        f.close();
        SetOrvaneFolder(folder);
    }
    // Points the Orvane program's stored folder at this path. An empty string stands for "not
    // installed": the key stays in the store but names no folder.
    void SetOrvaneFolder(const QString& folder)
    {
        QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tessory"),
                        QStringLiteral("Orvane"));
        store.setValue(QStringLiteral("Program Folder"), folder);
        store.sync();
    }

    // The lines of the profile's SETUP section, without their line ends.
    QStringList SetupLines() const
    {
        // Splits at CRLF only, so a line ended by a bare LF would stay joined to the next one and
        // fail the comparisons.
        const QStringList lines = ReadProfile().split(QStringLiteral("\r\n"));
        // Matches a whole line exactly; the result is -1 when the profile has no such section.
        const qsizetype start = lines.indexOf(QStringLiteral("[SETUP]"));
        QStringList section;
        for (qsizetype i = start + 1; start >= 0 && i < lines.size(); ++i) {
            // A blank line or the next section header ends the section. The empty string that
            // split leaves after the final CRLF ends it too.
            if (lines[i].isEmpty() || lines[i].startsWith(QLatin1Char('[')))
                break;
            section.append(lines[i]);
        }
        return section;
    }
    // The SETUP line of one key as it stands in the file, empty when missing.
    QString Line(const QString& key) const
    {
        for (const QString& line : SetupLines()) {
            // The equals sign is part of the prefix, so AFC does not match AFC_RANGE=200. The
            // first match wins, so a duplicate key further down goes unseen here.
            if (line.startsWith(key + QLatin1Char('=')))
                return line;
        }
        return {};
    }

    // Google Test builds a new fixture for each test, so every test gets an empty store, deleted
    // with its folder when the fixture goes.
    QTemporaryDir userConfig;
};

TEST_F(SettingsTest, FirstRunWritesEveryKeyInLoadOrder)
{
    frmPSK& w = MakeWindow();
    const QString profile = ReadProfile();
    EXPECT_TRUE(profile.endsWith(QStringLiteral("\r\n")));
    // Equal counts mean that every LF belongs to a CRLF pair, which SetupLines relies on.
    EXPECT_EQ(profile.count(QLatin1Char('\n')), profile.count(QStringLiteral("\r\n")));

    // The geometry depends on the window's real size, so these expected texts are built from the
    // live window and formatted as single-precision numbers.
    const auto twips = [](float value) { return GeneralNumberSingle(value); };
    const QStringList expected = {
        "SOUND_CARD=-1",
        "PSK_MODE=0",
        "RX_FREQUENCY=1200",
        "TX_FREQUENCY=1200",
        "SQUELCH_LEVEL=25",
        "SCAN=TRUE",
        "PREAMBLE=APRS TEST",
        "CWID_TEXT=\"\"",
        "CWID_INTERVAL=29",
        "ADD_CRC=FALSE",
        "CHECK_CRC=FALSE",
        "PTT_COM=1",
        "PTT_MODE=0",
        "SCAN_STEP_SIZE=50",
        "SCAN_RANGE=100",
        "SCAN_DELAY1=3",
        "SCAN_DELAY2=2",
        "SQUELCH_SPEED=0",
        "AUTO_CAPTURE=FALSE",
        "USE_DCD=TRUE",
        "ONLY_MY_MESSAGES=FALSE",
        "WINDOW_LEFT=" + twips(w.twipsLeft()),
        "WINDOW_TOP=" + twips(w.twipsTop()),
        "WINDOW_WIDTH=" + twips(w.twipsWidth()),
        "WINDOW_HEIGHT=" + twips(w.twipsHeight()),
        "WINDOW_MAXIMIZED=FALSE",
        "USE_ASCII_FONT=FALSE",
        "CALLSIGN=NOCALL",
    };
    // Comparing the whole list also catches a wrong order, an extra key or a duplicate, which a
    // search for single lines would miss.
    EXPECT_EQ(SetupLines(), expected);
    // The window opens centred (to the nearest pixel of 15 twips).
    EXPECT_NEAR(w.sngWindowLeft, (1024 * 15 - w.twipsWidth()) / 2, 7.5);
    // 768 pixels at 15 twips are 11520 twips. Half a pixel, 7.5 twips, is the most that rounding
    // to a whole pixel can shift the result.
    EXPECT_NEAR(w.sngWindowTop, (768 * 15 - w.twipsHeight()) / 2, 7.5);

    EXPECT_EQ(w.strCallsign(), QStringLiteral("NOCALL"));
    EXPECT_TRUE(w.strCwidText().isEmpty());
    EXPECT_TRUE(w.chkScan->isChecked());
    // The interval is held in days: a day has 1440 minutes, so the default of 29 minutes is about
    // 0.0201.
    EXPECT_DOUBLE_EQ(w.dblCwIdInterval, 29.0 / 1440);
    // The scan switch tunes the receiver before the step size is loaded.
    const std::vector<std::string> tunes = modem->matching("fnSetRXFrequency");
    ASSERT_FALSE(tunes.empty());
    EXPECT_EQ(tunes.front(), "fnSetRXFrequency(1200, 0, 0)");
}

// The sound card by name: a section of its own (so [SETUP] stays as it
// always was), written empty on a first run, and handed to the modem before every start, byte for
// byte as the device list printed it (here a UTF-8 name).
TEST_F(SettingsTest, TheSoundCardNameIsWrittenEmptyAndReachesTheModemBeforeEveryStart)
{
    // Notes which name the modem held at the moment of each start. A start that came before
    // SetSoundCardName would record the previous name, or an empty one, so the order of the two
    // calls is tested as well as the text.
    struct NameProbe final : InertModem {
        std::string name;
        std::vector<std::string>* namesAtStart = nullptr;
        void SetSoundCardName(const std::string& utf8) override { name = utf8; }
        int32_t StartSoundCard(Hwnd, int32_t, int32_t) override
        {
            namesAtStart->push_back(name);
            return 0;
        }
    };
    // The list belongs to the test and not to the probe, because the probe is handed over below
    // and can no longer be reached through its own pointer.
    std::vector<std::string> namesAtStart;
    auto probe = std::make_unique<NameProbe>();
    // Has to come before the move, which leaves the local pointer null.
    probe->namesAtStart = &namesAtStart;
    SetModemBackend(std::move(probe));

    MakeWindow();
    EXPECT_TRUE(ReadProfile().contains(QStringLiteral("\r\n[AUDIO]\r\nDEVICE=\"\"\r\n")))
        << ReadProfile().toStdString();
    // Exactly one start on a first run, with the empty name.
    EXPECT_EQ(namesAtStart, std::vector<std::string>{""});
    CloseWindow();

    // Latin-1 turns each byte into one character, so the UTF-8 pair C3 A9 is stored as two
    // characters and has to come back as the same two bytes. The edit falls between two runs, so
    // the next MakeWindow loads it.
    IniWriteString(IniPath(), QStringLiteral("AUDIO"), QStringLiteral("DEVICE"),
                   QString::fromLatin1("Caf\xc3\xa9 USB: Audio (hw:2,0)"));
    // Drops the first run's entry, leaving only the starts of the second window to be compared.
    namesAtStart.clear();
    frmPSK& w = MakeWindow();
    w.StartSoundCard(false);  // a watchdog restart asks for the same card
    // One entry comes from start-up and one from the explicit restart, both with the name
    // unchanged.
    EXPECT_EQ(namesAtStart, (std::vector<std::string>{"Caf\xc3\xa9 USB: Audio (hw:2,0)",
                                                      "Caf\xc3\xa9 USB: Audio (hw:2,0)"}));
}

TEST_F(SettingsTest, FirstRunTakesTheOrvaneCallsignWithoutItsSsid)
{
    ConfigureOrvane("CALLSIGN=DL1ABC-10");
    frmPSK& w = MakeWindow();
    const QStringList lines = SetupLines();
    ASSERT_GE(lines.size(), 3);
    // The adopted callsign also becomes the identification text, and both lines are written ahead
    // of the defaults, so they precede SOUND_CARD, which otherwise comes first.
    EXPECT_EQ(lines.mid(0, 3), (QStringList{"CWID_TEXT=DL1ABC", "CALLSIGN=DL1ABC", "SOUND_CARD=-1"}));
    // Line would stop at the first match, so the count is what shows that loading the remaining
    // keys adds no second CALLSIGN.
    EXPECT_EQ(lines.count(QStringLiteral("CALLSIGN=DL1ABC")), 1);
    EXPECT_EQ(w.strCallsign(), QStringLiteral("DL1ABC"));
    EXPECT_EQ(w.strCwidText(), QStringLiteral("DL1ABC"));
}

TEST_F(SettingsTest, LaterRunReplacesNocallAndDropsObsoleteKeys)
{
    // The obsolete keys stand before and between the live ones, so their removal has to leave the
    // neighbouring lines intact. CWID_TEXT already has a value, which the adopted callsign must
    // not overwrite.
    WriteProfile("[SETUP]\nAFC_RANGE=200\nCALLSIGN=NOCALL\nAFC=TRUE\nCWID_TEXT=MY ID\n");
    ConfigureOrvane("CALLSIGN=dl1abc");
    frmPSK& w = MakeWindow();
    EXPECT_EQ(w.strCallsign(), QStringLiteral("dl1abc"));
    EXPECT_EQ(Line(QStringLiteral("CALLSIGN")), QStringLiteral("CALLSIGN=dl1abc"));
    EXPECT_EQ(w.strCwidText(), QStringLiteral("MY ID"));
    EXPECT_EQ(Line(QStringLiteral("CWID_TEXT")), QStringLiteral("CWID_TEXT=MY ID"));
    // With AFC_RANGE and AFC gone, the two survivors move up and keep their order.
    EXPECT_EQ(SetupLines().mid(0, 2), (QStringList{"CALLSIGN=dl1abc", "CWID_TEXT=MY ID"}));
    EXPECT_TRUE(Line(QStringLiteral("AFC_RANGE")).isEmpty());
    EXPECT_TRUE(Line(QStringLiteral("AFC")).isEmpty());
}

TEST_F(SettingsTest, OrvaneCallsignRule)
{
    // The configure step runs inside the loop and not when the table is built; otherwise the last
    // case's folder would serve for all of them.
    struct Case {
        const char* name;
        std::function<void()> configure;
        QString expected;
    };
    const Case cases[] = {
        {"not installed", [] {}, ""},
        {"folder without settings file", [this] { SetOrvaneFolder(dir.path() + "/nothing/"); }, ""},
        {"no callsign key", [this] { ConfigureOrvane("OTHER=1"); }, ""},
        {"NOCALL", [this] { ConfigureOrvane("CALLSIGN=NOCALL"); }, ""},
        {"empty", [this] { ConfigureOrvane("CALLSIGN="); }, ""},
        {"plain", [this] { ConfigureOrvane("CALLSIGN=G4XYZ"); }, "G4XYZ"},
        {"SSID dropped at the first dash", [this] { ConfigureOrvane("CALLSIGN=G4XYZ-1-2"); }, "G4XYZ"},
        {"case kept", [this] { ConfigureOrvane("CALLSIGN=g4xyz"); }, "g4xyz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts every case back to "not installed". The previous case's orvane.ini may still be on
        // disk, but the store no longer leads to it.
        SetOrvaneFolder(QString());
        c.configure();
        frmPSK& w = MakeWindow(false);
        // Qt treats a null and an empty QString as equal, so an expected "" accepts either.
        EXPECT_EQ(w.GetOrvaneCallsign(), c.expected);
        window.reset();
    }
}

TEST_F(SettingsTest, UnchangedAssignmentsWriteOnlyWhereTheyAlways)
{
    frmPSK& w = MakeWindow();
    // Each case assigns a property the value it already holds. The writes flag says whether the
    // setter still writes the profile line then, as PREAMBLE does and CALLSIGN does not.
    struct Case {
        const char* key;
        std::function<void(frmPSK&)> assignHeldValue;
        bool writes;
    };
    const Case cases[] = {
        {"CALLSIGN", [](frmPSK& f) { f.setStrCallsign(f.strCallsign()); }, false},
        {"PREAMBLE", [](frmPSK& f) { f.setStrPreamble(f.strPreamble()); }, true},
        {"CWID_TEXT", [](frmPSK& f) { f.setStrCwidText(f.strCwidText()); }, false},
        {"CWID_INTERVAL", [](frmPSK& f) { f.setLngCwIdMins(f.lngCwIdMins()); }, true},
        {"ADD_CRC", [](frmPSK& f) { f.setBlnAddCrc(f.blnAddCrc()); }, true},
        {"CHECK_CRC", [](frmPSK& f) { f.setBlnCheckCrc(f.blnCheckCrc()); }, true},
        {"PTT_COM", [](frmPSK& f) { f.setIntPttCom(f.intPttCom()); }, false},
        {"PTT_MODE", [](frmPSK& f) { f.setIntPttMode(f.intPttMode()); }, false},
        {"PSK_MODE", [](frmPSK& f) { f.setIntPskMode(f.intPskMode()); }, false},
        {"SQUELCH_SPEED", [](frmPSK& f) { f.setLngSquelchSpeed(f.lngSquelchSpeed()); }, false},
        {"SCAN_RANGE", [](frmPSK& f) { f.setIntScanRange(f.intScanRange()); }, false},
        {"SCAN_DELAY1", [](frmPSK& f) { f.setIntScanDelay1(f.intScanDelay1()); }, false},
        {"SCAN_DELAY2", [](frmPSK& f) { f.setIntScanDelay2(f.intScanDelay2()); }, false},
    };
    // A nonzero time, so that a setter which resets it would be noticed at the end.
    w.datLastCwId = 46000.5;
    modem->clear();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // A marker in the file shows whether the assignment wrote.
        IniWriteString(w.strIniName(), kSetup, QString::fromLatin1(c.key), QStringLiteral("marker"));
        c.assignHeldValue(w);
        // The left side is true when the marker survived, so it must be the opposite of writes.
        // For CALLSIGN the marker stays: true equals !false. For PREAMBLE it is replaced: false
        // equals !true.
        EXPECT_EQ(Line(c.key) == QString::fromLatin1(c.key) + "=marker", !c.writes);
    }
    // Covers the setters that do write as well: rewriting an equal value must not reach the modem.
    EXPECT_TRUE(modem->calls.empty());
    EXPECT_EQ(w.datLastCwId, 46000.5);  // nothing changed, so no identification is due
}

TEST_F(SettingsTest, ChangedAssignmentsWriteAndTellTheModem)
{
    frmPSK& w = MakeWindow();
    // Discards the calls made during start-up, so the list below holds only what the setters
    // cause.
    modem->clear();
    w.setIntPttCom(3);
    w.setIntPttMode(2);
    w.setIntPskMode(1);
    w.setLngSquelchSpeed(1);
    w.setIntScanRange(200);
    w.setIntScanDelay1(5);
    w.setIntScanDelay2(7);
    w.setStrCallsign(QStringLiteral("G4XYZ"));
    // A null string is saved as a pair of quotes, PREAMBLE="", and not as a bare key.
    w.setStrPreamble(QString());
    w.setBlnAddCrc(true);
    w.setBlnCheckCrc(true);
    // Eleven assignments cause just these four calls. The port call carries port and mode
    // together, so the first still has the old mode 0 and the second has 2. The squelch call
    // repeats the loaded level 25 beside the new speed 1.
    EXPECT_EQ(modem->calls,
              (std::vector<std::string>{"fnSetComPort(3, 0)", "fnSetComPort(3, 2)", "fnSetRXPSKMode(1, 0)",
                                        "fnSetSquelchThreshold(25, 1, 0)"}));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Sonvale V1.08   [QPSK USB]"));
    for (const char* line :
         {"PTT_COM=3", "PTT_MODE=2", "PSK_MODE=1", "SQUELCH_SPEED=1", "SCAN_RANGE=200", "SCAN_DELAY1=5",
          "SCAN_DELAY2=7", "CALLSIGN=G4XYZ", "PREAMBLE=\"\"", "ADD_CRC=TRUE", "CHECK_CRC=TRUE"})
        EXPECT_TRUE(SetupLines().contains(QString::fromLatin1(line))) << line;
    EXPECT_EQ(w.intPttCom(), 3);
    EXPECT_EQ(w.intPskMode(), 1);
}

TEST_F(SettingsTest, NewCwIdTextOrIntervalMakesTheIdentificationDue)
{
    frmPSK& w = MakeWindow();
    w.datLastCwId = 46000.5;
    w.setLngCwIdMins(10);
    // With the last identification set back to zero, any interval has long run out, which is what
    // makes the next one due.
    EXPECT_EQ(w.datLastCwId, 0);
    EXPECT_DOUBLE_EQ(w.dblCwIdInterval, 10.0 / 1440);
    EXPECT_EQ(Line(QStringLiteral("CWID_INTERVAL")), QStringLiteral("CWID_INTERVAL=10"));

    // The first half cleared the time, so it is set again to show that the text alone clears it
    // too.
    w.datLastCwId = 46000.5;
    w.setStrCwidText(QStringLiteral("DE G4XYZ"));
    EXPECT_EQ(w.datLastCwId, 0);
    EXPECT_EQ(Line(QStringLiteral("CWID_TEXT")), QStringLiteral("CWID_TEXT=DE G4XYZ"));
}

// The setup dialog passes pasted text through unfiltered: a negative
// interval would identify every ten seconds, a negative delay would move the
// scan away from a signal while it is heard.
TEST_F(SettingsTest, PropertiesRefuseOutOfRangeIntervalAndDelays)
{
    frmPSK& w = MakeWindow();
    // Valid values that differ from the defaults 29, 3 and 2, so a setter that fell back to its
    // default instead of keeping the held value would show.
    w.setLngCwIdMins(15);
    w.setIntScanDelay1(4);
    w.setIntScanDelay2(5);
    // Set after the valid interval, because accepting a new interval resets this time to zero.
    w.datLastCwId = 46000.5;
    // The accepted range is 0 to 9999 minutes; -1 and 10000 lie just outside it.
    for (int32_t minutes : {-1, -29, 10000, INT32_MIN})
        w.setLngCwIdMins(minutes);
    // Delays run from 1 to 10 seconds, so unlike the interval, zero is refused here.
    for (int16_t seconds : {0, -3, 11, INT16_MIN}) {
        w.setIntScanDelay1(seconds);
        w.setIntScanDelay2(seconds);
    }
    EXPECT_EQ(w.lngCwIdMins(), 15);
    EXPECT_DOUBLE_EQ(w.dblCwIdInterval, 15.0 / 1440);
    EXPECT_EQ(w.datLastCwId, 46000.5);
    EXPECT_EQ(w.intScanDelay1(), 4);
    EXPECT_EQ(w.intScanDelay2(), 5);
    EXPECT_EQ(Line(QStringLiteral("CWID_INTERVAL")), QStringLiteral("CWID_INTERVAL=15"));
    EXPECT_EQ(Line(QStringLiteral("SCAN_DELAY1")), QStringLiteral("SCAN_DELAY1=4"));
    EXPECT_EQ(Line(QStringLiteral("SCAN_DELAY2")), QStringLiteral("SCAN_DELAY2=5"));
    // Both ends of the range are assigned. Going to 9999 first means a refused 0 would leave a
    // different number behind.
    w.setLngCwIdMins(9999);
    w.setLngCwIdMins(0);
    EXPECT_EQ(w.lngCwIdMins(), 0);
}

TEST_F(SettingsTest, SaveClampsTheFrequencies)
{
    struct Case {
        int32_t held;
        const char* saved;
    };
    // Saving limits both frequencies to 100 to 2900: 50 is raised to 100, 2950 is lowered to 2900,
    // and the limits themselves pass unchanged.
    const Case cases[] = {{50, "100"}, {100, "100"}, {1500, "1500"}, {2900, "2900"}, {2950, "2900"}};
    frmPSK& w = MakeWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        w.lngRxFrequency = c.held;
        w.lngTxFrequency = c.held;
        w.SaveSettings();
        EXPECT_EQ(Line(QStringLiteral("RX_FREQUENCY")), QStringLiteral("RX_FREQUENCY=") + c.saved);
        EXPECT_EQ(Line(QStringLiteral("TX_FREQUENCY")), QStringLiteral("TX_FREQUENCY=") + c.saved);
        // The limit is applied to the member as well as to the file, so the window and its profile
        // agree after a save.
        EXPECT_EQ(QString::number(w.lngRxFrequency), QString::fromLatin1(c.saved));
    }
}

// Loading mostly replaces an unusable value by its default, unlike saving, which moves it to the
// nearest limit: RX_FREQUENCY=3001 is held as 1200. The step size is adjusted instead, 5 becoming
// 10, and SCAN_DELAY1=2.5 is held as 2, not as the default 3. 40000 and 3000000000 exceed the
// signed 16-bit and 32-bit ranges.
TEST_F(SettingsTest, UnusableValuesFallBackInMemoryAndStayInTheFile)
{
    using Get = std::function<long long(const frmPSK&)>;
    // The getter returns long long so that properties of different integer widths fit one table.
    struct Case {
        const char* key;
        const char* stored;
        Get held;
        long long expected;
    };
    const Get stepSize = [](const frmPSK& f) { return f.intScanStepSize; };
    const Get soundCard = [](const frmPSK& f) { return f.intSoundCard; };
    const Get pskMode = [](const frmPSK& f) { return f.intPskMode(); };
    const Get pttCom = [](const frmPSK& f) { return f.intPttCom(); };
    const Get cwIdMins = [](const frmPSK& f) { return f.lngCwIdMins(); };
    const Get scanDelay1 = [](const frmPSK& f) { return f.intScanDelay1(); };
    const Get scanDelay2 = [](const frmPSK& f) { return f.intScanDelay2(); };
    // Each run loads one profile holding one line per key.
    const std::vector<std::vector<Case>> runs = {
        {
            {"SCAN_STEP_SIZE", "5", stepSize, 10},
            {"SOUND_CARD", "40000", soundCard, -1},
            {"PSK_MODE", "3", pskMode, 0},
            {"PTT_COM", "0", pttCom, 1},
            {"PTT_MODE", "4", [](const frmPSK& f) { return f.intPttMode(); }, 0},
            {"SQUELCH_SPEED", "2", [](const frmPSK& f) { return f.lngSquelchSpeed(); }, 0},
            {"RX_FREQUENCY", "3001", [](const frmPSK& f) { return f.lngRxFrequency; }, 1200},
            {"TX_FREQUENCY", "-1", [](const frmPSK& f) { return f.lngTxFrequency; }, 1200},
            {"SQUELCH_LEVEL", "101", [](const frmPSK& f) { return f.lngSquelchLevel; }, 25},
            {"SCAN_RANGE", "40000", [](const frmPSK& f) { return f.intScanRange(); }, 100},
            {"SCAN_DELAY1", "2.5", scanDelay1, 2},
            {"SCAN_DELAY2", "-1", scanDelay2, 2},
            {"CWID_INTERVAL", "3000000000", cwIdMins, 29},
        },
        {
            {"SCAN_STEP_SIZE", "80", stepSize, 50},
            {"PSK_MODE", "-1", pskMode, 0},
            {"PTT_COM", "9", pttCom, 1},
            {"SCAN_DELAY1", "0", scanDelay1, 3},
            {"SCAN_DELAY2", "11", scanDelay2, 2},
            {"CWID_INTERVAL", "10000", cwIdMins, 29},
        },
        {
            {"SCAN_STEP_SIZE", "40000", stepSize, 50},
            {"SOUND_CARD", "2", soundCard, 2},
            {"PSK_MODE", "2", pskMode, 2},
            {"PTT_COM", "8", pttCom, 8},
            {"SCAN_DELAY1", "10", scanDelay1, 10},
            {"SCAN_DELAY2", "1", scanDelay2, 1},
            {"CWID_INTERVAL", "-1", cwIdMins, 29},
        },
        {
            {"CWID_INTERVAL", "9999", cwIdMins, 9999},
        },
        {
            {"CWID_INTERVAL", "0", cwIdMins, 0},
        },
    };
    for (const std::vector<Case>& run : runs) {
        // Only the keys of this run are in the profile, in mixed order; all others load as on a
        // first run.
        QString profile = QStringLiteral("[SETUP]\n");
        for (const Case& c : run)
            profile += QString::fromLatin1(c.key) + QLatin1Char('=') + QString::fromLatin1(c.stored)
                       + QLatin1Char('\n');
        WriteProfile(profile);
        const frmPSK& w = MakeWindow();
        for (const Case& c : run) {
            SCOPED_TRACE(std::string(c.key) + "=" + c.stored);
            EXPECT_EQ(c.held(w), c.expected);
            // Read while the window is still open, so it shows that loading alone leaves the
            // stored text as it was, even where memory holds another value.
            EXPECT_EQ(Line(QString::fromLatin1(c.key)),
                      QString::fromLatin1(c.key) + QLatin1Char('=') + c.stored);
        }
        // The window has to be gone before the next round writes its own profile and opens
        // another.
        CloseWindow();
    }
}

TEST_F(SettingsTest, WindowStateIsRememberedAcrossRuns)
{
    WriteProfile(
        "[SETUP]\nWINDOW_LEFT=1500\nWINDOW_TOP=1200.5\nWINDOW_WIDTH=9000\nWINDOW_HEIGHT=6000\n"
        "WINDOW_MAXIMIZED=TRUE\n");
    frmPSK& w = MakeWindow();
    EXPECT_TRUE(w.isMaximized());
    EXPECT_EQ(w.intWindowState, 2);
    // 1200.5 twips is not a whole number of 15-twip pixels, so finding it unchanged shows that the
    // stored number was kept and not measured again from the window.
    EXPECT_EQ(w.sngWindowTop, 1200.5f);
    CloseWindow();  // closed while maximised: the normal geometry is kept
    for (const char* line : {"WINDOW_LEFT=1500", "WINDOW_TOP=1200.5", "WINDOW_WIDTH=9000",
                             "WINDOW_HEIGHT=6000", "WINDOW_MAXIMIZED=TRUE"})
        EXPECT_TRUE(SetupLines().contains(QString::fromLatin1(line))) << line;
}

TEST_F(SettingsTest, RememberWindowStateFollowsTheWindow)
{
    frmPSK& w = MakeWindow();
    w.setWindowState(Qt::WindowNoState);
    w.setTwipsGeometry(1500, 1200, 9000, 6000);
    // A stale "maximised" state, so that the change to 0 for a normal window is visible.
    w.intWindowState = 2;
    w.blnResized = true;
    w.RememberWindowState();
    EXPECT_EQ(w.intWindowState, 0);
    // Compared with what the window reports, not with 1500, since the remembered geometry has to
    // follow the real window.
    EXPECT_EQ(w.sngWindowLeft, w.twipsLeft());
    EXPECT_EQ(w.sngWindowWidth, w.twipsWidth());
    const float left = w.sngWindowLeft;

    w.setWindowState(Qt::WindowMinimized);  // minimised: nothing is remembered
    // Moves the left edge from 1500 to 3000, so remembering it by mistake would change the value
    // saved in left.
    w.setTwipsGeometry(3000, 1200, 9000, 6000);
    w.RememberWindowState();
    EXPECT_EQ(w.sngWindowLeft, left);
    EXPECT_EQ(w.intWindowState, 0);

    w.setWindowState(Qt::WindowMaximized);  // maximised: only the state
    w.RememberWindowState();
    EXPECT_EQ(w.intWindowState, 2);
    EXPECT_EQ(w.sngWindowLeft, left);
}

}  // namespace
