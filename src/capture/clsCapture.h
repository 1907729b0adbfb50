// Automatic locator capture: a small state machine fed every received
// character. Operators announce themselves with "DE" and their callsign and
// often give their Maidenhead locator a little later; when a locator follows
// a callsign within five minutes, GotLocator is raised with the frame
// CALLSIGN>APZPSK:[LOCATOR] for the clients to plot.
//
// Every retune clears it, because what follows comes from another station.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

class clsCapture : public QObject {
    Q_OBJECT
public:
    // now: the local date and time in days; the five-minute window is
    // measured with it when a word arrives (nothing runs on a timer).
    explicit clsCapture(std::function<double()> now, QObject* parent = nullptr);

    // Back to idle; the next word is not evaluated (it may be the tail of a
    // word from another station). The word and the held call stay as they are.
    void Clear();
    // Feeds one received character.
    void ProcessChar(QChar strC);

    // 0 idle, 1 "DE" seen, 2 callsign held.
    int16_t intState() const { return m_intState; }

    // How long a callsign waits for its locator, in days (5 minutes).
    static constexpr double kWindowDays = 0.0034722222222222225;

Q_SIGNALS:
    // A callsign and locator pair is complete: strInfo is the frame, without
    // a line end.
    void GotLocator(const QString& strInfo);

private:
    void EvaluateWord();

    std::function<double()> m_now;
    bool m_blnAfterSeparator = false;
    QString m_strWord;
    int16_t m_intState = 0;
    QString m_strCapturedCall;
    double m_dteCaptured = 0;
};
