/*
 * Turns typed text and stored numbers into values the setup dialog can use. The key filters map
 * one character code to another or to 0, and CallsignKey judges a key by the capital UpperKey
 * gives it. The number and scroll bar functions force their results into range instead of
 * reporting an error.
 */
#include "ui/SetupRules.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "shell/INI.h"

namespace {
constexpr int kHighestRange = 500;
}

int UpperKey(int keyAscii)
{
    if (keyAscii < 0 || keyAscii > 255)
        return keyAscii;
    // Code 233 becomes 201, but 255 has its capital at 376 and so stays 255.
    const char16_t upper = QChar(static_cast<char16_t>(keyAscii)).toUpper().unicode();
    return upper <= 255 ? upper : keyAscii;
}

int CallsignKey(int keyAscii)
{
    const int key = UpperKey(keyAscii);
    if (key < 32 || key > 255)
        return key;
    const bool allowed = (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9') || key == '-';
    return allowed ? key : 0;
}

int IntervalKey(int keyAscii)
{
    if (keyAscii < 32 || keyAscii > 126)
        return keyAscii;
    return keyAscii >= '0' && keyAscii <= '9' ? keyAscii : 0;
}

QString TrimSpaces(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == QLatin1Char(' '))
        ++first;
    // Text of blanks only has first equal to last by now, so the result is empty.
    while (last > first && text.at(last - 1) == QLatin1Char(' '))
        --last;
    return text.mid(first, last - first);
}

int32_t IntervalMinutes(const QString& text)
{
    const double rounded = RoundHalfEven(ProfileNumber(text));
    constexpr double kLowest = std::numeric_limits<int32_t>::min();
    constexpr double kHighest = std::numeric_limits<int32_t>::max();
    // Must come before the clamp, which lets NaN through to a cast that is undefined for it.
    if (std::isnan(rounded))
        return 0;
    return static_cast<int32_t>(std::clamp(rounded, kLowest, kHighest));
}

RangeScroll SetupRangeScroll(int stepSize, int scanRange)
{
    // The step is 10..50 once the settings are loaded; never divide by zero.
    const int step = std::max(1, stepSize);
    // With step 30 the top is 30 * 16 = 480; a stored range of 100 opens at 90, and one of -100 at
    // 0.
    const int top = step * (kHighestRange / step);
    const int rounded = step * (scanRange / step);  // truncates towards zero
    return {step, top, std::clamp(rounded, 0, top)};
}
