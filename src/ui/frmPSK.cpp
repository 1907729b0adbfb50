#include "ui/frmPSK.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLockFile>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTimer>

#include "band/BandReception.h"
#include "gateway/ClientServer.h"
#include "gateway/TncServer.h"
#include "igate/AprsIsGateway.h"
#include "radio/RadioState.h"
#include "shell/MessageBox.h"
#include "shell/ProgramIdentity.h"
#include "ui/PictureBox.h"
#include "ui/clsMacro.h"
#include "ui/frmSetup.h"

bool IsTransmitKey(int code)
{
    // Qt reports Delete as 0x7F and Ctrl+letter, Escape and Tab as control
    // codes; none of those is a character typed for the air.
    constexpr int kBackspace = 8;
    constexpr int kCarriageReturn = 13;
    if (code == kBackspace || code == kCarriageReturn)
        return true;
    return (code >= 32 && code < 127) || (code >= 160 && code <= 255);
}

frmPSK::frmPSK(AppEnvironment env, QWidget* parent)
    : QMainWindow(parent), cCapture([this] { return m_env.now(); }), m_env(std::move(env))
{
    if (!m_env.now)
        m_env.now = LocalDateNow;
    setWindowTitle(QString::fromLatin1(kProductName));
    BuildMenus();
    BuildControls();
    resize(kDesignClientWidth, kDesignClientHeight + menuBar()->sizeHint().height());

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    connect(&cCapture, &clsCapture::GotLocator, this,
            [this](const QString& strInfo) { cCapture_GotLocator(strInfo); });

    ClientServer::Hooks hooks;
    hooks.iniName = [this] { return strIniName(); };
    hooks.lineIn = [this](const QString& line) { return TrimAndSend(line); };
    hooks.message = [this](const QString& text, bool isError) {
        ShowMessage(this, isError ? MessageIcon::Error : MessageIcon::Warning,
                    QString::fromLatin1(kProductName), text);
    };
    m_server = std::make_unique<ClientServer>(std::move(hooks));

    // KISS and AGWPE clients' frames enter exactly where line clients' lines do.
    TncServer::Hooks tncHooks;
    tncHooks.lineIn = [this](const QString& line) { return TrimAndSend(line); };
    tncHooks.framesWaiting = [this] { return FramesWaiting(); };
    m_kissServer = std::make_unique<TncServer>(TncServer::Protocol::Kiss, tncHooks);
    m_agwServer = std::make_unique<TncServer>(TncServer::Protocol::Agw, tncHooks);
    m_heardSinks.Add(*m_server);
    m_heardSinks.Add(*m_kissServer);
    m_heardSinks.Add(*m_agwServer);
    BuildBand();

    // The window sees key presses before its controls (F2 cycles the mode).
    qApp->installEventFilter(this);
}

frmPSK::~frmPSK() { qApp->removeEventFilter(this); }

void frmPSK::closeEvent(QCloseEvent* event)
{
    // Every way of closing takes the same path and is never refused.
    CloseSetupDialog();
    CloseRadioDialog();
    Form_Unload();
    event->accept();
}

bool frmPSK::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == this && key->key() == Qt::Key_F2) {
            setIntPskMode(static_cast<int16_t>((intPskMode() + 1) % 3));
            return true;
        }
        // A Ctrl or Meta combination is a command to the box (select all,
        // copy), not a character typed for the air.
        const bool command = key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
        if (watched == txtTx && !command && key->text().size() == 1
            && IsTransmitKey(key->text().at(0).unicode()))
            txtTx_KeyPress(key->text().at(0).unicode());
    } else if (event->type() == QEvent::MouseButtonPress && txtTx && watched == txtTx->viewport()) {
        // Let the click land first, then move the caret where typing belongs.
        QTimer::singleShot(0, this, [this] { txtTx_Click(); });
    } else if (event->type() == QEvent::MouseButtonDblClick && txtRx && watched == txtRx->viewport()) {
        // The receive window selects the word first; capture takes that selection.
        QTimer::singleShot(0, this, [this] { txtRx_DblClick(); });
    } else if (event->type() == QEvent::FocusIn && txtCapture && watched == txtCapture) {
        // After a click has placed the caret, so the whole text stays selected.
        QTimer::singleShot(0, this, [this] { SelectAllText(*txtCapture); });
    }
    return QMainWindow::eventFilter(watched, event);
}
