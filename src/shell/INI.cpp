// The profile store: our own reader and writer for the INI file beside the
// program, and the INI module's conventions on top of them.
#include "shell/INI.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "shell/WholeFile.h"

namespace {

const QString kMissingSentinel = QStringLiteral("$!*%");
const QString kEmptyValue = QStringLiteral("\"\"");

bool IsBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

QString TrimBlanks(QStringView text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    return text.mid(first, last - first).toString();
}

bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The name of a "[section]" line; nullopt for any other line.
std::optional<QString> SectionName(const QString& line)
{
    const QString trimmed = TrimBlanks(line);
    if (!trimmed.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
    return TrimBlanks(QStringView(trimmed).mid(1, close < 0 ? -1 : close - 1));
}

// The key of a "key=value" line; nullopt for comments and lines without "=",
// which are kept in the file but never match a key.
std::optional<QString> KeyName(const QString& line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return std::nullopt;
    const QString key = TrimBlanks(QStringView(line).left(eq));
    if (key.startsWith(QLatin1Char(';')))
        return std::nullopt;
    return key;
}

// The file as lines without their ends (CR LF or a lone LF). nullopt when the
// file exists but cannot be read; a missing file is empty.
std::optional<QStringList> ReadLines(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return QStringList();
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QStringList lines = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();  // the end of the last line, not a line of its own
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
}

// Profiles whose last write failed: that is said once, and again only after
// a write has succeeded in between, so a full disk does not flood the log.
QSet<QString>& UnwritableFiles()
{
    static QSet<QString> files;
    return files;
}

bool WriteFailed(const QString& path, const QString& why)
{
    if (!UnwritableFiles().contains(path)) {
        UnwritableFiles().insert(path);
        std::fprintf(stderr,
                     "sonvale: cannot write the profile %s: %s; the file keeps what it held before, and "
                     "settings changed now are not saved\n",
                     qPrintable(path), qPrintable(why));
        std::fflush(stderr);
    }
    return false;
}

// Replaces the file whole (see ReplaceWholeFile): readers see either the old
// or the new profile, also when the disk is full.
bool ReplaceFile(const QString& path, const QStringList& lines)
{
    // A read-only profile stays as it is, even for a user whom the system
    // would let replace it.
    const QFileInfo info(path);
    if (info.exists() && !(info.permissions() & QFileDevice::WriteOwner))
        return WriteFailed(path, QStringLiteral("it is read-only"));
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += line.toLatin1();
        bytes += "\r\n";
    }
    const QString why = ReplaceWholeFile(path, bytes);
    if (!why.isEmpty())
        return WriteFailed(path, why);
    UnwritableFiles().remove(path);
    return true;
}

// Where the first section of that name starts (its header line) and ends
// (the next header or the end of the file); begin is -1 when there is none.
struct SectionSpan {
    qsizetype begin = -1;
    qsizetype end = -1;
};

SectionSpan FindSection(const QStringList& lines, const QString& section)
{
    SectionSpan span;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const std::optional<QString> name = SectionName(lines[i]);
        if (!name)
            continue;
        if (span.begin >= 0) {
            span.end = i;
            return span;
        }
        if (SameName(*name, section))
            span.begin = i;
    }
    if (span.begin >= 0)
        span.end = lines.size();
    return span;
}

qsizetype FindKey(const QStringList& lines, const SectionSpan& span, const QString& key)
{
    for (qsizetype i = span.begin + 1; i < span.end; ++i) {
        const std::optional<QString> name = KeyName(lines[i]);
        if (name && SameName(*name, key))
            return i;
    }
    return -1;
}

