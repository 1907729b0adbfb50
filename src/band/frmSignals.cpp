/*
 * Shows the band's signal table as a read-only grid and turns a double-click into a retune. A
 * change in the band only starts a single-shot timer; when that fires, the rows are copied afresh
 * and their cells replaced. Changes are ignored while the window is hidden, so showing it fills
 * the grid first. The band is held by reference and must be alive whenever a refresh or
 * double-click runs.
 */
#include "band/frmSignals.h"

#include <QHeaderView>
#include <QKeySequence>
#include <QShortcut>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "band/BandReception.h"
#include "shell/ContextIDs.h"

namespace {

constexpr int kRefreshMs = 250;
constexpr int kFrequencyRole = Qt::UserRole;

QTableWidgetItem* Cell(const QString& text, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setTextAlignment(alignment);
    return item;
}

}  // namespace

frmSignals::frmSignals(BandReception& band, QWidget* owner)
    : QWidget(owner, Qt::Window), m_band(band), m_table(new QTableWidget(this)), m_refresh(new QTimer(this))
{
    setWindowTitle(tr("Signals"));
    m_table->setColumnCount(kColumns);
    m_table->setHorizontalHeaderLabels({tr("Hz"), tr("Quality"), tr("Last line heard"), tr("When")});
    m_table->verticalHeader()->setVisible(false);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setSectionResizeMode(kLastLine, QHeaderView::Stretch);
    m_table->setToolTip(tr("Double-click a signal to tune the receiver to it"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_table);
    resize(640, 300);

    m_refresh->setSingleShot(true);
    m_refresh->setInterval(kRefreshMs);
    connect(m_refresh, &QTimer::timeout, this, [this] { Refresh(); });
    connect(&m_band, &BandReception::SignalsChanged, this, [this] {
        // A running timer is left alone, as restarting it would let steady changes postpone the
        // refresh without end. Changes at 0, 100 and 200 ms give one refresh at about 250 ms.
        if (isVisible() && !m_refresh->isActive())
            m_refresh->start();
    });
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        // The frequency is read from the clicked cell, not looked up by row number: the band's
        // order may have changed since the last refresh.
        if (const QTableWidgetItem* item = m_table->item(row, kFrequency))
            m_band.TuneTo(item->data(kFrequencyRole).toDouble());
    });
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setContext(Qt::WindowShortcut);
    connect(help, &QShortcut::activated, this, [] { HelpShowContext(kHelpContextSignals); });
}

void frmSignals::showEvent(QShowEvent* event)
{
    Refresh();
    QWidget::showEvent(event);
}

void frmSignals::Refresh()
{
    const std::vector<SignalRow> rows = m_band.signalTable().Rows();
    // Lowering the count deletes the surplus rows with their cells; setItem below deletes each
    // cell it replaces.
    m_table->setRowCount(static_cast<int>(rows.size()));
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const SignalRow& row = rows[static_cast<std::size_t>(r)];
        auto* frequency = Cell(QString::number(std::lround(row.frequencyHz)), right);
        // The text is rounded, 1000.4 showing as 1000, while this role keeps the exact value for
        // tuning.
        frequency->setData(kFrequencyRole, row.frequencyHz);
        m_table->setItem(r, kFrequency, frequency);
        m_table->setItem(r, kQuality, Cell(QString::number(row.quality), right));
        m_table->setItem(r, kLastLine, Cell(row.lastLine));
        m_table->setItem(
            r, kHeard,
            Cell(row.lastHeard.isNull() ? QString() : row.lastHeard.toString(QStringLiteral("HH:mm:ss"))));
    }
    m_table->resizeColumnToContents(kFrequency);
    m_table->resizeColumnToContents(kQuality);
    m_table->resizeColumnToContents(kHeard);
}
