// Help: the document sonvale.HLP beside the program (HTML, also readable in
// a web browser), shown in a modeless help window (HelpWindow.h) fitted to
// the screen of the main window. "Help Contents" opens it at the top, F1 at
// the topic of the window it is pressed in; closing the program closes it.
#pragma once

#include <QString>

class QWidget;

// Help topics of the program's windows, each an anchor in the document.
inline constexpr int kHelpContextMainWindow = 10;  // #main-window
inline constexpr int kHelpContextSetup = 20;       // #setup-dialog
inline constexpr int kHelpContextSignals = 30;     // #signals-window

// Records the calling window and the help document's path.
void HelpInit(QWidget* hwndHelp, const QString& programFolder);
QString HelpFilePath();
// Shows the document's contents (opens the help window, or raises it).
void HelpContents();
// Shows the topic of a window (see the contexts above); an unknown context
// shows the contents.
void HelpShowContext(int contextId);
// The anchor of a help context, empty for the contents.
QString HelpAnchor(int contextId);
// Closes the help window if it is open; harmless when it never was.
void HelpQuit();
// The About box text: lines joined by CR LF.
QString AboutText();
