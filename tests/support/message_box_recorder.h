#pragma once

#include "core/message_box.h"

#include <QList>

// Catches every message box while it lives: records the request and answers
// with the queued answers (a code, or a code with the check box's state),
// then with the default button.
class MessageBoxRecorder
{
public:
    explicit MessageBoxRecorder(QList<MessageBoxAnswer> answers = {});
    ~MessageBoxRecorder();

    MessageBoxRecorder(const MessageBoxRecorder &) = delete;
    MessageBoxRecorder &operator=(const MessageBoxRecorder &) = delete;

    const QList<MessageBoxRequest> &requests() const { return m_requests; }
    QStringList captions() const;
    // Queues answers after those still waiting.
    void addAnswers(const QList<int> &answers)
    {
        for (const int answer : answers)
            m_answers.append(answer);
    }

private:
    QList<MessageBoxRequest> m_requests;
    QList<MessageBoxAnswer> m_answers;
    MessageBoxPresenter m_previous;
};
