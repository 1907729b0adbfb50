// The help window: the help document in a browser, with Back and Contents on
// a tool bar; Escape closes it. It opens fitted to the free area of a screen
// (panels left out), so its title bar and its lower edge are never off it.
#pragma once

#include <QUrl>
#include <QWidget>

class QAction;
class QScreen;
class QTextBrowser;

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    HelpWindow();

    // Shows the document at the anchor, or at its top when the anchor is
    // empty; a missing file is said in the window itself.
    void ShowDocument(const QString& path, const QString& anchor);
    // Size and place within the screen's free area, centred on it.
    void FitToScreen(const QScreen* screen);

    QTextBrowser* browser() const { return m_browser; }
    QAction* backAction() const { return m_back; }
    QAction* contentsAction() const { return m_contents; }

private:
    void ShowContents();

    QTextBrowser* m_browser;
    QAction* m_back;
    QAction* m_contents;
    QUrl m_document;  // empty while no document is shown
};
