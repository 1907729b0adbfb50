// The profile reader, writer and number rule fed arbitrary files and values.
// A hand-edited or damaged profile must never crash the program, a value
// written must read back, and every number the rule writes must read back as
// the same number.
#include <unistd.h>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "shell/INI.h"

#include "fuzz_check.h"

namespace {

const QString& ProfilePath()
{
    static const QString path
        = QDir::tempPath() + QStringLiteral("/sonvale-fuzz-profile-%1.INI").arg(::getpid());
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = QString::fromLatin1(bytes);

    // The number rule on the whole input as text.
    const double number = ProfileNumber(text);
    ProfileInt16(text);
    ProfileInt32(text);
    if (std::isfinite(number)) {
        Check(ProfileNumber(GeneralNumber(number)) == number, "a written number reads back the same");
        const double rounded = RoundHalfEven(number);
        Check(std::fabs(rounded - number) <= 0.5, "rounding moves at most a half");
    }

    // The input as a profile file.
    {
        QFile file(ProfilePath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(bytes);
    }
    // Section and key names taken from the input itself, so the fuzzer can
    // reach names it has planted in the file.
    const qsizetype cut = bytes.isEmpty() ? 0 : static_cast<uint8_t>(bytes[0]) % (bytes.size() + 1);
    const QString section = text.left(cut).section(QLatin1Char('\n'), 0, 0).left(40);
    const QString key = text.mid(cut, 12).section(QLatin1Char('='), 0, 0);
    for (const QString& s : {section, QStringLiteral("SETUP"), QStringLiteral("SERVER")}) {
        IniReadRaw(ProfilePath(), s, key, QStringLiteral("d"));
        ProfileRead(ProfilePath(), s, key, QString(), 500);
    }
    // Writing into whatever the file holds keeps the value readable. Names
    // that cannot be written as such (brackets, "=", line ends, blanks at
    // their edges) are left to the reader.
    const QString value = QStringLiteral("v%1").arg(size);
    const bool writableName = !key.isEmpty() && key.trimmed() == key && !key.contains(QLatin1Char('['))
                              && !key.contains(QLatin1Char(';')) && !key.contains(QLatin1Char('\r'))
                              && !key.contains(QLatin1Char('\n')) && !key.contains(QLatin1Char('='));
    if (writableName && ProfileWrite(ProfilePath(), QStringLiteral("SETUP"), key, value))
        Check(IniReadRaw(ProfilePath(), QStringLiteral("SETUP"), key, QString()) == value,
              "a written value reads back");
    IniDeleteKey(ProfilePath(), QStringLiteral("SETUP"), key);
    QFile::remove(ProfilePath());
    return 0;
}
