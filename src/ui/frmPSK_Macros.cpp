// The hidden macro panel: ten buttons against the window's right edge, each
// with a macro object holding the text and tooltip read at start-up. The
// buttons have no action and nothing sends the texts.
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

#include "ui/clsMacro.h"
#include "ui/frmPSK.h"

void frmPSK::InitMacros()
{
    for (int16_t n = 0; n < static_cast<int16_t>(cmdMacro.size()); ++n) {
        const auto i = static_cast<std::size_t>(n);
        cmdMacro[i]->setText(QStringLiteral("&") + QString::number(n));
        m_macros[i] = std::make_unique<clsMacro>(
            [this](int16_t intIndex, const QString& strT) { setStrMacroTooltip(intIndex, strT); });
        // The files are looked for where the program's other files are: the
        // profile's folder, beside the program, the package's data folder.
        const QString number = QString::number(n);
        QString file = ProgramFilePath(QStringLiteral("MACRO") + number + QStringLiteral(".TXT"));
        if (!QFile::exists(file))
            file = ProgramFilePath(QStringLiteral("TTIP") + number + QStringLiteral(".TXT"));
        m_macros[i]->Init(n, QFileInfo(file).absolutePath() + QLatin1Char('/'));
    }
}

void frmPSK::setStrMacroTooltip(int16_t intIndex, const QString& strT)
{
    if (intIndex < 0 || intIndex >= static_cast<int16_t>(cmdMacro.size()))
        return;
    cmdMacro[static_cast<std::size_t>(intIndex)]->setToolTip(strT);
}

const clsMacro* frmPSK::macro(int n) const
{
    if (n < 0 || n >= static_cast<int>(m_macros.size()))
        return nullptr;
    return m_macros[static_cast<std::size_t>(n)].get();
}
