/*
 * Replaces the message-box presenter while alive. Each request is recorded and answered with the
 * next queued answer, or its default once the queue is empty; the destructor reinstates the saved
 * presenter.
 */
#include "support/message_box_recorder.h"

#include <QStringList>

MessageBoxRecorder::MessageBoxRecorder(QList<MessageBoxAnswer> answers)
    : m_answers(std::move(answers))
{
    m_previous = setMessageBoxPresenter([this](const MessageBoxRequest &request) {
        m_requests.append(request);
        return m_answers.isEmpty() ? defaultResult(request) : answeredResult(request, m_answers.takeFirst());
    });
}

MessageBoxRecorder::~MessageBoxRecorder()
{
    setMessageBoxPresenter(m_previous);
}

QStringList MessageBoxRecorder::captions() const
{
    QStringList result;
    for (const MessageBoxRequest &request : m_requests)
        result.append(request.caption);
    return result;
}
