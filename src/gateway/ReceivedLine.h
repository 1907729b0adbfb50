// The line one receiver's characters are gathered into, up to the carriage
// return that ends it. A line is only ever one signal's text: when the
// signal it came of is gone (the receiver says so), what was gathered is
// dropped, for a line its sender did not end is no packet, neither alone
// nor joined to the next station's text. One per receiver.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

class ReceivedLine {
public:
    // No packet on this channel is longer.
    static constexpr qsizetype kMaxLength = 300;

    // One received character (codes outside 0..255 are none). A carriage
    // return ends the line:
    // it comes back, without the carriage return, and gathering starts
    // afresh. Line feeds and backspaces are no part of a line. A line grown
    // past kMaxLength is noise: it is emptied and gathering goes on with
    // the next character.
    std::optional<QString> Add(int32_t code);
    // The signal is gone: the unfinished line is dropped and given back.
    QString Restart();
    // What is gathered so far.
    const QString& Text() const { return m_text; }

private:
    QString m_text;
};
