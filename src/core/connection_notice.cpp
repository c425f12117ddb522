/*
 * Holds one process-wide status text and emits changed only when a new text differs.
 */
#include "core/connection_notice.h"

void ConnectionNotice::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit changed(m_text);
}

ConnectionNotice &connectionNotice()
{
    static ConnectionNotice notice;
    return notice;
}
