// Where the program keeps its profile, and where it finds the files that go
// with it (macros, the help file, COMn links for PTT, the ASCII font).
//
// The profile, named after the program file (sonvale.INI):
//   - a program installed by the package or by "cmake --install" (it runs
//     from the folder the build installs programs to, which its user cannot
//     write) keeps it in the per-user folder $XDG_CONFIG_HOME/sonvale/
//     (~/.config/sonvale/), also when run as root;
//   - any other copy keeps it beside itself when the profile is already
//     there or the folder is writable (a copy on a stick carries its
//     settings), and in the per-user folder otherwise.
// The other files are looked for in the profile's folder, then beside the
// program, then in the package's data folder (/usr/share/sonvale).
#pragma once

#include <QString>
#include <QStringList>

// The folders the build installs to, absolute.
struct InstallFolders {
    QString programs;  // e.g. /usr/bin
    QString data;      // e.g. /usr/share/sonvale
};
InstallFolders BuiltInstallFolders();

// $XDG_CONFIG_HOME/sonvale, or ~/.config/sonvale when that is unset or not
// an absolute path.
QString UserProfileFolder();

struct ProgramFolders {
    QString profile;    // the folder holding the profile
    QStringList files;  // where the other files are looked for, in order, without repeats
};

// programFolder: the folder the running program file is in; exeBaseName: its
// name without extension.
ProgramFolders ChooseProgramFolders(const QString& programFolder, const QString& exeBaseName,
                                    const InstallFolders& install, const QString& userFolder);

// The first folders[i]/name that exists; empty when none does.
QString FindProgramFile(const QStringList& folders, const QString& name);
