// Help: the document sonvale.HLP beside the program, shown in a modeless help
// window owned by the main window. F1 and "Help Contents" open it; closing the
// program closes it.
#pragma once

#include <QString>

class QWidget;

// Records the calling window and the help document's path.
void HelpInit(QWidget* hwndHelp, const QString& programFolder);
QString HelpFilePath();
// Shows the document's contents (opens the help window, or raises it).
void HelpContents();
// Shows the help at the topic of a window's help context (10 the main
// window, 20 the setup dialog); an unknown context shows the contents.
void HelpShowContext(int contextId);
// Closes the help window if it is open; harmless when it never was.
void HelpQuit();
// The About box text: lines joined by CR LF.
QString AboutText();
