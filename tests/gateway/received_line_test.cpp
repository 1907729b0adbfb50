// Gathering one receiver's characters into lines.
#include <gtest/gtest.h>

#include <QStringList>

#include "gateway/ReceivedLine.h"

namespace {

// A step: characters as the receiver reports them, a "|" where it says the
// signal is gone.
QStringList Feed(ReceivedLine& line, const std::u16string& steps, QStringList* dropped = nullptr)
{
    // A line still unfinished when the steps run out is not returned but stays in the
    // ReceivedLine, so a caller can feed it further or look at its Text().
    QStringList lines;
    for (char16_t c : steps) {
        if (c == u'|') {
            // Restart() hands back the unfinished text, which is kept only if the caller passed a
            // list for it.
            const QString gone = line.Restart();
            if (dropped)
                dropped->append(gone);
        } else if (const std::optional<QString> whole = line.Add(c)) {
            lines.append(*whole);
        }
    }
    return lines;
}

// Each case lists every line that must come out, in order. An empty string in that list is a line
// of its own: "cut off |" and a carriage return give one empty line, not none.
TEST(ReceivedLine, CarriageReturnsEndLinesAndASignalGoneDropsTheUnfinishedOne)
{
    const struct {
        const char* name;
        std::u16string steps;
        QStringList lines;
    } cases[] = {
        {"a line", u"G4ABC>APRS:>hi\r", {QStringLiteral("G4ABC>APRS:>hi")}},
        {"line feeds are no part of it",
         u"G>A:x\r\nG>A:y\nz\r",
         {QStringLiteral("G>A:x"), QStringLiteral("G>A:yz")}},
        {"nor backspaces", u"G>A:ABC\bD\r", {QStringLiteral("G>A:ABCD")}},
        {"cut off, then the next station",
         u"N9RX>APRS:>this packet is c|N0RX>APRS:>next\r",
         {QStringLiteral("N0RX>APRS:>next")}},
        {"cut off, then only a carriage return", u"N9RX>APRS:>cut off |\r", {QString()}},
        {"a whole line is not touched", u"G>A:x\r|", {QStringLiteral("G>A:x")}},
        {"the signal gone twice", u"a||G>A:x\r", {QStringLiteral("G>A:x")}},
        {"codes beyond 8 bits are none (0x10D is no carriage return)",
         u"G>A:a\u010D\u0100b\r",
         {QStringLiteral("G>A:ab")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh gatherer for each case, so that no unfinished text leaks into the next.
        ReceivedLine line;
        EXPECT_EQ(Feed(line, c.steps), c.lines);
    }
}

TEST(ReceivedLine, RestartGivesBackWhatItDrops)
{
    ReceivedLine line;
    QStringList dropped;
    // The second "|" comes straight after "G>A:", so each break must give back only what was
    // gathered since the one before.
    Feed(line, u"N9RX>APRS:>cut|G>A:|", &dropped);
    EXPECT_EQ(dropped, QStringList({QStringLiteral("N9RX>APRS:>cut"), QStringLiteral("G>A:")}));
    EXPECT_TRUE(line.Text().isEmpty());
}

TEST(ReceivedLine, MoreThan300CharactersStartAfresh)
{
    const QString packet = QStringLiteral("G4ABC>APRS:");
    ReceivedLine line;
    // The header has 11 characters, so 289 "x" fill the line to exactly 300, the longest that
    // passes whole.
    const QString longest = packet + QString(ReceivedLine::kMaxLength - packet.size(), QLatin1Char('x'));
    EXPECT_EQ(Feed(line, (longest + QLatin1Char('\r')).toStdU16String()), QStringList{longest});
    // Of 350 characters only the last 49 remain.
    const QString noise(ReceivedLine::kMaxLength + 1, QLatin1Char('y'));
    // 301 "y" and these 11 + 38 = 49 characters make 350. The 301st empties the line and is not
    // kept itself, or a "y" would stand before the header.
    const QString tail = packet + QString(38, QLatin1Char('z'));
    EXPECT_EQ(Feed(line, (noise + tail + QLatin1Char('\r')).toStdU16String()), QStringList{tail});
}

}  // namespace
