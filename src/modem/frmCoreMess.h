// The small modeless window that tells the user the sound card could not be
// started, and that the program keeps trying. It belongs to the main window
// (stays on top of it, no task-bar entry) and never blocks it.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

class frmCoreMess : public QWidget {
    Q_OBJECT
public:
    // owner: the main window. screenWidth/screenHeight: the screen, in pixels,
    // the window centres itself on.
    frmCoreMess(QWidget* owner, int screenWidth, int screenHeight);

    // Puts text into labMessage. Without a display nobody could read the
    // window, so each new text also goes to standard error.
    void SetMessage(const QString& text);
    QString Message() const { return m_message; }
    // Closes and destroys the window; ImUnloading is raised on the way.
    void Unload();

    QLabel* picIcon = nullptr;
    QLabel* labMessage = nullptr;
    QPushButton* cmdOk = nullptr;

Q_SIGNALS:
    void ImUnloading();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Watches the owner: shown after this window (the first start fails
    // before the main window is on the screen), it would cover it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Puts this window in front of its owner and gives it the focus.
    void ComeToFront();

    QString m_message;
    bool m_unloading = false;
};
