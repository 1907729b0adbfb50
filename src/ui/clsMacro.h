// One macro of the hidden macro panel: its text, read whole from MACROn.TXT
// in the program folder, and the tooltip of its button, the first line of
// TTIPn.TXT. Files are read once, at start-up; missing files are normal and
// read failures are silent.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

class clsMacro {
public:
    // Sets the tooltip of macro button n (the main window's strMacroTooltip).
    using TooltipSetter = std::function<void(int16_t intIndex, const QString& strT)>;

    explicit clsMacro(TooltipSetter strMacroTooltip) : m_strMacroTooltip(std::move(strMacroTooltip)) {}

    // intIndex: the macro's number; strApppath: the program folder ending
    // with its separator.
    void Init(int16_t intIndex, const QString& strApppath);

    QString folder() const { return m_folder; }
    int16_t number() const { return m_number; }
    QString text() const { return m_text; }

private:
    TooltipSetter m_strMacroTooltip;
    QString m_folder;
    int16_t m_number = 0;
    QString m_text;
};
