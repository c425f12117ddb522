#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>

enum class SmtpSecurity {
    None,     // plain SMTP
    StartTls, // plain connection upgraded with STARTTLS; refused when the server cannot
    Smtps,    // TLS from the first byte (usually port 465)
};

struct SmtpSettings
{
    QString host;
    int port = 25;
    SmtpSecurity security = SmtpSecurity::None;
    // Empty user: no AUTH.
    QString user;
    QString password;
    std::chrono::milliseconds connectTimeout{15000};
    // Bounds the whole exchange, so a server that stops answering cannot hang a sender.
    std::chrono::milliseconds transferTimeout{120000};
};

struct SmtpSendResult
{
    // The server's final reply to the message, e.g. 250 and "250 OK".
    int replyCode = 0;
    QString reply;
};

// Sends ready-made RFC 822 messages over SMTP (libcurl underneath). One call is one
// connection; the password goes to the server only and is never written anywhere.
class SmtpClient
{
public:
    explicit SmtpClient(SmtpSettings settings);

    const SmtpSettings &settings() const { return m_settings; }

    // Sends `message` (headers and body; bare LF line ends are sent as CRLF) from the
    // envelope sender `from` to every address in `recipients`. Throws KestError with
    // the transfer's error and the server's last reply when the mail is not accepted.
    SmtpSendResult send(const QString &from, const QStringList &recipients, const QByteArray &message) const;

    // The URL the client connects to, e.g. "smtps://mail.example.org:465".
    QString serverUrl() const;

private:
    SmtpSettings m_settings;
};
