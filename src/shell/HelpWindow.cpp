#include "shell/HelpWindow.h"

#include <QAction>
#include <QFile>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QTextBrowser>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Room enough for a page of the guide with its pictures (573 pixels wide).
constexpr QSize kPreferredSize(760, 820);
// What a window manager adds around the window: the frame is not known
// before the window is first shown, so room is kept for a generous one.
constexpr QMargins kFrameAllowance(8, 40, 8, 8);
// The document's table of contents.
const char kContentsAnchor[] = "contents";

}  // namespace

HelpWindow::HelpWindow()
{
    setWindowTitle(QStringLiteral("Sonvale Help"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto* tools = new QToolBar(this);
    tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_back = tools->addAction(style()->standardIcon(QStyle::SP_ArrowBack), tr("&Back"));
    m_back->setShortcut(QKeySequence::Back);
    m_back->setToolTip(tr("Back to the place you came from (Alt+Left)"));
    m_back->setEnabled(false);
    m_contents = tools->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), tr("&Contents"));
    m_contents->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Home));
    m_contents->setToolTip(tr("The guide's table of contents (Alt+Home)"));
    m_contents->setEnabled(false);

    m_browser = new QTextBrowser(this);
    m_browser->setOpenExternalLinks(true);  // web links go to the web browser

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tools);
    layout->addWidget(m_browser);

    connect(m_back, &QAction::triggered, m_browser, &QTextBrowser::backward);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QAction::setEnabled);
    connect(m_contents, &QAction::triggered, this, [this] { ShowContents(); });
    // Escape closes the window, as it does a dialog.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    m_browser->setFocus();
}

void HelpWindow::ShowDocument(const QString& path, const QString& anchor)
{
    if (!QFile::exists(path)) {
        // Said in the help window itself; the program shows nothing of its own.
        m_document.clear();
        m_contents->setEnabled(false);
        m_browser->setHtml(
            QStringLiteral("<p>The help file %1 was not found.</p>").arg(path.toHtmlEscaped()));
        return;
    }
    m_document = QUrl::fromLocalFile(path);
    m_contents->setEnabled(true);
    QUrl url = m_document;
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    m_browser->setSource(url);
    if (anchor.isEmpty())
        m_browser->verticalScrollBar()->setValue(0);
}

void HelpWindow::ShowContents()
{
    if (m_document.isEmpty())
        return;
    QUrl url = m_document;
    url.setFragment(QString::fromLatin1(kContentsAnchor));
    m_browser->setSource(url);
}

void HelpWindow::FitToScreen(const QScreen* screen)
{
    if (!screen)
        return;
    const QRect free = screen->availableGeometry();
    const QSize room = free.size().shrunkBy(kFrameAllowance);
    const QSize size(std::min(kPreferredSize.width(), room.width()),
                     std::min(kPreferredSize.height(), room.height()));
    resize(size);
    // move() places the frame's outer corner: centred, frame and all.
    const QSize outer = size.grownBy(kFrameAllowance);
    move(free.x() + (free.width() - outer.width()) / 2, free.y() + (free.height() - outer.height()) / 2);
}
