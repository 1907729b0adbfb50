// Everything frmPSK takes from the world it runs in, filled once by main()
// and by tests with a temporary folder and a clock they drive.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

struct AppEnvironment {
    QString programFolder;  // the folder holding the executable, no trailing separator
    QString exeBaseName;    // the executable's file name without folder and extension
    // Where the profile lives, and where the files that go with the program
    // are looked for, in order (shell/ProgramFolders.h). Empty: the program
    // folder, for both.
    QString profileFolder;
    QStringList fileFolders;
    int screenWidthPx = 1024;  // the primary screen, in pixels
    int screenHeightPx = 768;
    double twipsPerPixelX = 15.0;  // 1440 / logical DPI
    double twipsPerPixelY = 15.0;
    // Local date and time as days since 1899-12-30 (the program's date unit).
    std::function<double()> now;
};

// The local clock in the program's date unit.
double LocalDateNow();
