#include "ui/PictureBox.h"

#include <QMouseEvent>
#include <QPainter>

PictureBox::PictureBox(QWidget* parent, int borderWidth, QColor background)
    : QWidget(parent), m_border(borderWidth), m_background(background)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureBox::Cls() { image().fill(m_background); }

void PictureBox::resizeEvent(QResizeEvent*) { SyncImage(); }

void PictureBox::SyncImage()
{
    const int w = interiorWidth();
    const int h = interiorHeight();
    if (w == m_image.width() && h == m_image.height())
        return;
    // Keep what was drawn: a resize must not wipe the waterfall's history.
    QImage grown(w, h, QImage::Format_RGB32);
    grown.fill(m_background);
    if (!m_image.isNull()) {
        QPainter p(&grown);
        p.drawImage(0, 0, m_image);
    }
    m_image = std::move(grown);
}

void PictureBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (m_border > 0) {
        // A sunken 3D border, as the design has it.
        p.fillRect(rect(), palette().color(QPalette::Button));
        p.setPen(palette().color(QPalette::Dark));
        p.drawLine(0, 0, width() - 1, 0);
        p.drawLine(0, 0, 0, height() - 1);
        p.setPen(palette().color(QPalette::Light));
        p.drawLine(width() - 1, 0, width() - 1, height() - 1);
        p.drawLine(0, height() - 1, width() - 1, height() - 1);
    }
    p.drawImage(m_border, m_border, m_image);
}

void PictureBox::mousePressEvent(QMouseEvent* event)
{
    // A click on the border counts as one on the nearest interior pixel, so
    // it never stands for a place outside the picture (a negative frequency,
    // a squelch level above 100).
    const QPoint pos = event->position().toPoint();
    const int x = std::clamp(pos.x() - m_border, 0, std::max(0, interiorWidth() - 1));
    const int y = std::clamp(pos.y() - m_border, 0, std::max(0, interiorHeight() - 1));
    Q_EMIT mouseDown(x, y);
}

LineMarker::LineMarker(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

void LineMarker::setLine(int x, int y1, int y2)
{
    m_x = x;
    m_y1 = y1;
    m_y2 = y2;
    // The parent is a PictureBox; the line lives in its interior coordinates.
    int border = 0;
    if (auto* box = qobject_cast<PictureBox*>(parentWidget()))
        border = box->borderWidth();
    setGeometry(border + x, border + y1, 1, std::max(1, y2 - y1));
    update();
}

void LineMarker::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QPen pen(palette().color(QPalette::WindowText));
    pen.setStyle(Qt::DotLine);
    p.setPen(pen);
    p.drawLine(0, 0, 0, height());
}
