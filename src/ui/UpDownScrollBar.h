// A vertical scroll bar whose top stands for its highest value: the up arrow
// raises the value, the down arrow lowers it, and the thumb stands high for a
// high value.
//
// Qt's inverted appearance moves the thumb but leaves the arrows acting the
// usual way round (the top arrow lowering the value), so the bar runs
// internally from -top to -bottom, where a plain scroll bar's arrows, page
// clicks, wheel and keys all agree, and shows the value with its sign turned.
#pragma once

#include <QScrollBar>

class UpDownScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit UpDownScrollBar(QWidget* parent);

    // bottom: the value at the bottom end; top: the value at the top end.
    void setUpRange(int bottom, int top);
    int bottomValue() const { return -maximum(); }
    int topValue() const { return -minimum(); }
    int upValue() const { return -value(); }
    void setUpValue(int value) { setValue(-value); }

Q_SIGNALS:
    void upValueChanged(int value);
};
