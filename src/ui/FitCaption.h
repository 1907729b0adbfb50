// The design's fonts ("MS Sans Serif" and the like) are narrower than the
// sans-serif faces Linux puts in their place. These shrink a control's font,
// in small steps down to 6 points, until its caption is shown whole in the
// place the design gives it.
#pragma once

class QAbstractButton;
class QLabel;

// A check box or option button: the caption beside the box.
void FitCaption(QAbstractButton* button);
// A word-wrapped label: every line inside its height.
void FitWrappedLabel(QLabel* label);
// A label sized to its text, kept within width (it stands before another
// control on its line).
void FitLabelWidth(QLabel* label, int width);
