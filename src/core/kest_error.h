#pragma once

#include <QString>

#include <stdexcept>

// The system's errors are exceptions with a message text; the message is kept
// as a QString so that texts with non-ASCII characters reach the user intact.
class KestError : public std::runtime_error
{
public:
    explicit KestError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}

    const QString &message() const { return m_message; }

private:
    QString m_message;
};
