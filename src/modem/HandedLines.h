// The client lines handed to the modem in the current transmission, in
// order, with the airtime handed up to each: the modem tells only how much
// airtime it still holds, and this turns that into which lines an abort or
// a close cuts off.
#pragma once

#include <QString>
#include <cstdint>
#include <deque>

class HandedLines {
public:
    // What the modem still held of the lines.
    struct Unsent {
        QString cut;       // the line on the air, part sent; empty if none
        int notBegun = 0;  // lines of which nothing was sent
    };

    void Clear();
    // Text handed over that is no client line (a preamble, typed text).
    void AddOther(int64_t bits);
    // A client line without its carriage return, and its airtime with it.
    void AddLine(const QString& line, int64_t bits);
    // Forgets the lines that are out, with remainingBits not yet on the air.
    void DropSent(int64_t remainingBits);
    Unsent Find(int64_t remainingBits) const;

private:
    struct Line {
        QString text;
        int64_t start = 0;  // airtime handed before it
        int64_t end = 0;    // and up to its end
    };
    int64_t SentBits(int64_t remainingBits) const;

    std::deque<Line> m_lines;
    int64_t m_handed = 0;
};
