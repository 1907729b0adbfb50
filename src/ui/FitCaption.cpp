/*
 * Shrinks a widget's font until its text fits. Each public function hands ShrinkUntil its own
 * test, which is run again after every step because it measures with the font just set. Text and
 * size must be final before the call, since nothing here reacts to later changes.
 */
#include "ui/FitCaption.h"

#include <QAbstractButton>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

namespace {

constexpr double kSmallestPoints = 6.0;
constexpr double kStepPoints = 0.25;

// The room a check box or option button leaves its caption beside its box.
int CaptionRoom(const QAbstractButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    // The style lays out the two button kinds separately, so the matching content rectangle must
    // be asked for.
    const bool radio = qobject_cast<const QRadioButton*>(button) != nullptr;
    return button->style()
        ->subElementRect(radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option,
                         button)
        .width();
}

// Stops at about 6 points even if the text still does not fit. A font sized in pixels reports -1
// points and is left unchanged.
template <typename Fits>
void ShrinkUntil(QWidget* widget, Fits fits)
{
    QFont font = widget->font();
    while (!fits() && font.pointSizeF() > kSmallestPoints) {
        font.setPointSizeF(font.pointSizeF() - kStepPoints);
        widget->setFont(font);
    }
}

}  // namespace

void FitCaption(QAbstractButton* button)
{
    ShrinkUntil(button, [button] {
        return button->fontMetrics().horizontalAdvance(button->text()) <= CaptionRoom(button);
    });
}

void FitWrappedLabel(QLabel* label)
{
    ShrinkUntil(label, [label] { return label->heightForWidth(label->width()) <= label->height(); });
}

void FitLabelWidth(QLabel* label, int width)
{
    ShrinkUntil(label, [label, width] { return label->sizeHint().width() <= width; });
    // Runs last, so the label takes the size of the shrunken text.
    label->adjustSize();
}
