// The modem functions on the real engine, with recordings as the sound card
// (no card is needed): notifications reach the window in order, PTT keys for
// the whole transmission and is released on every way out of it.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/ioctl.h>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "modem/EngineModem.h"
#include "modem/MessageHook.h"

namespace {

struct Lines {
    int now = 0;
    int leftUpAtClose = 0;
};

class RecordedLines final : public SerialLines {
public:
    explicit RecordedLines(Lines& l) : m_lines(l) {}
    ~RecordedLines() override { m_lines.leftUpAtClose |= m_lines.now; }
    bool raise(int lines) override { return (m_lines.now |= lines), true; }
    bool lower(int lines) override { return (m_lines.now &= ~lines), true; }

private:
    Lines& m_lines;
};

struct Window final : ISubclass {
    struct Message {
        uint32_t iMsg;
        int32_t wParam;
        bool keyedAtArrival;
        int32_t lParam;
    };
    std::vector<Message> messages;
    const Lines* lines = nullptr;
    int32_t MsgResponse() const override { return 0; }
    void SetMsgResponse(int32_t) override {}
    int32_t WindowProc(Hwnd, uint32_t iMsg, int32_t wParam, int32_t lParam) override
    {
        messages.push_back({iMsg, wParam, lines->now != 0, lParam});
        return 0;
    }
    int count(uint32_t iMsg) const
    {
        int n = 0;
        for (const Message& m : messages)
            n += m.iMsg == iMsg;
        return n;
    }
};

class EngineModemTest : public ::testing::Test {
protected:
    static constexpr uint32_t kMessages[]
        = {MSG_PSK_DATA_READY, MSG_PSK_CHAR_READY,     MSG_PSK_STATUS_CHANGE,
           MSG_PSK_IMD_READY,  MSG_PSK_RX_LINE_BROKEN, MSG_PSK_TX_CHAR_SENT};
    void SetUp() override
    {
        SF_INFO info{};
        info.samplerate = 8000;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* silent = sf_open(rxPath().c_str(), SFM_WRITE, &info);
        ASSERT_NE(silent, nullptr);
        sf_close(silent);  // an empty recording: the receiver hears silence
        EngineModemOptions options{rxPath(), txPath(), {dir.path().toStdString()}};
        modem = std::make_unique<EngineModem>(options, [this](const std::string&, std::string&) {
            return std::make_unique<RecordedLines>(lines);
        });
        window.lines = &lines;
        for (uint32_t m : kMessages)
            AttachMessage(&window, hwnd(), m);
        modem->SetComPort(1, 3);
        ASSERT_EQ(modem->StartSoundCard(hwnd(), -1, 1), 0) << "recordings on both sides need no card";
    }
    void TearDown() override
    {
        modem.reset();
        for (uint32_t m : kMessages)
            DetachMessage(&window, hwnd(), m);
    }
    Hwnd hwnd() const { return reinterpret_cast<Hwnd>(&window); }
    std::string rxPath() const { return dir.filePath(QStringLiteral("rx.wav")).toStdString(); }
    std::string txPath() const { return dir.filePath(QStringLiteral("tx.wav")).toStdString(); }

    QTemporaryDir dir;
    Lines lines;
    Window window;
    std::unique_ptr<EngineModem> modem;
};

}  // namespace

// A short transmission ended by control code 1: keyed from fnStartTX until
// the end is reported, and the end arrives after PTT has dropped.
TEST_F(EngineModemTest, KeysForTheWholeTransmissionAndReportsTheEndUnkeyed)
{
    modem->StartTX(0);
    EXPECT_EQ(lines.now, TIOCM_RTS | TIOCM_DTR) << "keyed before the first sample is made";
    modem->SendTXString("hi");
    modem->SendTXCharacter(1, -1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.count(MSG_PSK_STATUS_CHANGE) > 0; }, 20000));
    EXPECT_EQ(lines.now, 0);
    const auto status
        = std::find_if(window.messages.begin(), window.messages.end(),
                       [](const Window::Message& m) { return m.iMsg == MSG_PSK_STATUS_CHANGE; });
    EXPECT_EQ(status->wParam, 0);
    EXPECT_FALSE(status->keyedAtArrival) << "the program must not hear of the end while the radio is keyed";
    // Data notifications kept coming while transmitting.
    const int before = static_cast<int>(status - window.messages.begin());
    int dataWhileKeyed = 0;
    for (int i = 0; i < before; ++i)
        dataWhileKeyed += window.messages[i].iMsg == MSG_PSK_DATA_READY && window.messages[i].keyedAtArrival;
    EXPECT_GE(dataWhileKeyed, 4) << "the transmission lasted more than a second";
}

