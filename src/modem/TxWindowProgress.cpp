#include "modem/TxWindowProgress.h"

#include <algorithm>

namespace {

// Whether a comes before b on a count that wraps: they are never half the
// count apart.
bool Before(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) < 0; }

}  // namespace

void TxWindowProgress::Clear()
{
    m_ends.clear();
    m_sentUpTo.reset();
}

void TxWindowProgress::Typed(uint32_t end) { m_ends.push_back(end); }

void TxWindowProgress::Erased()
{
    if (!m_ends.empty())
        m_ends.pop_back();
}

void TxWindowProgress::Fit(qsizetype length)
{
    const auto excess = static_cast<qsizetype>(m_ends.size()) - std::max<qsizetype>(length, 0);
    if (excess > 0)
        m_ends.erase(m_ends.begin(), m_ends.begin() + excess);
}

void TxWindowProgress::SentUpTo(uint32_t end)
{
    // Word of an earlier character (late, or of another transmission) takes
    // nothing back.
    if (!m_sentUpTo || Before(*m_sentUpTo, end))
        m_sentUpTo = end;
}

qsizetype TxWindowProgress::SentCount() const
{
    if (!m_sentUpTo)
        return 0;
    // The ends rise, so the characters out are a run from the start.
    const auto out = std::partition_point(m_ends.begin(), m_ends.end(),
                                          [this](uint32_t end) { return !Before(*m_sentUpTo, end); });
    return out - m_ends.begin();
}
