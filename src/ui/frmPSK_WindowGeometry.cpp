// The main window's outer position and size in twips, as the profile keeps
// them, and the fit that makes a stored outer size come back the same when a
// window manager adds a frame.
//
// Qt places and sizes a window by its client area, and learns the frame's
// thickness only once the window manager has framed the shown window. A size
// asked for before the window is shown is therefore first given to the
// client area; as soon as the frame is known the window is resized so that
// the outer size is the one asked for. Without that, every start would grow
// the stored window by the frame (25 pixels of height under openbox).
#include <QMoveEvent>
#include <QShowEvent>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "ui/frmPSK.h"

namespace {
constexpr int kFitIntervalMs = 50;
constexpr int kFitTicks = 60;    // 3 s: a window manager slower than that frames nothing of ours
constexpr int kFitAttempts = 4;  // then the window manager will not have the size
constexpr float kMinimumOuterHeightTwips = 3300.0f;
}  // namespace

QRect frmPSK::OuterGeometry() const { return m_pendingOuter.value_or(frameGeometry()); }

float frmPSK::twipsLeft() const { return static_cast<float>(OuterGeometry().x() * m_env.twipsPerPixelX); }
float frmPSK::twipsTop() const { return static_cast<float>(OuterGeometry().y() * m_env.twipsPerPixelY); }
float frmPSK::twipsWidth() const
{
    return static_cast<float>(OuterGeometry().width() * m_env.twipsPerPixelX);
}
float frmPSK::twipsHeight() const
{
    return static_cast<float>(OuterGeometry().height() * m_env.twipsPerPixelY);
}

void frmPSK::setTwipsGeometry(float left, float top, float width, float height)
{
    const QRect outer(static_cast<int>(std::lrint(left / m_env.twipsPerPixelX)),
                      static_cast<int>(std::lrint(top / m_env.twipsPerPixelY)),
                      static_cast<int>(std::lrint(width / m_env.twipsPerPixelX)),
                      static_cast<int>(std::lrint(height / m_env.twipsPerPixelY)));
    const QMargins frame = FrameMargins();
    // Before the window is shown its frame is unknown (and counted as none):
    // remember a size that differs from the current one, to fit it once the
    // frame is known. Only a move leaves the size as it is.
    if (!m_frameKnown && (m_pendingOuter || outer.size() != frameGeometry().size()))
        m_pendingOuter = outer;
    move(outer.topLeft());  // a window's position is that of its frame
    resize(std::max(1, outer.width() - frame.left() - frame.right()),
           std::max(1, outer.height() - frame.top() - frame.bottom()));
}

QMargins frmPSK::FrameMargins() const
{
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

void frmPSK::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    StartFitting();
}

void frmPSK::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    FitOuterGeometry();
}

void frmPSK::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // A window opened maximised gets its stored normal size when it first
    // returns to the normal state.
    if (event->type() == QEvent::WindowStateChange && m_pendingOuter && !isMaximized() && !isMinimized())
        StartFitting();
}

void frmPSK::StartFitting()
{
    // The frame, and a change of it, reaches Qt with the window manager's
    // configure events, which may come after the state they belong to (a
    // maximised window has no borders, a restored one has): keep fitting on
    // every move and resize, and on a timer, for a few seconds.
    if (!m_fitTimer) {
        m_fitTimer = new QTimer(this);
        m_fitTimer->setInterval(kFitIntervalMs);
        connect(m_fitTimer, &QTimer::timeout, this, [this] {
            FitOuterGeometry();
            if (++m_fitTicks < kFitTicks)
                return;
            m_fitTimer->stop();
            // Without a frame the client area already has the outer size
            // asked for; with one, the fit is done (or refused). A window
            // still maximised waits for its return to the normal state.
            if (!m_frameKnown || !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
                m_pendingOuter.reset();
        });
    }
    m_fitTicks = 0;
    m_fitAttempts = 0;
    FitOuterGeometry();
    if (m_pendingOuter || !m_frameKnown)
        m_fitTimer->start();
}

void frmPSK::FitOuterGeometry()
{
    if (!isVisible())
        return;
    const QMargins frame = FrameMargins();
    if (frame.isNull())
        return;  // no frame known (yet)
    m_frameKnown = true;
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    // Never lower than 3300 twips outside.
    const int outerMinimum = static_cast<int>(std::lrint(kMinimumOuterHeightTwips / m_env.twipsPerPixelY));
    setMinimumHeight(std::max(1, outerMinimum - frame.top() - frame.bottom()));
    if (!m_pendingOuter || frameGeometry() == *m_pendingOuter || m_fitAttempts >= kFitAttempts)
        return;
    ++m_fitAttempts;
    const QRect outer = *m_pendingOuter;
    move(outer.topLeft());
    resize(std::max(1, outer.width() - frame.left() - frame.right()),
           std::max(1, outer.height() - frame.top() - frame.bottom()));
}