QString Unquoted(const QString& value)
{
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

int DigitValue(char c, int base)
{
    int d = -1;
    if (c >= '0' && c <= '9')
        d = c - '0';
    else if (c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
    return d < base ? d : -1;
}

// Length of the run of decimal digits starting at i.
std::size_t DigitRun(const std::string& s, std::size_t i)
{
    std::size_t n = 0;
    while (i + n < s.size() && DigitValue(s[i + n], 10) >= 0)
        ++n;
    return n;
}

// Shortest plain decimal text that reads back as the same value.
template <typename Real>
QString ShortestDecimal(Real value)
{
    if (value == 0)
        return QStringLiteral("0");  // also for -0
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc())
        return QStringLiteral("0");
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

}  // namespace

// ---- the reader and writer underneath -----------------------------------------

QString ProfileRead(const QString& file, const QString& section, const QString& key,
                    const QString& defaultValue, int bufferSize)
{
    if (bufferSize <= 0)
        return {};
    QString value = defaultValue;
    if (const std::optional<QStringList> lines = ReadLines(file)) {
        const SectionSpan span = FindSection(*lines, section);
        const qsizetype at = span.begin >= 0 ? FindKey(*lines, span, key) : -1;
        if (at >= 0) {
            const QString& line = (*lines)[at];
            value = Unquoted(TrimBlanks(QStringView(line).mid(line.indexOf(QLatin1Char('=')) + 1)));
        }
    }
    return value.left(bufferSize - 1);
}

QString ProfileReadProblem(const QString& file)
{
    const QByteArray name = QFile::encodeName(file);
    struct stat info;
    if (::stat(name.constData(), &info) != 0)
        return {};  // no file: the reader gives the defaults, the writer makes one
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("it is a folder");
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    ::close(fd);
    return {};
}

bool ProfileWrite(const QString& file, const QString& section, const QString& key,
                  const std::optional<QString>& value)
{
    std::optional<QStringList> read = ReadLines(file);
    if (!read)
        return false;
    QStringList& lines = *read;
    std::optional<QString> text = value;
    if (text) {
        // A line break inside a value would split it into lines of its own.
        text->remove(QLatin1Char('\r'));
        text->remove(QLatin1Char('\n'));
    }

    const SectionSpan span = FindSection(lines, section);
    if (span.begin < 0) {
        if (!text)
            return true;  // nothing to delete
        if (!lines.isEmpty() && !TrimBlanks(lines.last()).isEmpty())
            lines.append(QString());  // a blank line between sections
        lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        lines.append(key + QLatin1Char('=') + *text);
        return ReplaceFile(file, lines);
    }

    const qsizetype at = FindKey(lines, span, key);
    if (at >= 0) {
        if (text)
            lines[at] = *KeyName(lines[at]) + QLatin1Char('=') + *text;  // the key keeps its spelling
        else
            lines.removeAt(at);
        return ReplaceFile(file, lines);
    }
    if (!text)
        return true;
    // After the section's last non-blank line, so blank lines that separate
    // it from the next section stay where they are.
    qsizetype insertAt = span.end;
    while (insertAt - 1 > span.begin && TrimBlanks(lines[insertAt - 1]).isEmpty())
        --insertAt;
    lines.insert(insertAt, key + QLatin1Char('=') + *text);
    return ReplaceFile(file, lines);
}

// ---- the INI module -----------------------------------------------------------

QString IniReadRaw(const QString& file, const QString& section, const QString& key,
                   const QString& defaultValue)
{
    return ProfileRead(file, section, key, defaultValue, 500);
}

QString IniReadString(const QString& file, const QString& section, const QString& key,
                      const QString& defaultValue)
{
    const QString stored = IniReadRaw(file, section, key, kMissingSentinel);
    if (stored != kMissingSentinel)
        return stored;
    // Missing: write the default so the file shows every setting. The reader
    // drops blanks at the ends of a value, so such a default goes in quotes.
    QString text = defaultValue;
    if (!text.isEmpty() && (IsBlank(text.front()) || IsBlank(text.back())))
        text = QLatin1Char('"') + text + QLatin1Char('"');
    IniWriteString(file, section, key, text);
    return defaultValue;
}

bool IniIsTrue(const QString& text)
{
    const QString upper = text.toUpper();
    return upper == QLatin1String("TRUE") || upper == QLatin1String("YES") || upper == QLatin1String("1")
           || upper == QLatin1String("ON");
}

QString IniBoolText(bool flag) { return flag ? QStringLiteral("TRUE") : QStringLiteral("FALSE"); }

int16_t IniWriteBool(const QString& file, const QString& section, const QString& key, bool flag)
{
    return static_cast<int16_t>(IniWriteString(file, section, key, IniBoolText(flag)));
}

int32_t IniWriteString(const QString& file, const QString& section, const QString& key, const QString& value)
{
    // An empty value is written visibly, so it is not mistaken for a lost one.
    return ProfileWrite(file, section, key, value.isEmpty() ? kEmptyValue : value) ? 1 : 0;
}

int32_t IniWriteString(const QString& file, const QString& section, const QString& key, double value)
{
    return IniWriteString(file, section, key, GeneralNumber(value));
}

bool IniDeleteKey(const QString& file, const QString& section, const QString& key)
{
    return ProfileWrite(file, section, key, std::nullopt);
}

// ---- the profile number rule ----------------------------------------------------

double ProfileNumber(const QString& text)
{
    // Blanks, tabs and line feeds do not count anywhere; anything outside
    // ASCII ends the number.
    std::string s;
    s.reserve(static_cast<std::size_t>(text.size()));
    for (QChar c : text) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n'))
            continue;
        s += c.unicode() < 128 ? static_cast<char>(c.unicode()) : '\x7f';
    }

    if (s.size() >= 2 && s[0] == '&') {
        const char prefix = s[1];
        const int base = (prefix == 'H' || prefix == 'h') ? 16 : (prefix == 'O' || prefix == 'o') ? 8 : 0;
        double value = 0;
        for (std::size_t i = 2; base != 0 && i < s.size() && DigitValue(s[i], base) >= 0; ++i)
            value = value * base + DigitValue(s[i], base);
        return value;
    }

    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    const std::size_t start = i;
    std::size_t digits = DigitRun(s, i);
    i += digits;
    if (i < s.size() && s[i] == '.') {
        const std::size_t fraction = DigitRun(s, i + 1);
        digits += fraction;
        i += 1 + fraction;
    }
    if (digits == 0)
        return 0;
    bool negativeExponent = false;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            negativeExponent = s[j++] == '-';
        const std::size_t exponentDigits = DigitRun(s, j);
        if (exponentDigits > 0)
            i = j + exponentDigits;
    }
    double value = 0;
    const auto result = std::from_chars(s.data() + start, s.data() + i, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range)
        value = negativeExponent ? 0.0 : std::numeric_limits<double>::infinity();
    return negative ? -value : value;
}

double RoundHalfEven(double value)
{
    const double below = std::floor(value);
    const double fraction = value - below;
    if (fraction < 0.5)
        return below;
    if (fraction > 0.5)
        return below + 1;
    return std::fmod(below, 2.0) == 0 ? below : below + 1;
}

namespace {
template <typename Int>
std::optional<Int> ProfileInteger(const QString& text)
{
    const double value = RoundHalfEven(ProfileNumber(text));
    if (!(value >= std::numeric_limits<Int>::min() && value <= std::numeric_limits<Int>::max()))
        return std::nullopt;
    return static_cast<Int>(value);
}
}  // namespace

std::optional<int16_t> ProfileInt16(const QString& text) { return ProfileInteger<int16_t>(text); }
std::optional<int32_t> ProfileInt32(const QString& text) { return ProfileInteger<int32_t>(text); }

QString GeneralNumber(double value) { return ShortestDecimal(value); }
QString GeneralNumberSingle(float value) { return ShortestDecimal(value); }
