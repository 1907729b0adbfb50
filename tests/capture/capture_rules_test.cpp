// The text tests behind locator capture, and the automatic capture machine
// fed received text on a clock the test drives.
#include <gtest/gtest.h>
#include <QStringList>
#include <vector>

#include "capture/ManualCapture.h"
#include "capture/Utils.h"
#include "capture/clsCapture.h"

namespace {

// Checks the rules that recognise callsigns and locators in text, and then the two users of such
// words: the automatic machine and the manual capture box. The word rules are plain functions run
// over tables of input and expected result. The machine tests push text into a clsCapture one
// character at a time, with a clock function that reads a local variable, and gather the frames it
// signals through GotLocator. The table rows each get a fresh machine, so no held call or
// half-read word passes from one row to the next.
TEST(CaptureRules, CallsignShape)
{
    // The rows with a slash stand on both sides of the length limit: a part of 7 characters passes
    // in VE3/G4ABCDE, while a part of 8 fails before the slash as well as after it. A second slash
    // fails whatever the lengths.
    const struct {
        const char* word;
        bool call;
    } cases[] = {
        {"G4ABC", true},         {"G4ABC/P", true},    {"EA8/G4ABC", true},
        {"IO91", true},         // a locator has call shape
        {"VE3/G4ABCDE", true},  // 11 characters, 7 after the "/"
        {"CQ", false},           {"TEST", false},      {"1234", false},
        {"G4A", false},          {"G4ABC/P/M", false}, {"G4ABCDEFG", false},
        {"G4ABCDEF/P", false},    // 8 before the "/"
        {"EA8/G4ABCDEF", false},  // 12 characters
        {"VE/G4ABCDEFG", false},  // 8 after the "/"
        {"g4abc", false},        {"G4-ABC", false},    {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsCallsign(QString::fromLatin1(c.word)), c.call) << c.word;
}

TEST(CaptureRules, LocatorShape)
{
    // The first letter pair runs from A to X, so XX99XX passes and IZ91 and YO91 fail; the last
    // pair fails on Y too. Lengths of 3, 5 and 7 are refused, and I091 fails because it has a zero
    // where a letter must stand.
    const struct {
        const char* word;
        bool locator;
    } cases[] = {
        {"IO91", true},     {"IO91WB", true},  {"AA00AA", true}, {"XX99XX", true}, {"IZ91", false},
        {"YO91", false},    {"IO91WY", false}, {"io91", false},  {"IO9", false},   {"IO91W", false},
        {"IO91WBA", false}, {"I091", false},   {"IOX1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsLocator(QString::fromLatin1(c.word)), c.locator) << c.word;
}

TEST(CaptureRules, TrimmingAndHomeCall)
{
    // Characters are cut from the two ends until a call character is met. A slash counts as one,
    // so " /G4ABC/ " loses only its blanks.
    const struct {
        const char* text;
        const char* trimmed;
    } trims[] = {
        {"--G4ABC/P,", "G4ABC/P"}, {"(G4ABC)", "G4ABC"}, {"g4abc", "4"},  // lower case is no call character
        {" /G4ABC/ ", "/G4ABC/"},  {"...", ""},          {"", ""},
    };
    for (const auto& c : trims)
        EXPECT_EQ(TrimToCallChars(QString::fromLatin1(c.text)).toStdString(), c.trimmed) << c.text;

    // The call is split at the first slash only and the longer side wins: A/B/CDE becomes A and
    // B/CDE, which gives B/CDE. An empty side loses to the other one.
    const struct {
        const char* call;
        const char* home;
    } homes[] = {
        {"G4ABC/P", "G4ABC"}, {"EA8/G4ABC", "G4ABC"}, {"AB/CD", "AB"},  // equal parts: the first
        {"G4ABC", "G4ABC"},   {"/G4ABC", "G4ABC"},    {"G4ABC/", "G4ABC"}, {"A/B/CDE", "B/CDE"},
    };
    for (const auto& c : homes)
        EXPECT_EQ(LongestCallPart(QString::fromLatin1(c.call)).toStdString(), c.home) << c.call;
}

// Received text, some minutes after the start.
struct Heard {
    double minutes;
    const char* text;
};

// One run of the machine. finalState is what intState() must return after the last piece of text:
// 2 in the row where a call is still held without its locator, 0 in the others.
struct MachineCase {
    const char* name;
    std::vector<Heard> heard;
    QStringList frames;  // what GotLocator carries, in order
    int16_t finalState;
};

TEST(CaptureMachine, PicksCallAndLocatorPairsOutOfReceivedText)
{
    // Most rows start with "x " because the first word is never evaluated, so a leading DE would
    // be lost. They end in a separator because a word is evaluated only once something ends it.
    // The two rows at 4.9 and 5.1 minutes enclose the time a call is held: the first still gives a
    // frame, the second does not.
    const MachineCase cases[] = {
        {"the CQ example", {{0, "CQ CQ DE G4ABC G4ABC LOC IO91WB K "}}, {"G4ABC>APZPSK:[IO91WB]"}, 0},
        {"lower case", {{0, "cq de g4abc pse k io91wb "}}, {"G4ABC>APZPSK:[IO91WB]"}, 0},
        {"IZ91 is no locator and keeps the call", {{0, "x DE G4ABC IZ91 "}}, {}, 2},
        {"IZ91 then a locator", {{0, "x DE G4ABC IZ91 IO91 "}}, {"G4ABC>APZPSK:[IO91]"}, 0},
        {"DE-G4ABC is one word", {{0, "x DE-G4ABC IO91WB "}}, {}, 0},
        {"G4ABC-9 is gathered as G4ABC9", {{0, "x DE G4ABC-9 IO91 "}}, {"G4ABC9>APZPSK:[IO91]"}, 0},
        {"11 characters after DE reset the machine", {{0, "x DE G4ABCDEFGHI IO91 "}}, {}, 0},
        {"the word after the long one is evaluated again",
         {{0, "x DE G4ABCDEFGHI DE G4ABC IO91 "}},
         {"G4ABC>APZPSK:[IO91]"},
         0},
        {"10 characters are still a word", {{0, "x DE G4ABC/QRPP IO91 "}}, {"G4ABC>APZPSK:[IO91]"}, 0},
        {"portable suffix", {{0, "x DE G4ABC/P IO91 "}}, {"G4ABC>APZPSK:[IO91]"}, 0},
        {"portable prefix", {{0, "x DE EA8/G4ABC IL18 "}}, {"G4ABC>APZPSK:[IL18]"}, 0},
        {"line ends, full stops and commas end words",
         {{0, "x\rDE\rG4ABC,IO91.\r"}},
         {"G4ABC>APZPSK:[IO91]"},
         0},
        {"a second DE abandons the held call",
         {{0, "x DE G4ABC DE G4XYZ IO91 "}},
         {"G4XYZ>APZPSK:[IO91]"},
         0},
        {"no callsign after DE", {{0, "x DE TEST IO91 "}}, {}, 0},
        {"the first word is never evaluated", {{0, "DE G4ABC IO91 "}}, {}, 0},
        {"one frame per DE", {{0, "x DE G4ABC IO91 IO92 "}}, {"G4ABC>APZPSK:[IO91]"}, 0},
        {"locator 4.9 minutes after the call",
         {{0, "x DE G4ABC "}, {4.9, "IO91WB "}},
         {"G4ABC>APZPSK:[IO91WB]"},
         0},
        {"locator 5.1 minutes after the call", {{0, "x DE G4ABC "}, {5.1, "IO91WB "}}, {}, 0},
        {"the window runs from the call, not the last word",
         {{0, "x DE G4ABC "}, {3, "QSL "}, {5.5, "IO91 "}},
         {},
         0},
        {"a late word of any kind resets", {{0, "x DE G4ABC "}, {6, "QSL "}, {6.1, "IO91 "}}, {}, 0},
    };
    for (const MachineCase& c : cases) {
        SCOPED_TRACE(c.name);
        const double start = 46000.25;
        double now = start;
        // The lambda reads now by reference, so an assignment to now moves the machine's clock
        // without a wait.
        clsCapture capture([&] { return now; });
        QStringList frames;
        // With no receiver object the lambda is called directly from within ProcessChar, so frames
        // is complete as soon as the last character is fed and no event loop has to run.
        QObject::connect(&capture, &clsCapture::GotLocator, [&](const QString& frame) { frames << frame; });
        for (const Heard& h : c.heard) {
            // The clock counts in days of 1440 minutes, so 5.1 minutes add about 0.00354. It moves
            // before the piece is fed, which gives all characters of one piece the same time.
            now = start + h.minutes / 1440.0;
            for (const char ch : std::string(h.text))
                capture.ProcessChar(QLatin1Char(ch));
        }
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(capture.intState(), c.finalState);
    }
}

TEST(CaptureMachine, ClearDropsTheHeldCallAndTheWordInProgress)
{
    double now = 46000.0;
    clsCapture capture([&] { return now; });
    QStringList frames;
    QObject::connect(&capture, &clsCapture::GotLocator, [&](const QString& frame) { frames << frame; });
    auto feed = [&](const char* text) {
        for (const char* p = text; *p; ++p)
            capture.ProcessChar(QLatin1Char(*p));
    };
    feed("x DE G4ABC ");
    // Makes sure there is a held call for Clear to drop; without one the test would pass for the
    // wrong reason.
    ASSERT_EQ(capture.intState(), 2);
    capture.Clear();  // a retune: another station from here on
    // IO91 would complete the pair if G4ABC were still held. The text then stops inside the next
    // callsign, with no separator to end it.
    feed("IO91 DE G4A");
    capture.Clear();  // in the middle of a word: its tail is not a call
    // If the second Clear left G4A in place, these letters would complete it to G4ABC and IO91
    // would give a frame.
    feed("BC IO91 ");
    EXPECT_TRUE(frames.isEmpty()) << frames.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(capture.intState(), 0);
}

TEST(CaptureMachine, EndlessTextWithoutSeparatorsIsNeverEvaluated)
{
    double now = 46000.0;
    clsCapture capture([&] { return now; });
    QStringList frames;
    QObject::connect(&capture, &clsCapture::GotLocator, [&](const QString& frame) { frames << frame; });
    for (const char c : std::string("x DE G4ABC "))
        capture.ProcessChar(QLatin1Char(c));
    // The clock stands still here, so the lost call cannot be put down to the time limit.
    for (int i = 0; i < 1000000; ++i)
        capture.ProcessChar(QLatin1Char("IO91"[i % 4]));
    // The blank ends the endless word, which is too long to be one and resets the machine. The
    // good locator after it therefore finds no held call.
    for (const char c : std::string(" IO91 "))
        capture.ProcessChar(QLatin1Char(c));
    EXPECT_TRUE(frames.isEmpty());
}

TEST(ManualCapture, DoubleClicksBuildTheFrameInTheBox)
{
    // Each row is the box before, the selected text and the box after. Selected text is put in
    // upper case here, so io91wb counts, although IsLocator itself refuses lower case. A locator
    // is added only when the box ends in the destination; otherwise it is taken for a call if the
    // box is empty, and changes nothing if it is not.
    const struct {
        const char* box;
        const char* selected;
        const char* after;
    } cases[] = {
        {"", "G4ABC", "G4ABC>APZPSK"},
        {"G4ABC>APZPSK", "io91wb", "G4ABC>APZPSK:[IO91WB]"},
        {"G4ABC>APZPSK:[IO91WB]", "IO92", "G4ABC>APZPSK:[IO91WB]"},  // a second locator does nothing
        {"", "IO91", "IO91>APZPSK"},                                 // alone, a locator has callsign shape
        {"   ", "IO91", "IO91>APZPSK"},                              // blanks count as empty
        {"G4ABC>APZPSK:[IO91WB]", "EA8/G4XYZ", "G4XYZ>APZPSK"},      // a call starts afresh
        {"typed by hand", "G4XYZ/P", "G4XYZ>APZPSK"},
        {"G4ABC>APZPSK ", "IO91", "G4ABC>APZPSK "},  // the box must end in the destination
        {"typed by hand", "IO91", "typed by hand"},
        {"G4ABC>APZPSK", " (G4XYZ), ", "G4XYZ>APZPSK"},  // trimmed to callsign characters
        {"G4ABC>APZPSK", "CQ", "G4ABC>APZPSK"},
        {"G4ABC>APZPSK", "...", "G4ABC>APZPSK"},
        {"G4ABC>APZPSK", "", "G4ABC>APZPSK"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CaptureBoxAfterDoubleClick(QString::fromLatin1(c.box), QString::fromLatin1(c.selected))
                      .toStdString(),
                  c.after)
            << "box \"" << c.box << "\", selected \"" << c.selected << "\"";
    }
}

}  // namespace
