// The two jobs of bench_ui: time the display update, or take a picture of
// the main window fed with a synthetic signal.
#pragma once

#include <QString>

int RunDataReadyBench(int updates);
int RunScreenshot(const QString& path);
