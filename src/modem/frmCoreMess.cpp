#include "modem/frmCoreMess.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QWindow>
#include <cmath>

#include "shell/MessageBox.h"

namespace {
constexpr int kWidth = 340;
constexpr int kHeight = 99;
constexpr int kButtonWidth = 65;
}  // namespace

frmCoreMess::frmCoreMess(QWidget* owner, int screenWidth, int screenHeight)
    : QWidget(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
                         | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Sonvale - Error in PSKCore.DLL"));
    setFixedSize(kWidth, kHeight);

    picIcon = new QLabel(this);
    picIcon->setGeometry(8, 16, 32, 32);
    picIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));

    labMessage = new QLabel(this);
    labMessage->setGeometry(56, 16, 273, 41);
    labMessage->setWordWrap(true);
    labMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    labMessage->setTextFormat(Qt::PlainText);

    cmdOk = new QPushButton(tr("OK"), this);
    cmdOk->setGeometry((kWidth - kButtonWidth) / 2, 64, kButtonWidth, 25);
    cmdOk->setDefault(true);
    connect(cmdOk, &QPushButton::clicked, this, &frmCoreMess::Unload);

    // Centred on the screen, halves rounded to even like every conversion.
    move(static_cast<int>(std::nearbyint((screenWidth - kWidth) / 2.0)),
         static_cast<int>(std::nearbyint((screenHeight - kHeight) / 2.0)));

    if (owner)
        owner->installEventFilter(this);
}

bool frmCoreMess::eventFilter(QObject* watched, QEvent* event)
{
    // When the owner goes to the screen, this window comes back in front of
    // it: queued, so the owner's own show has reached the window system first.
    if (watched == parentWidget() && event->type() == QEvent::Show && isVisible())
        QTimer::singleShot(0, this, &frmCoreMess::ComeToFront);
    return QWidget::eventFilter(watched, event);
}

void frmCoreMess::ComeToFront()
{
    if (!isVisible())
        return;
    // Made before its owner had a window of its own, it may not know it
    // belongs to it; the window manager keeps an owned window above.
    QWindow* own = windowHandle();
    QWindow* owner = parentWidget() ? parentWidget()->window()->windowHandle() : nullptr;
    if (own && owner && own->transientParent() != owner)
        own->setTransientParent(owner);
    raise();
    activateWindow();
}

void frmCoreMess::SetMessage(const QString& text)
{
    if (text == m_message)
        return;
    m_message = text;
    // The message keeps its CR LF; the label itself breaks lines on LF.
    labMessage->setText(QString(text).remove(QLatin1Char('\r')));
    if (IsHeadless())
        WriteBoxTextToStandardError(QString(text).replace(QLatin1String("\r\n"), QLatin1String(" ")));
}

void frmCoreMess::Unload() { close(); }

void frmCoreMess::closeEvent(QCloseEvent* event)
{
    // Raised once, whether OK, the title-bar button or the main window closed it.
    if (!m_unloading) {
        // Set before the signal, so a slot that closes the window again cannot raise it twice.
        m_unloading = true;
        Q_EMIT ImUnloading();
    }
    event->accept();
}
