// The PTT methods beyond the serial lines, each against the real thing where
// there is one: a real rigctld with the dummy rig, Hamlib's network rig
// (model 2) against that rigctld, and for a CM108 chip the exact reports
// written to a FIFO standing in for its hidraw node.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "ptt/Cm108Line.h"
#include "ptt/PttSwitch.h"
#include "support/Rigctld.h"

namespace {

// Keeps what a switch reports so a test can count lines or read them. The function from report()
// captures this object's address, so a Said must stay in place and outlive the switches that hold
// it; the tests declare it before the switch, which is therefore destroyed first.
struct Said {
    std::vector<std::string> lines;
    PttReport report()
    {
        return [this](const std::string& line) { lines.push_back(line); };
    }
    int count(const std::string& part) const
    {
        int n = 0;
        // Adds one for each line that contains the part, however often it occurs in that line.
        for (const std::string& line : lines)
            n += line.find(part) != std::string::npos;
        return n;
    }
};

// The news a switch has given, read in order: arrives() waits for the next
// one of a kind after the last one found.
class Inbox {
public:
    explicit Inbox(PttSwitch& ptt) : m_ptt(ptt) {}
    bool arrives(PttNews want, int timeoutMs = 5000)
    {
        // qWaitFor runs the event loop between polls. Each poll appends whatever news has come,
        // then goes on reading where the last call stopped. News of another kind is passed over
        // for good: after a KeyFailed followed by Keyed, waiting for Keyed leaves the KeyFailed
        // behind m_next, where no later call finds it.
        return QTest::qWaitFor(
            [&] {
                for (PttNews news : m_ptt.collectNews())
                    m_news.push_back(news);
                while (m_next < m_news.size()) {
                    // The index moves on before the comparison, so a match is used up too. Waiting
                    // twice for the same kind therefore needs two separate pieces of news, which
                    // the loop of three failed keyings below depends on.
                    if (m_news[m_next++] == want)
                        return true;
                }
                return false;
            },
            timeoutMs);
    }

private:
    PttSwitch& m_ptt;
    std::vector<PttNews> m_news;
    std::size_t m_next = 0;
};

// For a single wait. The Inbox is a temporary, so news collected in the same poll as the match is
// lost with it; a test that follows several events in order keeps one Inbox instead.
bool NewsArrives(PttSwitch& ptt, PttNews want, int timeoutMs = 5000)
{
    return Inbox(ptt).arrives(want, timeoutMs);
}

// Makes a switch for the daemon at "host:port". The switch reports into `said`, which has to
// outlive it.
std::unique_ptr<PttSwitch> RigctldSwitch(const QString& where, Said& said)
{
    PttSettings settings;
    settings.method = PttMethod::Rigctld;
    settings.rigctld = where.toStdString();
    PttContext context;
    context.report = said.report();
    return MakePttSwitch(settings, context);
}

}  // namespace

