// Cutting one connection's bytes into lines.
#include <gtest/gtest.h>

#include "gateway/ClientLineBuffer.h"

namespace {

QStringList Lines(std::initializer_list<const char*> items)
{
    QStringList list;
    for (const char* item : items)
        list.append(QString::fromLatin1(item));
    return list;
}

TEST(ClientLineBuffer, CarriageReturnEndsALineAndLineFeedsAreIgnored)
{
    ClientLineBuffer buffer;
    EXPECT_EQ(buffer.Take("A1\r\nA2\n\rA3\nA4\r\r"), Lines({"A1", "A2", "A3A4", ""}));
    EXPECT_EQ(buffer.Take("part"), QStringList());
    EXPECT_EQ(buffer.Take(" two\r"), Lines({"part two"}));
}

TEST(ClientLineBuffer, EightBitBytesBecomeLatin1Characters)
{
    ClientLineBuffer buffer;
    const QStringList lines = buffer.Take("\xE9\xFF\r");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0], QString(QChar(0xE9)) + QChar(0xFF));
}

TEST(ClientLineBuffer, OverLongLineIsDroppedUpToItsCarriageReturn)
{
    const QByteArray longest(ClientLineBuffer::kMaxLineLength, 'x');
    ClientLineBuffer buffer;
    EXPECT_EQ(buffer.Take(longest + "\r"), QStringList{QString::fromLatin1(longest)});

    // One character more: nothing of it is handed on, in one piece or many,
    // and the next line is whole again.
    EXPECT_EQ(buffer.Take(longest), QStringList());
    EXPECT_EQ(buffer.Take("y\n"), QStringList());
    EXPECT_EQ(buffer.pending(), 0);
    EXPECT_EQ(buffer.Take(longest + "more\rG4ABC>APRS:ok\r"), Lines({"G4ABC>APRS:ok"}));
}

}  // namespace
