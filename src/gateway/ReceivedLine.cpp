/*
 * Gathers one receiver's characters; a carriage return and an outside reset share Restart, which
 * swaps the text out and leaves the buffer empty.
 */
#include "gateway/ReceivedLine.h"

std::optional<QString> ReceivedLine::Add(int32_t code)
{
    if (code < 0 || code > 255 || code == '\n' || code == '\b')
        return std::nullopt;
    if (code == '\r')
        return Restart();
    m_text += QChar(static_cast<char16_t>(code));
    // The 301st character empties the line, itself included.
    if (m_text.size() > kMaxLength)
        m_text.clear();
    return std::nullopt;
}

QString ReceivedLine::Restart()
{
    QString line;
    line.swap(m_text);
    return line;
}
