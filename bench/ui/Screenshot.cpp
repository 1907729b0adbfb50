// A picture of the main window as a user sees it while listening: a few
// dozen data notifications from the synthetic modem, some received text and
// one finished transmission in the receive window.
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <cstdio>

#include "SyntheticModem.h"
#include "UiBench.h"
#include "ui/PictureBox.h"
#include "ui/UpDownScrollBar.h"
#include "ui/frmPSK.h"

int RunScreenshot(const QString& path)
{
    QTemporaryDir dir;
    AppEnvironment env;
    env.programFolder = dir.path();
    env.exeBaseName = QStringLiteral("sonvale");
    SetModemBackend(std::make_unique<SyntheticModem>());
    frmPSK w(env);
    // The visible part of start-up, without the profile and the client server.
    w.FitWaterfall();
    w.linFreq->setLine(w.linFreq->x1(), 0, w.picWFall->interiorHeight());
    w.setWindowTitle(QStringLiteral("Sonvale V1.08   [BPSK]"));
    w.lngSquelchLevel = 25;
    w.lngRxFrequency = 1000;
    w.ApplyRxFrequency();
    w.vscrTx->setUpValue(1000);
    w.chkScan->blockSignals(true);  // its handler would write the (absent) profile
    w.chkScan->setChecked(true);
    w.chkScan->blockSignals(false);
    w.labImd->setText(QStringLiteral("-24"));
    w.show();

    w.txtRx->appendPlainText(QStringLiteral("DL1ABC>APRS,WIDE1-1:!5230.00N/01322.00E-PSK31 gateway test"));
    w.txtRx->appendPlainText(QStringLiteral("PA3XYZ>APRS::DL1ABC   :hello from the other side{12"));
    w.txtRx->moveCursor(QTextCursor::End);
    w.StartTxMode();
    w.txtRx->insertPlainText(QStringLiteral("APRS TEST\nDL1ABC>APRS::PA3XYZ   :ack12\n"));
    w.EndTxMode();
    w.txtRx->insertPlainText(QStringLiteral("PA3XYZ>APRS:>listening on 14.103 MHz"));
    w.txtTx->setPlainText(QStringLiteral("CQ CQ de DL1ABC"));

    for (int i = 0; i < 40; ++i) {
        w.PskDataReady(70 + (i % 5) - 2, 1000 + (i % 3) - 1);
        QCoreApplication::processEvents();
    }
    const bool saved = w.grab().save(path);
    std::printf("%s %s\n", saved ? "saved" : "could not save", qPrintable(path));
    SetModemBackend(nullptr);
    return saved ? 0 : 1;
}
