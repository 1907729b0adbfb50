// The rules of the setup dialog that need no widgets: its keystroke filters,
// the trimming and number reading of OK, and the arithmetic of the scan-range
// scroll bar.
#pragma once

#include <QString>
#include <cstdint>

// Keystroke filters. Each takes the code of a typed character (Latin-1) and
// returns the code to insert, or 0 to discard the key.
//
// Upper case by the character rules, where the upper-case form exists in the
// 8-bit character set (so "e" with an accent becomes its capital, while a
// letter whose capital lies outside it stays as typed).
int UpperKey(int keyAscii);
// Callsign box: upper case, then only "A"-"Z", "0"-"9" and "-" among the codes
// 32 to 255; control codes (Backspace and the like) pass.
int CallsignKey(int keyAscii);
// Interval box: among the codes 32 to 126 only digits; all others pass.
int IntervalKey(int keyAscii);

// Blanks removed from both ends (spaces only, as the profile's texts keep
// their tabs).
QString TrimSpaces(const QString& text);

// The number at the start of the interval box, rounded half to even; no
// number gives 0, and a number beyond the 32-bit range gives its nearest end.
int32_t IntervalMinutes(const QString& text);

// The scan-range scroll bar: it runs from 0 to the largest multiple of the
// step not above 500, and opens at the stored range rounded down (towards
// zero) to a multiple of the step, brought into that span.
struct RangeScroll {
    int step;
    int top;
    int value;
};
RangeScroll SetupRangeScroll(int stepSize, int scanRange);
