// How the desktop knows the program: the name of its menu entry
// (sonvale.desktop, which Wayland compositors and task bars match the
// window with) and the icon its windows show in title bars, task bars and
// window switchers. The icon is carried inside the program, so it shows also
// when the program runs from its build folder.
#pragma once

#include <QIcon>

inline constexpr const char* kDesktopFileName = "sonvale";

// The program's icon in every size it is drawn at.
QIcon ProgramIcon();
// Gives the application its menu entry's name and its icon; every window
// made after this shows the icon.
void ApplyDesktopIdentity();
