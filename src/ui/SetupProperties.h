// The main window's properties that the setup dialog reads when it opens and
// assigns on OK. Each assignment stores, writes and applies the value by the
// property's own rule; the dialog only decides the order.
#pragma once

#include <QString>
#include <cstdint>

class SetupProperties {
public:
    virtual ~SetupProperties() = default;

    virtual QString strCallsign() const = 0;
    virtual void setStrCallsign(const QString& value) = 0;
    virtual QString strPreamble() const = 0;
    virtual void setStrPreamble(const QString& value) = 0;
    virtual QString strCwidText() const = 0;
    virtual void setStrCwidText(const QString& value) = 0;
    virtual int32_t lngCwIdMins() const = 0;
    virtual void setLngCwIdMins(int32_t value) = 0;
    virtual bool blnAddCrc() const = 0;
    virtual void setBlnAddCrc(bool value) = 0;
    virtual bool blnCheckCrc() const = 0;
    virtual void setBlnCheckCrc(bool value) = 0;
    virtual int16_t intScanRange() const = 0;
    virtual void setIntScanRange(int16_t value) = 0;
    virtual int16_t intScanDelay1() const = 0;
    virtual void setIntScanDelay1(int16_t value) = 0;
    virtual int16_t intScanDelay2() const = 0;
    virtual void setIntScanDelay2(int16_t value) = 0;
    virtual int16_t intPttCom() const = 0;
    virtual void setIntPttCom(int16_t value) = 0;
    virtual int16_t intPttMode() const = 0;
    virtual void setIntPttMode(int16_t value) = 0;
    virtual int16_t intPskMode() const = 0;
    virtual void setIntPskMode(int16_t value) = 0;
    virtual int32_t lngSquelchSpeed() const = 0;
    virtual void setLngSquelchSpeed(int32_t value) = 0;
    virtual int16_t intScanStepSize() const = 0;  // read only
};