TEST(PttSettings, BadValuesAreSaidAndLeaveTheirDefaults)
{
    struct Case {
        PttProfileText text;
        std::string problem;  // "" : all usable
    };
    const PttProfileText good{"rigctld", "radio.local:4533", "2", "127.0.0.1:4532",
                              "9600",    "/dev/hidraw3",     "4"};
    std::vector<std::string> problems;
    const PttSettings read = CheckPttSettings(good, problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(read.method, PttMethod::Rigctld);
    EXPECT_EQ(read.rigctld, "radio.local:4533");
    EXPECT_EQ(read.hamlibModel, 2);
    EXPECT_EQ(read.hamlibBaud, 9600);
    EXPECT_EQ(read.cm108Device, "/dev/hidraw3");
    EXPECT_EQ(read.cm108Gpio, 4);

    const PttSettings defaults;
    // Every row has one unusable value and defaults in the other places. That is why a single
    // comparison with the defaults can check both that the bad value fell back and that its
    // neighbours were left alone. For the pin, 0 and 9 are the values just outside 1 to 8.
    const std::vector<std::pair<PttProfileText, std::string>> bad = {
        {{"CAT", "127.0.0.1:4532", "0", "", "0", "auto", "3"}, "[PTT] METHOD = \"CAT\""},
        {{"SERIAL", "127.0.0.1", "0", "", "0", "auto", "3"}, "[PTT] RIGCTLD = \"127.0.0.1\""},
        {{"SERIAL", "host:99999", "0", "", "0", "auto", "3"}, "[PTT] RIGCTLD"},
        {{"SERIAL", "127.0.0.1:4532", "x", "", "0", "auto", "3"}, "[PTT] HAMLIB_MODEL"},
        {{"SERIAL", "127.0.0.1:4532", "0", "", "-1", "auto", "3"}, "[PTT] HAMLIB_BAUD"},
        {{"SERIAL", "127.0.0.1:4532", "0", "", "0", "hidraw0", "3"}, "[PTT] CM108_DEVICE"},
        {{"SERIAL", "127.0.0.1:4532", "0", "", "0", "auto", "9"}, "[PTT] CM108_GPIO = \"9\""},
        {{"SERIAL", "127.0.0.1:4532", "0", "", "0", "auto", "0"}, "[PTT] CM108_GPIO"},
    };
    for (const auto& [text, problem] : bad) {
        problems.clear();
        EXPECT_EQ(CheckPttSettings(text, problems), defaults) << problem;
        ASSERT_EQ(problems.size(), 1u) << problem;
        // rfind with position 0 matches only at the start, so the table gives the beginning of
        // each message and may stop before the quoted value.
        EXPECT_EQ(problems[0].rfind(problem, 0), 0u) << problems[0];
    }
}

TEST(RigctldPtt, KeysAndReleasesTheRealDaemonAndSaysARefusal)
{
    if (!RigctldInstalled())
        GTEST_SKIP() << "rigctld is not installed";
    Rigctld daemon;
    ASSERT_EQ(daemon.readPtt(), QStringLiteral("0"));
    daemon.ask("T 1");  // left keyed by someone before us
    Said said;
    auto ptt = RigctldSwitch(daemon.where(), said);
    EXPECT_EQ(daemon.readPtt(), QStringLiteral("1")) << "nothing is sent before the first keying";

    // key() only starts the keying and returns Keying; the outcome comes later as news. State and
    // rig are looked at only once that news is in.
    EXPECT_EQ(ptt->key(), PttState::Keying);
    ASSERT_TRUE(NewsArrives(*ptt, PttNews::Keyed));
    EXPECT_EQ(ptt->state(), PttState::Keyed);
    EXPECT_EQ(daemon.readPtt(), QStringLiteral("1"));
    // Reads as three commands in order: 1 from the test's own ask above, 0 from the switch as it
    // connects, 1 from the keying.
    EXPECT_EQ(daemon.pttCommands(), QStringLiteral("101")) << "the connection begins with T 0";
    ptt->release();
    // The test has no news to wait for here, so it polls the rig itself until the release shows.
    EXPECT_TRUE(QTest::qWaitFor([&] { return daemon.readPtt() == QStringLiteral("0"); }, 5000));
    EXPECT_TRUE(said.lines.empty());

    // A rig without PTT refuses T 1 (RPRT -1): a failed keying, said with the cure.
    Rigctld noPtt(0, false);
    auto refused = RigctldSwitch(noPtt.where(), said);
    refused->key();
    ASSERT_TRUE(NewsArrives(*refused, PttNews::KeyFailed));
    EXPECT_EQ(refused->state(), PttState::Failed);
    refused.reset();
    ASSERT_EQ(said.lines.size(), 1u);
    EXPECT_NE(said.lines[0].find("answered \"RPRT -1\" to T 1"), std::string::npos) << said.lines[0];
    EXPECT_NE(said.lines[0].find("-P"), std::string::npos) << said.lines[0];
}

TEST(RigctldPtt, ADaemonThatIsDownOrGoesAwayIsSaidOnceAndReleasedWhenBack)
{
    if (!RigctldInstalled())
        GTEST_SKIP() << "rigctld is not installed";
    Said said;
    // Started only to obtain a port and then killed, so that the address is valid but nobody
    // listens there and connecting is refused. The same port is used for the later daemons, which
    // lets the switch find them without new settings.
    auto daemon = std::make_unique<Rigctld>();
    const quint16 port = daemon->port();
    const QString where = daemon->where();
    daemon->kill();
    auto ptt = RigctldSwitch(where, said);
    // One Inbox for the whole test, because each step must see news that came after the previous
    // step's.
    Inbox news(*ptt);
    // Three attempts give three KeyFailed news but one report line. The number returns in the "3
    // failed attempt(s)" message once keying works again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        ptt->key();
        ASSERT_TRUE(news.arrives(PttNews::KeyFailed));
    }
    EXPECT_EQ(said.count("keying failed"), 1) << "a spell of failures is said once";
    EXPECT_NE(said.lines[0].find("Connection refused"), std::string::npos) << said.lines[0];

    daemon = std::make_unique<Rigctld>(port);
    ptt->key();
    ASSERT_TRUE(news.arrives(PttNews::Keyed));
    EXPECT_EQ(said.count("keyed again after 3 failed attempt(s)"), 1);

    // Gone while keyed: the transmission must end; the release is owed and
    // made by the first connection to the daemon once it is back.
    daemon->kill();
    // No call on the switch comes between the kill and this wait, so it has to notice the broken
    // connection by itself.
    ASSERT_TRUE(news.arrives(PttNews::Lost));
    EXPECT_EQ(said.count("lost while keyed"), 1);
    ptt->release();
    ASSERT_TRUE(news.arrives(PttNews::ReleaseFailed));
    daemon = std::make_unique<Rigctld>(port);
    // A fresh daemon starts with PTT at 0, which would satisfy the check below without any
    // release. Setting it to 1 first means that only a T 0 from the switch can bring it back, and
    // the test calls neither key() nor release() again.
    daemon->ask("T 1");  // the rig as the crash left it
    EXPECT_TRUE(QTest::qWaitFor([&] { return daemon->readPtt() == QStringLiteral("0"); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return said.count("released after") == 1; }, 5000));
}

