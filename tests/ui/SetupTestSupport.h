// Helpers for the setup dialog tests: typing into a control the way a
// keyboard does, and a property holder that records every assignment.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QAbstractButton;

#include "ui/SetupProperties.h"

// Sends each character as a key press carrying that text, as a keyboard
// does (Latin-1 letters included, which QTest::keyClicks cannot type).
void TypeText(QWidget* widget, const QString& text);
void PressKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
              const QString& text = QString());

// True when a check box's or option button's caption fits beside its box,
// inside the button.
bool CaptionShownWhole(const QAbstractButton* button);

// Holds property values and records every assignment as "name=value".
class RecordingProperties final : public SetupProperties {
public:
    QString callsign = QStringLiteral("G4ABC");
    QString preamble = QStringLiteral("APRS TEST");
    QString cwid = QStringLiteral("G4ABC");
    int32_t cwIdMins = 29;
    bool addCrc = false;
    bool checkCrc = true;
    int16_t scanRange = 100;
    int16_t scanDelay1 = 3;
    int16_t scanDelay2 = 2;
    int16_t pttCom = 1;
    int16_t pttMode = 0;
    int16_t pskMode = 0;
    int32_t squelchSpeed = 0;
    int16_t scanStepSize = 50;
    QStringList assigned;

    QString strCallsign() const override { return callsign; }
    void setStrCallsign(const QString& v) override { Record("strCallsign", v); }
    QString strPreamble() const override { return preamble; }
    void setStrPreamble(const QString& v) override { Record("strPreamble", v); }
    QString strCwidText() const override { return cwid; }
    void setStrCwidText(const QString& v) override { Record("strCwidText", v); }
    int32_t lngCwIdMins() const override { return cwIdMins; }
    void setLngCwIdMins(int32_t v) override { Record("lngCwIdMins", QString::number(v)); }
    bool blnAddCrc() const override { return addCrc; }
    void setBlnAddCrc(bool v) override { Record("blnAddCrc", Flag(v)); }
    bool blnCheckCrc() const override { return checkCrc; }
    void setBlnCheckCrc(bool v) override { Record("blnCheckCrc", Flag(v)); }
    int16_t intScanRange() const override { return scanRange; }
    void setIntScanRange(int16_t v) override { Record("intScanRange", QString::number(v)); }
    int16_t intScanDelay1() const override { return scanDelay1; }
    void setIntScanDelay1(int16_t v) override { Record("intScanDelay1", QString::number(v)); }
    int16_t intScanDelay2() const override { return scanDelay2; }
    void setIntScanDelay2(int16_t v) override { Record("intScanDelay2", QString::number(v)); }
    int16_t intPttCom() const override { return pttCom; }
    void setIntPttCom(int16_t v) override { Record("intPttCom", QString::number(v)); }
    int16_t intPttMode() const override { return pttMode; }
    void setIntPttMode(int16_t v) override { Record("intPttMode", QString::number(v)); }
    int16_t intPskMode() const override { return pskMode; }
    void setIntPskMode(int16_t v) override { Record("intPskMode", QString::number(v)); }
    int32_t lngSquelchSpeed() const override { return squelchSpeed; }
    void setLngSquelchSpeed(int32_t v) override { Record("lngSquelchSpeed", QString::number(v)); }
    int16_t intScanStepSize() const override { return scanStepSize; }

private:
    static QString Flag(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
    void Record(const char* name, const QString& value)
    {
        assigned.append(QString::fromLatin1(name) + QLatin1Char('=') + value);
    }
};
