#include "capture/clsCapture.h"

#include "capture/Utils.h"

namespace {

// A word ends at a line end, a blank, a full stop or a comma.
bool IsSeparator(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char(' ') || c == QLatin1Char('.') || c == QLatin1Char(',');
}

// Longer than any callsign: such a word is never evaluated.
constexpr qsizetype kMaxWord = 10;

}  // namespace

clsCapture::clsCapture(std::function<double()> now, QObject* parent) : QObject(parent), m_now(std::move(now))
{
}

void clsCapture::Clear()
{
    m_intState = 0;
    m_blnAfterSeparator = false;
}

void clsCapture::ProcessChar(QChar strC)
{
    const QChar c = strC.toUpper();
    if (!IsSeparator(c)) {
        // Anything else neither joins the word nor ends it: G4ABC-9 is
        // gathered as G4ABC9.
        if (!IsCallChar(c))
            return;
        // Past the limit the word can no longer be evaluated, so it need not
        // keep growing: a noisy channel without separators would otherwise
        // grow it without end.
        if (m_strWord.size() > kMaxWord)
            return;
        m_strWord.append(c);
        if (m_strWord.size() > kMaxWord)
            Clear();
        return;
    }
    if (!m_strWord.isEmpty() && m_blnAfterSeparator)
        EvaluateWord();
    m_strWord.clear();
    m_blnAfterSeparator = true;
}

void clsCapture::EvaluateWord()
{
    if (m_strWord == QLatin1String("DE")) {
        m_intState = 1;  // also abandons a held callsign
        return;
    }
    switch (m_intState) {
        case 1:
            if (IsCallsign(m_strWord)) {
                m_strCapturedCall = LongestCallPart(m_strWord);
                m_dteCaptured = m_now();
                m_intState = 2;
            } else {
                m_intState = 0;
            }
            break;
        case 2:
            if (m_now() - m_dteCaptured > kWindowDays) {
                m_intState = 0;  // too late: the word is not looked at
            } else if (IsLocator(m_strWord)) {
                m_intState = 0;
                Q_EMIT GotLocator(m_strCapturedCall + QLatin1Char('>') + QLatin1String(kCaptureDestination)
                                  + QStringLiteral(":[") + m_strWord + QLatin1Char(']'));
            }
            break;
        default:
            break;
    }
}
