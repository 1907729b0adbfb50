/*
 * Turns the sign of values passing between callers and the base scroll bar.
 */
#include "ui/UpDownScrollBar.h"

UpDownScrollBar::UpDownScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent)
{
    connect(this, &QAbstractSlider::valueChanged, this, [this](int value) { Q_EMIT upValueChanged(-value); });
}

// Negating swaps the ends: 0 to 480 becomes -480 to 0.
void UpDownScrollBar::setUpRange(int bottom, int top) { setRange(-top, -bottom); }
