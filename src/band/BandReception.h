// The whole band as the program hears it beside its main receiver: one
// received line per receiver of the bank, every finished line (the main
// receiver's too) through the same checks and through the copy merge, so a
// packet heard by several receivers reaches the clients once, and the table
// of signals the Signals window shows. Bank lines are not shown in the
// receive window: that stays the main receiver's.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>

#include "band/BandEvent.h"
#include "band/BandProfile.h"
#include "band/LineCopies.h"
#include "band/SignalTable.h"
#include "band/frmSignals.h"
#include "gateway/ReceivedLine.h"
#include "gateway/ReceivedLineCheck.h"

class QWidget;

class BandReception : public QObject {
    Q_OBJECT
public:
    // Receivers held at most: twice what the bank runs at once, so a
    // receiver whose retirement never came cannot pile up; past it the
    // oldest (the lowest number: numbers only grow) is forgotten.
    static constexpr std::size_t kMaxReceiversHeld = 2 * psk31::kMaxBandSignals;

    // What the band side needs of the program around it.
    struct Glue {
        std::function<ReceivedLineRules()> rules;           // the checks' settings as they are now
        std::function<void(LineDrop)> dropped;              // a heard line held back, to be counted
        std::function<void(const HeardPacket&)> heard;      // a packet for the clients, once
        std::function<void(int32_t hz)> tune;               // the main receiver there, as a waterfall click
        std::function<void(const BandProfile&)> configure;  // the settings to the receiver bank
        std::function<int64_t()> steadyMs;                  // default: the steady clock
        std::function<QDateTime()> now;                     // default: the local time
    };

    explicit BandReception(Glue glue, QObject* parent = nullptr);
    ~BandReception() override;

    // Reads [BAND] (writing missing keys with their defaults), says each
    // value not used once, and hands the settings to the bank when they
    // differ from what it has.
    void Load(const QString& ini);
    const BandProfile& profile() const { return m_profile; }

    // An event of a bank receiver.
    void Take(const BandEvent& event);
    // A finished line of the main receiver, and where that receiver is.
    void MainLine(const QString& received);
    void SetMainFrequency(double hz) { m_mainHz = hz; }

    // The Signals window: opened, or raised when it is open.
    void ShowWindow(QWidget* owner);
    frmSignals* window() const { return m_window; }
    void CloseWindow();
    // Double-click on a row: the main receiver goes there.
    void TuneTo(double frequencyHz);

    const SignalTable& signalTable() const { return m_table; }
    // Receivers with a line being gathered or a row: both end with SignalGone.
    std::size_t receiversHeld() const { return m_lines.size(); }

Q_SIGNALS:
    void SignalsChanged();

private:
    struct Receiver {
        ReceivedLine line;
        double frequencyHz = 0;
    };
    // receiver: 0 for the main one.
    void PassLine(const QString& received, uint32_t receiver, double frequencyHz);
    bool IsCopy(const QString& packet, uint32_t receiver, double frequencyHz);
    void LineBroken(uint32_t receiver, int32_t reason);
    void ForgetBeyondBound();

    Glue m_glue;
    BandProfile m_profile;
    bool m_configured = false;  // the bank has been given m_profile
    QStringList m_problemsSaid;
    std::map<uint32_t, Receiver> m_lines;
    SignalTable m_table;
    LineCopies m_copies;
    // What each receiver delivered within the copy window: one receiver's
    // line is never a copy of its own (a short message repeated at once).
    struct Delivered {
        uint32_t receiver;
        QString packet;
        int64_t ms;
    };
    std::deque<Delivered> m_delivered;  // oldest first, at most LineCopies::kMaxKept
    double m_mainHz = 0;
    QPointer<frmSignals> m_window;
};
