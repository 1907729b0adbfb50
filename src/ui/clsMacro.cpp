#include "ui/clsMacro.h"

#include <QFile>

#include <optional>

#include "ui/SetupRules.h"

namespace {

// The first line of a text file: up to a carriage return or line feed.
// Nothing when the file cannot be read or holds no line at all.
std::optional<QString> FirstLine(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return std::nullopt;
    qsizetype end = 0;
    while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
        ++end;
    return QString::fromLatin1(bytes.left(end));
}

}  // namespace

void clsMacro::Init(int16_t intIndex, const QString& strApppath)
{
    m_folder = strApppath;
    m_number = intIndex;
    const QString n = QString::number(intIndex);

    const QString macroFile = strApppath + QStringLiteral("MACRO") + n + QStringLiteral(".TXT");
    if (QFile::exists(macroFile)) {
        QFile file(macroFile);
        if (!file.open(QIODevice::ReadOnly))
            return;
        m_text = QString::fromLatin1(file.readAll());  // the profile's 8-bit character set
    }

    const QString tooltipFile = strApppath + QStringLiteral("TTIP") + n + QStringLiteral(".TXT");
    if (!QFile::exists(tooltipFile))
        return;
    const std::optional<QString> line = FirstLine(tooltipFile);
    if (!line)
        return;  // an empty or unreadable file sets no tooltip
    if (m_strMacroTooltip)
        m_strMacroTooltip(intIndex, TrimSpaces(*line));
}
