#include "capture/clsCapture.h"

void clsCapture::ProcessChar(QChar c)
{
    // Keep only the current line; capture looks no further back than that.
    if (c == QChar('\r')) {
        m_pending.clear();
        return;
    }
    m_pending.append(c);
    if (m_pending.size() > 300)
        m_pending.remove(0, m_pending.size() - 300);
}
