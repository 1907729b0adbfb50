// The profile number rule and the general number form.
#include <gtest/gtest.h>

#include "shell/INI.h"

namespace {

TEST(NumberRule, TakesTheLongestLeadingNumber)
{
    struct Case {
        const char* text;
        double value;
    };
    // Blanks, tabs and line feeds are skipped even inside a number, so "12 00" is 1200, but a
    // carriage return ends it: "12\r3" is 12. An exponent counts only with digits, so "2e+" is 2.
    // After &H or &O the digits are hexadecimal or octal, and "&o18" stops at the 8 and gives 1.
    // Text with no number at its start gives 0.
    const Case cases[] = {
        {"1200", 1200}, {"12 00", 1200}, {" \t1\n2 ", 12},  {"25 Hz", 25},  {"abc", 0},  {"", 0},
        {"-", 0},       {".", 0},        {"-3.5", -3.5},    {"+7", 7},      {".5", 0.5}, {"5.", 5},
        {"1.2.3", 1.2}, {"1e3", 1000},   {"1.5E+2", 150},   {"25e-1", 2.5}, {"2e", 2},   {"2e+", 2},
        {"&H10", 16},   {"&h1f", 31},    {"&HFFFF", 65535}, {"&O17", 15},   {"&o18", 1}, {"&H", 0},
        {"&X12", 0},    {"12\r3", 12},   {"1,5", 1},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ProfileNumber(QString::fromLatin1(c.text)), c.value) << '"' << c.text << '"';
}

TEST(NumberRule, IntegersRoundHalfToEvenAndMustFitTheirWidth)
{
    struct Case {
        const char* text;
        std::optional<int16_t> int16;
        std::optional<int32_t> int32;
    };
    // A tie goes to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. The range is checked after
    // rounding: 32767.5 becomes 32768, which fits 32 bits but not 16. A value outside the width
    // gives no result instead of a clipped one.
    const Case cases[] = {
        {"2.5", 2, 2},
        {"3.5", 4, 4},
        {"-2.5", -2, -2},
        {"2.5000001", 3, 3},
        {"&H10", 16, 16},
        {"32767", 32767, 32767},
        {"32767.5", std::nullopt, 32768},  // rounds up past the 16-bit limit
        {"-32768", -32768, -32768},
        {"-32769", std::nullopt, -32769},
        {"40000", std::nullopt, 40000},
        {"2147483647", std::nullopt, 2147483647},
        {"2147483648", std::nullopt, std::nullopt},
        {"1e999", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ProfileInt16(QString::fromLatin1(c.text)), c.int16);
        EXPECT_EQ(ProfileInt32(QString::fromLatin1(c.text)), c.int32);
    }
}

TEST(NumberRule, GeneralNumberFormReadsBackAsTheSameValue)
{
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {1200, "1200"},
        {-5, "-5"},
        {0, "0"},
        {-0.0, "0"},
        {3577.5, "3577.5"},
        {0.25, "0.25"},
        {1e15, "1000000000000000"},
        {-2147483648.0, "-2147483648"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GeneralNumber(c.value).toStdString(), c.text);
        EXPECT_EQ(ProfileNumber(GeneralNumber(c.value)), c.value);
    }
    // A single float is written with the digits it holds, not its double's.
    EXPECT_EQ(GeneralNumberSingle(3577.1f).toStdString(), "3577.1");
    // The text need only lead back to the same float, so the double read from it is narrowed
    // before the comparison.
    EXPECT_EQ(static_cast<float>(ProfileNumber(GeneralNumberSingle(1234.5678f))), 1234.5678f);
}

}  // namespace
