// bench_ui [--updates N]        time the display update (prints figures)
// bench_ui --screenshot FILE    save a picture of the main window
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "UiBench.h"

int main(int argc, char** argv)
{
    const bool screenshot = argc == 3 && std::strcmp(argv[1], "--screenshot") == 0;
    // The timing needs no screen; the picture is taken on whatever display
    // the caller provides (for example under xvfb-run).
    if (!screenshot && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (screenshot)
        return RunScreenshot(QString::fromLocal8Bit(argv[2]));
    int updates = 10000;
    if (argc == 3 && std::strcmp(argv[1], "--updates") == 0)
        updates = std::max(1, std::atoi(argv[2]));
    else if (argc != 1) {
        std::fprintf(stderr, "usage: bench_ui [--updates N] | --screenshot FILE\n");
        return 2;
    }
    return RunDataReadyBench(updates);
}
