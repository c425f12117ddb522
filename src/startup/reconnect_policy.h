#pragma once

// When to try to get a lost server connection back: at once, then after
// waits that double up to a ceiling, a bounded number of times in all, so a
// server that is away for good is not knocked at for ever and a short
// outage is over within seconds.
class TReconnectPolicy
{
public:
    enum class State { Connected, Reconnecting, GaveUp };

    struct Limits
    {
        int firstWaitMs = 2000;    // after the first failed attempt
        int longestWaitMs = 60000; // the ceiling of the doubling
        int attempts = 8;          // 0, 2, 4, 8, 16, 32, 60, 60 s: about three minutes
    };

    TReconnectPolicy() = default;
    explicit TReconnectPolicy(const Limits &limits);

    State state() const { return m_state; }
    int failedAttempts() const { return m_failed; }
    const Limits &limits() const { return m_limits; }

    // The connection was found lost: the attempts start over. Nothing
    // changes while already reconnecting or after giving up.
    void lost();
    // The wait before the next attempt: 0 for the first; -1 when none is due
    // (connected, or given up).
    int nextWaitMs() const;
    void attemptFailed();
    void reconnected();

private:
    Limits m_limits;
    State m_state = State::Connected;
    int m_failed = 0;
};