// Each character is reported once it has gone out, while the radio is still
// keyed and before the end, with where it ends on the count of airtime
// handed over.
TEST_F(EngineModemTest, ReportsEachCharacterSentBeforeTheEnd)
{
    modem->StartTX(0);
    const uint32_t before = modem->GetTXBitsHanded();
    modem->SendTXString("hi");
    EXPECT_EQ(modem->GetTXBitsHanded(), before + psk31::varicodeBits("hi"));
    modem->SendTXCharacter(1, -1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.count(MSG_PSK_STATUS_CHANGE) > 0; }, 20000));
    std::vector<Window::Message> sent;
    for (const Window::Message& m : window.messages) {
        if (m.iMsg == MSG_PSK_STATUS_CHANGE)
            break;
        if (m.iMsg == MSG_PSK_TX_CHAR_SENT)
            sent.push_back(m);
    }
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].wParam, 'h');
    EXPECT_EQ(sent[1].wParam, 'i');
    EXPECT_EQ(static_cast<uint32_t>(sent[0].lParam), before + psk31::varicodeBits('h'));
    EXPECT_EQ(static_cast<uint32_t>(sent[1].lParam), before + psk31::varicodeBits("hi"));
    EXPECT_TRUE(sent[0].keyedAtArrival && sent[1].keyedAtArrival);
}

TEST_F(EngineModemTest, EveryWayOutOfATransmissionUnkeys)
{
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"abort", [&] { modem->AbortTX(); }},
        {"card stopped", [&] { modem->StopSoundCard(); }},
        {"card restarted", [&] { modem->StartSoundCard(hwnd(), -1, 1); }},
        {"modem closed", [&] { modem.reset(); }},
    };
    for (const auto& [name, leave] : ways) {
        SCOPED_TRACE(name);
        if (!modem)
            break;
        modem->StartSoundCard(hwnd(), -1, 1);
        modem->StartTX(0);
        modem->SendTXString("a long line that is still on the air when we leave");
        ASSERT_NE(lines.now, 0);
        leave();
        EXPECT_EQ(lines.now, 0);
        EXPECT_EQ(lines.leftUpAtClose, 0);
    }
}

TEST_F(EngineModemTest, WithoutRunningAudioTheRadioIsNotKeyed)
{
    modem->StopSoundCard();
    modem->StartTX(0);
    EXPECT_EQ(lines.now, 0);
}

// The sound card is away for hours: every watchdog retry stops it, and every
// tick flushes lines into it. None of that may go out once the card is back
// (it was dropped with the restart), let alone unkeyed.
TEST_F(EngineModemTest, NothingFromBeforeAnOutageGoesOutAfterIt)
{
    QTest::qWait(300);                           // the card has been running
    for (int retry = 0; retry < 400; ++retry) {  // more than six hours of retries
        modem->StopSoundCard();                  // the restart, whose start then fails
        modem->StartTX(0);
        modem->SendTXString("\rPRE\rOLD>APRS:stale " + std::to_string(retry) + "\r");
        modem->SendTXCharacter(1, -1);
    }
    EXPECT_EQ(modem->GetTXBufferSpace(), 0) << "no audio: nothing may be handed over";
    EXPECT_EQ(modem->GetTXBitsRemaining(), 0);
    ASSERT_EQ(modem->StartSoundCard(hwnd(), -1, 1), 0);
    QTest::qWait(3000);
    EXPECT_EQ(lines.now, 0);
    modem.reset();  // closes the recording

    SF_INFO info{};
    SNDFILE* tx = sf_open(txPath().c_str(), SFM_READ, &info);
    ASSERT_NE(tx, nullptr);
    std::vector<int16_t> audio(static_cast<std::size_t>(info.frames));
    sf_read_short(tx, audio.data(), info.frames);
    sf_close(tx);
    ASSERT_GT(audio.size(), 8000u);
    EXPECT_TRUE(std::all_of(audio.begin(), audio.end(), [](int16_t s) { return s == 0; }))
        << "something was transmitted after the outage";
}

// A stop of the card (the watchdog's restart begins with one) breaks the
// received line, through the same path as the characters: whatever the card
// brings next is another signal.
TEST_F(EngineModemTest, AStopOfTheCardBreaksTheReceivedLine)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.count(MSG_PSK_RX_LINE_BROKEN) > 0; }, 5000))
        << "the start stops the card first";
    window.messages.clear();
    modem->StopSoundCard();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.count(MSG_PSK_RX_LINE_BROKEN) > 0; }, 5000));
    const auto broken
        = std::find_if(window.messages.begin(), window.messages.end(),
                       [](const Window::Message& m) { return m.iMsg == MSG_PSK_RX_LINE_BROKEN; });
    EXPECT_EQ(broken->wParam, static_cast<int32_t>(psk31::LineBreak::AudioStopped));
}

// fnSendTXString takes a line whole or not at all.
TEST_F(EngineModemTest, TextTheBufferCannotHoldIsRefusedWholeNotCut)
{
    const int32_t space = modem->GetTXBufferSpace();
    ASSERT_GT(space, 1000);
    modem->SendTXString(std::string(static_cast<std::size_t>(space) + 1, 'e'));
    EXPECT_EQ(modem->GetTXBitsRemaining(), 0);
    EXPECT_EQ(modem->GetTXBufferSpace(), space);
    modem->SendTXString("ee\r");
    EXPECT_EQ(modem->GetTXBitsRemaining(), 4 + 4 + 7);
    EXPECT_EQ(modem->GetTXBufferSpace(), space - 3);
}