TEST(HamlibPtt, TheNetworkRigKeysThroughRigctldAndModelZeroIsSaid)
{
    if (!RigctldInstalled())
        GTEST_SKIP() << "rigctld is not installed";
    Rigctld daemon;
    Said said;
    PttSettings settings;
    settings.method = PttMethod::Hamlib;
    settings.hamlibModel = 2;
    // For the network rig the device is the address of the rigctld, not a serial port.
    settings.hamlibDevice = daemon.where().toStdString();
    PttContext context;
    context.report = said.report();
    auto ptt = MakePttSwitch(settings, context);
    ptt->key();
    ASSERT_TRUE(NewsArrives(*ptt, PttNews::Keyed)) << (said.lines.empty() ? "" : said.lines[0]);
    EXPECT_EQ(daemon.readPtt(), QStringLiteral("1"));
    ptt->release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return daemon.readPtt() == QStringLiteral("0"); }, 5000));
    ptt.reset();

    settings.hamlibModel = 0;
    // Making the switch with model 0 succeeds; the missing model only shows as a failed keying.
    // The message is looked for in the last line because `said` also served the first switch.
    ptt = MakePttSwitch(settings, context);
    ptt->key();
    ASSERT_TRUE(NewsArrives(*ptt, PttNews::KeyFailed));
    ASSERT_FALSE(said.lines.empty());
    EXPECT_NE(said.lines.back().find("HAMLIB_MODEL is not set"), std::string::npos) << said.lines.back();
}

