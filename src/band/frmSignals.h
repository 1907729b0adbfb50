// The Signals window: one row per signal the receiver bank holds, kept
// current (audio frequency, quality, the last line heard, when). A
// double-click on a row tunes the main receiver there. It only reads: it
// opens and closes without touching reception.
#pragma once

#include <QWidget>

class BandReception;
class QTableWidget;
class QTimer;

class frmSignals : public QWidget {
    Q_OBJECT
public:
    enum Column { kFrequency, kQuality, kLastLine, kHeard, kColumns };

    frmSignals(BandReception& band, QWidget* owner);
    QTableWidget* table() const { return m_table; }
    // Fills the table from the band's now (also done a moment after each change).
    void Refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    BandReception& m_band;
    QTableWidget* m_table;
    QTimer* m_refresh;  // changes come many a second: one refresh for a burst
};
