#pragma once

#include "startup/reconnect_policy.h"

#include <QObject>
#include <QTimer>

#include <functional>

namespace Engine {
class Database;
}

// The watch timer's eye on the server connection. When the connection is
// found lost (a statement failed on it, or the server ended it), the user
// is told once that the data shown may be out of date, the status bar says
// so until the connection is back, and reconnect attempts follow the
// reconnect policy. On a database that cannot lose its connection (the
// embedded file) nothing ever happens here.
class TConnectionWatch : public QObject
{
    Q_OBJECT

public:
    explicit TConnectionWatch(Engine::Database *database, const TReconnectPolicy::Limits &limits = {},
                              QObject *parent = nullptr);

    // Before the change poll: false while the connection is lost, and the
    // poll then waits for it. Notices a loss nobody reported yet.
    bool connectionUsable();
    // After a failed poll: notices the loss when that is what it was.
    void pollFailed();

    // One reconnect attempt, as the retry timer runs it.
    void attempt();

    // Whether the connection is lost (default: the database says so) and
    // one attempt to get it back, throwing when it fails (default: the
    // database reconnects).
    std::function<bool()> isLost;
    std::function<void()> reconnect;

    const TReconnectPolicy &policy() const { return m_policy; }
    bool retryPending() const { return m_retry.isActive(); }
    int retryWaitMs() const { return m_retry.interval(); }

    static QString lostText();
    static QString gaveUpText();

private:
    void noticeLoss();
    void scheduleAttempt();
    void tell(const QString &text);
    void setStatus(const QString &text);

    Engine::Database *m_database;
    TReconnectPolicy m_policy;
    QTimer m_retry;
    bool m_telling = false;
};
