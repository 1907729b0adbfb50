// The main window's side of locator capture: the "Last captured" display,
// the capture box with its "Send To Client" button, the double-click in the
// receive window and the "Auto Capture Locators" option. Captured frames go
// to the clients only, never on the air.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextCursor>

#include "capture/ManualCapture.h"
#include "shell/INI.h"
#include "shell/ProfileKeys.h"
#include "ui/frmPSK.h"

void frmPSK::ShowCaptureView()
{
    mnuAutoCaptureLocators->setChecked(blnAutoCapture);
    labCapture->clear();
    labCap->setVisible(blnAutoCapture);
    labCapture->setVisible(blnAutoCapture);
    // Switching on starts from idle: the next word may be the tail of one
    // received before.
    cCapture.Clear();
}

void frmPSK::mnuAutoCaptureLocators_Click()
{
    blnAutoCapture = !blnAutoCapture;
    IniWriteBool(strIniName(), profile::kSetup, profile::kAutoCapture, blnAutoCapture);
    ShowCaptureView();
}

void frmPSK::cCapture_GotLocator(const QString& strInfo)
{
    labCapture->setText(strInfo);
    DeliverMadeHere(strInfo);
}

void frmPSK::txtRx_DblClick()
{
    // The receive window has just selected the word under the pointer.
    const QString selected = txtRx->textCursor().selectedText();
    const QString box = CaptureBoxAfterDoubleClick(txtCapture->text(), selected);
    if (box != txtCapture->text())
        txtCapture->setText(box);
}

void frmPSK::cmdToAPRS_Click()
{
    // A single-line box keeps only the first line of pasted text, so one line
    // goes to the clients, ended by one carriage return.
    QString text = txtCapture->text();
    const qsizetype lineEnd = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    if (lineEnd >= 0)
        text.truncate(lineEnd);
    text = text.trimmed();
    if (!text.isEmpty())
        DeliverMadeHere(text);
    txtCapture->clear();
}

void SelectAllText(QLineEdit& box) { box.selectAll(); }
