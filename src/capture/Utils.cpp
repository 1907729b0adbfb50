/*
 * Classifies words of received text by shape, as callsign or locator, and cuts them down to the
 * part wanted. The character ranges are upper case only, so callers convert first.
 */
#include "capture/Utils.h"

bool IsCallChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'/';
}

QString TrimToCallChars(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && !IsCallChar(text.at(begin)))
        ++begin;
    while (end > begin && !IsCallChar(text.at(end - 1)))
        --end;
    // With no call character in the text, begin meets end and the result is empty.
    return text.mid(begin, end - begin);
}

QString LongestCallPart(const QString& text)
{
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return text;
    const QString before = text.left(slash);
    const QString after = text.mid(slash + 1);
    return after.size() > before.size() ? after : before;
}

bool IsCallsign(const QString& word)
{
    if (word.size() < 4 || word.size() > 11)
        return false;
    const qsizetype slash = word.indexOf(QLatin1Char('/'));
    // EA8/G4ABCD has 10 characters, 3 before the slash and 10 - 3 - 1 = 6 after it, and passes;
    // G4ABCDEF has 8 and no slash, and fails.
    if (word.size() > 7 && (slash < 0 || slash > 7 || word.size() - slash - 1 > 7))
        return false;
    bool letter = false;
    bool digit = false;
    int slashes = 0;
    for (const QChar c : word) {
        if (!IsCallChar(c))
            return false;
        letter = letter || c.isLetter();
        digit = digit || c.isDigit();
        slashes += c == QLatin1Char('/');
    }
    return letter && digit && slashes <= 1;
}

bool IsLocator(const QString& word)
{
    // Checked first, so the indexing below stays in range.
    if (word.size() != 4 && word.size() != 6)
        return false;
    auto field = [](QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('X'); };
    auto digit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    return field(word[0]) && field(word[1]) && digit(word[2]) && digit(word[3])
           && (word.size() == 4 || (field(word[4]) && field(word[5])));
}
