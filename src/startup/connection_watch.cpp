/*
 * Watches the server connection and drives reconnecting through TReconnectPolicy. connectionUsable
 * and pollFailed detect a loss, noticeLoss records it, tells the user and arms the single-shot
 * retry timer, and attempt runs one reconnect, rearming the timer until the policy gives up or the
 * connection returns. The status bar text follows the state, and only one warning box is open at a
 * time.
 */
#include "startup/connection_watch.h"

#include "core/connection_notice.h"
#include "core/message_box.h"
#include "core/trace.h"
#include "platform/engine/database.h"
#include "platform/engine/engine_error.h"

#include <QScopedValueRollback>

namespace {

const QString Caption = QStringLiteral("Connection Lost");

} // namespace

TConnectionWatch::TConnectionWatch(Engine::Database *database, const TReconnectPolicy::Limits &limits, QObject *parent)
    : QObject(parent)
    , m_database(database)
    , m_policy(limits)
{
    // Single-shot, so each scheduleAttempt arms exactly one attempt.
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &TConnectionWatch::attempt);
}

QString TConnectionWatch::lostText()
{
    return QStringLiteral("Connection to the database server lost: the data shown may be out of date. Reconnecting...");
}

QString TConnectionWatch::gaveUpText()
{
    return QStringLiteral("No connection to the database server: the data shown may be out of date. "
                          "Restart Kest when the server can be reached.");
}

bool TConnectionWatch::connectionUsable()
{
    // Outside the connected state the loss is already known, so it is not detected again.
    if (m_policy.state() != TReconnectPolicy::State::Connected)
        return false;
    // The isLost hook takes precedence; with neither hook nor database no loss is ever seen.
    const bool lost = isLost ? isLost() : m_database && m_database->connectionLost();
    if (lost)
        noticeLoss();
    // The state is read again, because noticeLoss has told the policy of the loss.
    return m_policy.state() == TReconnectPolicy::State::Connected;
}

void TConnectionWatch::pollFailed()
{
    connectionUsable();
}

void TConnectionWatch::noticeLoss()
{
    trace(QStringLiteral("Connection"), QStringLiteral("Lost: ") + (m_database ? m_database->location() : QString()));
    // The policy is told first: scheduleAttempt takes its wait from it, and attempt runs only in
    // the reconnecting state.
    m_policy.lost();
    setStatus(lostText());
    scheduleAttempt();
    // The modal box comes last, so the status and the retry are set before it blocks.
    tell(QStringLiteral("The connection to the database server was lost.\r\r"
                        "The data shown may be out of date until it is restored; "
                        "changes cannot be saved meanwhile. Kest is reconnecting."));
}

void TConnectionWatch::scheduleAttempt()
{
    const int wait = m_policy.nextWaitMs();
    // A negative wait leaves the timer idle and no further attempt runs.
    if (wait < 0)
        return;
    m_retry.start(wait);
}

void TConnectionWatch::attempt()
{
    // Stray timeouts outside the reconnecting state, or with nothing to reconnect, do nothing.
    if (m_policy.state() != TReconnectPolicy::State::Reconnecting || (!reconnect && !m_database))
        return;
    try {
        if (reconnect)
            reconnect();
        else
            m_database->reconnect();
    } catch (const std::exception &error) {
        m_policy.attemptFailed();
        trace(QStringLiteral("Connection"), QStringLiteral("Reconnect attempt %1 failed: %2")
                                                .arg(m_policy.failedAttempts())
                                                .arg(QString::fromUtf8(error.what())));
        // Once the policy has given up, no attempt is scheduled and the message stays until
        // restart.
        if (m_policy.state() == TReconnectPolicy::State::GaveUp) {
            setStatus(gaveUpText());
            tell(QStringLiteral("The connection to the database server could not be restored.\r\r"
                                "The data shown may be out of date, and changes cannot be saved. "
                                "Close Kest and start it again when the server can be reached."));
            return;
        }
        scheduleAttempt();
        return;
    }
    m_policy.reconnected();
    trace(QStringLiteral("Connection"), QStringLiteral("Restored: ") + (m_database ? m_database->location() : QString()));
    // An empty text clears the loss message from the status bar.
    setStatus(QString());
}

void TConnectionWatch::tell(const QString &text)
{
    // A box is modal and the retry timer runs under it: no second box is put
    // on top of the first; the status bar says the rest.
    if (m_telling)
        return;
    // The flag is reset when the box closes, including on an exception.
    const QScopedValueRollback<bool> telling(m_telling, true);
    messageBox(Caption, text, MsgIconWarning);
}

void TConnectionWatch::setStatus(const QString &text)
{
    connectionNotice().setText(text);
}
