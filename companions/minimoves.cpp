#include "companions/minimoves.h"

#include <algorithm>

namespace mini {

void MoveReports::requested(QPoint at) {
    if (at != m_target) {
        m_target = at;
        m_restores = 0;
    }
    m_pending.push_back(at);
    while (m_pending.size() > kMaxPending)
        m_pending.pop_front();
}

void MoveReports::mapped() {
    m_pending.clear();
    m_mapping = true;
    m_restores = 0;
}

MoveReports::Verdict MoveReports::reported(QPoint at, QPoint place, bool buttonHeld) {
    const auto confirmed = std::find(m_pending.begin(), m_pending.end(), at);
    if (confirmed != m_pending.end()) {
        m_pending.erase(m_pending.begin(), confirmed + 1);
        if (at == place && !buttonHeld)
            m_mapping = false;
        return Verdict::Nothing;
    }
    if (at == place) {
        if (!buttonHeld)
            m_mapping = false;
        return Verdict::Nothing;
    }
    if (buttonHeld && !m_mapping) {
        m_pending.clear();
        return Verdict::Adopt;
    }
    if (place != m_target) {
        m_target = place;
        m_restores = 0;
    }
    if (m_restores < kMaxRestores) {
        ++m_restores;
        return Verdict::Restore;
    }
    m_pending.clear();
    return Verdict::Adopt;
}

} // namespace mini
