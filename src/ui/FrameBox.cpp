/*
 * Paints an etched border with a caption in its top line. The order matters: border first, then a
 * background patch that breaks the line, then the text on that patch.
 */
#include "ui/FrameBox.h"

#include <QPainter>

FrameBox::FrameBox(const QString& caption, QWidget* parent) : QWidget(parent), m_caption(caption) {}

void FrameBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QFontMetrics metrics = fontMetrics();
    // The border's top line runs through the middle of the caption.
    const QRect border = rect().adjusted(0, metrics.height() / 2, -1, -1);
    // Two outlines one pixel apart: in a frame 100 wide, this one covers columns 0 to 98 and the
    // light one 1 to 99.
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(border.adjusted(0, 0, -1, -1));
    p.setPen(palette().color(QPalette::Light));
    p.drawRect(border.adjusted(1, 1, 0, 0));
    if (m_caption.isEmpty())
        return;
    // The 4 extra pixels leave 2 on each side of the centred caption.
    const QRect text(6, 0, metrics.horizontalAdvance(m_caption) + 4, metrics.height());
    p.fillRect(text, palette().color(QPalette::Window));
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(text, Qt::AlignCenter, m_caption);
}