// Pin n is bit n-1: pin 3 gives 1 << 2 = 0x04 and pin 8 gives 0x80. Byte 3 names the pin in both
// reports, while byte 2 carries its level, so a release clears byte 2 and keeps byte 3.
TEST(Cm108Ptt, ReportsSetTheChosenPinOnly)
{
    using Report = std::array<uint8_t, 5>;
    EXPECT_EQ(Cm108Report(3, true), (Report{0x00, 0x00, 0x04, 0x04, 0x00}));
    EXPECT_EQ(Cm108Report(3, false), (Report{0x00, 0x00, 0x00, 0x04, 0x00}));
    EXPECT_EQ(Cm108Report(1, true), (Report{0x00, 0x00, 0x01, 0x01, 0x00}));
    EXPECT_EQ(Cm108Report(8, true), (Report{0x00, 0x00, 0x80, 0x80, 0x00}));
    EXPECT_EQ(Cm108Report(8, false), (Report{0x00, 0x00, 0x00, 0x80, 0x00}));
}

TEST(Cm108Ptt, WritesLowAtOpenThenKeyAndReleaseAndFailsWhenTheNodeGoes)
{
    QTemporaryDir dir;
    const std::string node = dir.filePath(QStringLiteral("hidraw9")).toStdString();
    ASSERT_EQ(::mkfifo(node.c_str(), 0600), 0);
    // The reading end has to be open before the switch writes. Without O_NONBLOCK this open would
    // wait for a writer, which is made only further down on this same thread; the flag also lets
    // the polling read below return when the FIFO is empty.
    const int reader = ::open(node.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    Said said;
    PttSettings settings;
    settings.method = PttMethod::Cm108;
    settings.cm108Device = node;
    settings.cm108Gpio = 3;
    PttContext context;
    context.report = said.report();
    auto ptt = MakePttSwitch(settings, context);
    ptt->key();
    ASSERT_TRUE(NewsArrives(*ptt, PttNews::Keyed)) << (said.lines.empty() ? "" : said.lines[0]);
    ptt->release();
    std::vector<uint8_t> written;
    (void)QTest::qWaitFor(
        [&] {
            // A FIFO is a stream without report boundaries, so one read may bring part of a report
            // or several. Bytes are gathered until there are 15, three reports of five. A timeout
            // is not checked here, as the comparison then shows which bytes did come.
            uint8_t buffer[64];
            const ssize_t n = ::read(reader, buffer, sizeof buffer);
            if (n > 0)
                written.insert(written.end(), buffer, buffer + n);
            return written.size() >= 15;
        },
        5000);
    const std::vector<uint8_t> expected = {0, 0, 0, 4, 0,   // opened: low
                                           0, 0, 4, 4, 0,   // keyed
                                           0, 0, 0, 4, 0};  // released
    EXPECT_EQ(written, expected);

    // The node's reader gone: the write fails (EPIPE), a failed keying.
    ::close(reader);
    ptt->key();
    ASSERT_TRUE(NewsArrives(*ptt, PttNews::KeyFailed));
    ASSERT_FALSE(said.lines.empty());
    EXPECT_NE(said.lines[0].find("Broken pipe"), std::string::npos) << said.lines[0];
}

TEST(Cm108Ptt, AutoFindsTheHidrawNodeOnTheSoundCardsUsbDevice)
{
    // A small sysfs: card1 and hidraw0 on USB device 1-1, card0 on 1-2,
    // which has no HID interface, hidraw1 on 1-3 (another chip).
    QTemporaryDir dir;
    const QString sys = dir.path();
    // An ASSERT inside these helpers leaves only the helper. The test is marked failed but its
    // body runs on.
    auto mk = [&](const QString& path) { ASSERT_TRUE(QDir().mkpath(sys + path)); };
    auto file = [&](const QString& path) {
        QFile f(sys + path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("0d8c\n");
    };
    // The place of the link is taken below the temporary root, but the target is written as given.
    // Absolute targets therefore need `sys` in front, and relative ones must not have it.
    auto link = [&](const QString& target, const QString& at) {
        ASSERT_EQ(::symlink(target.toLocal8Bit().constData(), (sys + at).toLocal8Bit().constData()), 0);
    };
    const QString usb = QStringLiteral("/devices/pci0000:00/0000:00:14.0/usb1");
    for (const QString& device : {QStringLiteral("1-1"), QStringLiteral("1-2"), QStringLiteral("1-3")}) {
        mk(usb + QLatin1Char('/') + device);
        // Only the USB device directories get an idVendor, not the interfaces such as 1-1:1.0
        // below them. The content is the same for all three, so the match cannot rest on it.
        file(usb + QLatin1Char('/') + device + QStringLiteral("/idVendor"));
    }
    mk(usb + QStringLiteral("/1-1/1-1:1.0/sound/card1"));
    mk(usb + QStringLiteral("/1-2/1-2:1.0/sound/card0"));
    mk(usb + QStringLiteral("/1-1/1-1:1.3/0003:0D8C:0012.0001/hidraw/hidraw0"));
    mk(usb + QStringLiteral("/1-3/1-3:1.3/0003:0D8C:013C.0002/hidraw/hidraw1"));
    mk(QStringLiteral("/class/sound"));
    mk(QStringLiteral("/class/hidraw"));
    link(sys + usb + QStringLiteral("/1-1/1-1:1.0"), usb + QStringLiteral("/1-1/1-1:1.0/sound/card1/device"));
    link(sys + usb + QStringLiteral("/1-2/1-2:1.0"), usb + QStringLiteral("/1-2/1-2:1.0/sound/card0/device"));
    link(sys + usb + QStringLiteral("/1-1/1-1:1.0/sound/card1"), QStringLiteral("/class/sound/card1"));
    link(sys + usb + QStringLiteral("/1-2/1-2:1.0/sound/card0"), QStringLiteral("/class/sound/card0"));
    link(sys + usb + QStringLiteral("/1-3/1-3:1.3/0003:0D8C:013C.0002/hidraw/hidraw1"),
         QStringLiteral("/class/hidraw/hidraw1"));
    link(sys + usb + QStringLiteral("/1-1/1-1:1.3/0003:0D8C:0012.0001/hidraw/hidraw0"),
         QStringLiteral("/class/hidraw/hidraw0"));
    // Resolved from the hidraw0 directory that holds the link: one step up is hidraw, two steps up
    // is the HID device 0003:0D8C:0012.0001.
    link(QStringLiteral("../.."),
         usb + QStringLiteral("/1-1/1-1:1.3/0003:0D8C:0012.0001/hidraw/hidraw0/device"));
    link(QStringLiteral("../.."),
         usb + QStringLiteral("/1-3/1-3:1.3/0003:0D8C:013C.0002/hidraw/hidraw1/device"));

    std::string why;
    // Card 1 sits on interface 1-1:1.0 and hidraw0 on 1-1:1.3, so the two share only the device
    // 1-1. A failed search returns an empty string and puts the reason in `why`, which differs
    // between a card without a node (0) and a card that does not exist (2).
    EXPECT_EQ(Cm108NodeForCard(sys.toStdString(), 1, why), "/dev/hidraw0") << why;
    EXPECT_EQ(Cm108NodeForCard(sys.toStdString(), 0, why), "");
    EXPECT_NE(why.find("no hidraw node"), std::string::npos) << why;
    EXPECT_EQ(Cm108NodeForCard(sys.toStdString(), 2, why), "");
    EXPECT_NE(why.find("sound card 2"), std::string::npos) << why;

    // The card number is taken from the "hw:1,0" part; a name without one, such as "pulse", gives
    // -1.
    EXPECT_EQ(AlsaCardOf("USB Audio Device: - (hw:1,0)"), 1);
    EXPECT_EQ(AlsaCardOf("pulse"), -1);
}
