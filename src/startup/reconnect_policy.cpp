/*
 * Tracks a lost server connection as a small state machine. `lost()` starts reconnecting,
 * `nextWaitMs()` gives the delay before each attempt, and `attemptFailed()` counts failures until
 * the limit turns the state to GaveUp. `reconnected()` returns to Connected from any state.
 */
#include "startup/reconnect_policy.h"

#include <algorithm>

TReconnectPolicy::TReconnectPolicy(const Limits &limits)
    : m_limits(limits)
{
    // The clamps ensure at least one attempt, no negative wait, and a ceiling never below the
    // first wait.
    m_limits.attempts = std::max(1, m_limits.attempts);
    m_limits.firstWaitMs = std::max(0, m_limits.firstWaitMs);
    m_limits.longestWaitMs = std::max(m_limits.firstWaitMs, m_limits.longestWaitMs);
}

void TReconnectPolicy::lost()
{
    if (m_state != State::Connected)
        return;
    m_state = State::Reconnecting;
    m_failed = 0;
}

int TReconnectPolicy::nextWaitMs() const
{
    if (m_state != State::Reconnecting)
        return -1;
    if (m_failed == 0)
        return 0;
    qint64 wait = m_limits.firstWaitMs;
    // The wait doubles once per failure after the first and stops at the ceiling. With 2000 and
    // 60000, three failures give 8000 ms and six give 60000.
    for (int i = 1; i < m_failed && wait < m_limits.longestWaitMs; ++i)
        wait *= 2;
    return int(std::min<qint64>(wait, m_limits.longestWaitMs));
}

void TReconnectPolicy::attemptFailed()
{
    if (m_state != State::Reconnecting)
        return;
    if (++m_failed >= m_limits.attempts)
        m_state = State::GaveUp;
}

void TReconnectPolicy::reconnected()
{
    m_state = State::Connected;
    m_failed = 0;
}
