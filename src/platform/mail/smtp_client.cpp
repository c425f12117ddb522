/*
 * Sends one prepared mail per call over a fresh libcurl easy handle. send checks settings,
 * addresses and message first, then converts line ends, builds the recipient list and sets every
 * option before a single curl_easy_perform. The message reaches libcurl through onCurlRead pulling
 * from an UploadSource, and incoming server lines reach a ReplyLog through onCurlDebug. On failure
 * the libcurl error, its error buffer and the last server reply are joined into one KestError.
 */
#include "smtp_client.h"

#include "core/kest_error.h"

#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace {

void initCurlOnce()
{
    // call_once runs the process-wide libcurl initialisation once, even when several threads send
    // at the same time.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter
{
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};
struct SlistDeleter
{
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};

// The server's replies as they arrive; a reply may span lines ("250-..." then "250 ...").
class ReplyLog
{
public:
    void addLine(QByteArray line)
    {
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        // A line that arrives after a finished reply starts a new one, so only the latest reply is
        // kept.
        if (m_complete) {
            m_lines.clear();
            m_complete = false;
        }
        // A server that never ends its reply must not grow this without bound.
        if (m_lines.size() < 20)
            m_lines << QString::fromUtf8(line);
        // The fourth character marks a continuation: "250-SIZE" leaves the reply open and "250 OK"
        // closes it. This runs even past the 20-line cap, so the end is still seen.
        m_complete = line.size() < 4 || line.at(3) != '-';
    }

    QString lastReply() const { return m_lines.join(QLatin1Char('\n')); }

private:
    QStringList m_lines;
    bool m_complete = true;
};

// Only incoming lines are kept: what goes out includes AUTH with the credentials.
int onCurlDebug(CURL *, curl_infotype type, char *data, size_t size, void *userData)
{
    // libcurl expects a debug callback to return 0, so every path returns it.
    if (type != CURLINFO_HEADER_IN)
        return 0;
    auto *log = static_cast<ReplyLog *>(userData);
    const QByteArray chunk(data, static_cast<qsizetype>(size));
    // One chunk can hold several lines; blank pieces left by trailing newlines are dropped.
    for (const QByteArray &line : chunk.split('\n')) {
        if (!line.trimmed().isEmpty())
            log->addLine(line);
    }
    return 0;
}

struct UploadSource
{
    QByteArray data;
    qsizetype offset = 0;
};

size_t onCurlRead(char *buffer, size_t size, size_t count, void *userData)
{
    auto *source = static_cast<UploadSource *>(userData);
    const qsizetype wanted = static_cast<qsizetype>(size * count);
    // Copies what is left, up to libcurl's buffer size: 100 bytes at offset 90 gives 10, and the
    // next call returns 0, which ends the upload.
    const qsizetype chunk = std::min(wanted, source->data.size() - source->offset);
    std::copy_n(source->data.constData() + source->offset, chunk, buffer);
    source->offset += chunk;
    return static_cast<size_t>(chunk);
}

// SMTP wants CRLF line ends; messages built on Linux often have bare LF.
QByteArray withCrlfLineEnds(const QByteArray &message)
{
    QByteArray result;
    result.reserve(message.size() + message.count('\n'));
    for (qsizetype i = 0; i < message.size(); ++i) {
        const char c = message.at(i);
        // An LF already preceded by CR is left alone, so "a\nb\r\n" becomes "a\r\nb\r\n" without
        // doubling; a lone CR stays as it is.
        if (c == '\n' && (i == 0 || message.at(i - 1) != '\r'))
            result.append('\r');
        result.append(c);
    }
    return result;
}

// Envelope addresses go into the MAIL FROM and RCPT TO commands verbatim, so
// anything that could end or bend a command is refused.
void checkAddress(const QString &address, const QString &role)
{
    if (address.trimmed().isEmpty())
        throw KestError(QStringLiteral("The %1 address is empty.").arg(role));
    for (const QChar c : address) {
        // isSpace covers CR and LF, so no address can start a new command line.
        if (c.isSpace() || c == QLatin1Char('<') || c == QLatin1Char('>')) {
            throw KestError(QStringLiteral("The %1 address \"%2\" contains a character not allowed in a mail address.")
                                .arg(role, address.simplified()));
        }
    }
}

// Turns a failed curl_easy_setopt into a KestError naming the option and libcurl's reason, so a
// bad set-up stops before any connection is made.
void setOrThrow(CURLcode code, const char *what)
{
    if (code != CURLE_OK) {
        throw KestError(QStringLiteral("The mail transfer could not be set up (%1): %2")
                            .arg(QString::fromLatin1(what), QString::fromUtf8(curl_easy_strerror(code))));
    }
}

} // namespace

SmtpClient::SmtpClient(SmtpSettings settings)
    : m_settings(std::move(settings))
{
}

QString SmtpClient::serverUrl() const
{
    QUrl url;
    url.setScheme(m_settings.security == SmtpSecurity::Smtps ? QStringLiteral("smtps") : QStringLiteral("smtp"));
    url.setHost(m_settings.host);
    url.setPort(m_settings.port);
    return url.toString();
}

SmtpSendResult SmtpClient::send(const QString &from, const QStringList &recipients, const QByteArray &message) const
{
    if (m_settings.host.trimmed().isEmpty())
        throw KestError(QStringLiteral("No SMTP server is set."));
    if (m_settings.port < 1 || m_settings.port > 65535)
        throw KestError(QStringLiteral("The SMTP port %1 is not a valid port number.").arg(m_settings.port));
    // Zero would give libcurl its no-limit or default behaviour, so both timeouts must be
    // positive.
    if (m_settings.connectTimeout.count() <= 0 || m_settings.transferTimeout.count() <= 0)
        throw KestError(QStringLiteral("The SMTP timeouts must be positive."));
    checkAddress(from, QStringLiteral("sender"));
    if (recipients.isEmpty())
        throw KestError(QStringLiteral("The mail has no recipients."));
    for (const QString &recipient : recipients)
        checkAddress(recipient, QStringLiteral("recipient"));
    if (message.isEmpty())
        throw KestError(QStringLiteral("The mail message is empty."));

    initCurlOnce();
    // Declared before the handle: curl_easy_cleanup may still report the QUIT reply.
    ReplyLog replies;
    // The converted copy is both what is sent and what CURLOPT_INFILESIZE_LARGE reports, so the
    // size counts the added CRs.
    UploadSource source{withCrlfLineEnds(message), 0};
    // Zeroed so that a failure which leaves no detail reads as an empty string.
    char errorText[CURL_ERROR_SIZE] = {};

    std::unique_ptr<curl_slist, SlistDeleter> recipientList;
    for (const QString &recipient : recipients) {
        // On failure curl_slist_append returns null and leaves the old list in place, which the
        // unique_ptr still frees as the throw unwinds.
        curl_slist *extended = curl_slist_append(recipientList.get(), recipient.toUtf8().constData());
        if (!extended)
            throw KestError(QStringLiteral("Out of memory while preparing the mail."));
        // The list head stays the same after the first append.
        (void)recipientList.release();
        recipientList.reset(extended);
    }

    std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl)
        throw KestError(QStringLiteral("The mail transfer could not be set up (curl_easy_init failed)."));
    CURL *handle = curl.get();

    const QByteArray url = serverUrl().toUtf8();
    const QByteArray fromBytes = from.toUtf8();
    setOrThrow(curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText), "error buffer");
    setOrThrow(curl_easy_setopt(handle, CURLOPT_URL, url.constData()), "server URL");
    // Keeps libcurl from using signals for its timeouts, which matters when sends run on several
    // threads.
    setOrThrow(curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L), "no signals");
    setOrThrow(curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                                static_cast<long>(m_settings.connectTimeout.count())),
               "connect timeout");
    setOrThrow(curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(m_settings.transferTimeout.count())),
               "transfer timeout");
    if (m_settings.security == SmtpSecurity::StartTls)
        setOrThrow(curl_easy_setopt(handle, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL)), "STARTTLS");
    // Without a user no credentials are set, so the password is ignored.
    if (!m_settings.user.isEmpty()) {
        setOrThrow(curl_easy_setopt(handle, CURLOPT_USERNAME, m_settings.user.toUtf8().constData()), "user");
        setOrThrow(curl_easy_setopt(handle, CURLOPT_PASSWORD, m_settings.password.toUtf8().constData()), "password");
    }
    setOrThrow(curl_easy_setopt(handle, CURLOPT_MAIL_FROM, fromBytes.constData()), "sender");
    setOrThrow(curl_easy_setopt(handle, CURLOPT_MAIL_RCPT, recipientList.get()), "recipients");
    // UPLOAD makes libcurl pull the message through onCurlRead from source, which must stay alive
    // until perform returns.
    setOrThrow(curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L), "upload");
    setOrThrow(curl_easy_setopt(handle, CURLOPT_READFUNCTION, onCurlRead), "read function");
    setOrThrow(curl_easy_setopt(handle, CURLOPT_READDATA, &source), "read data");
    setOrThrow(curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(source.data.size())),
               "message size");
    // Verbose only feeds the debug callback, which keeps the server's replies for error texts.
    setOrThrow(curl_easy_setopt(handle, CURLOPT_DEBUGFUNCTION, onCurlDebug), "debug function");
    setOrThrow(curl_easy_setopt(handle, CURLOPT_DEBUGDATA, &replies), "debug data");
    setOrThrow(curl_easy_setopt(handle, CURLOPT_VERBOSE, 1L), "verbose");

    const CURLcode code = curl_easy_perform(handle);
    long replyCode = 0;
    // If getinfo fails, replyCode stays 0.
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &replyCode);
    // Taken before the handle is cleaned up, so a QUIT reply logged then cannot replace the reply
    // to the message.
    const QString lastReply = replies.lastReply();

    if (code != CURLE_OK) {
        QString text = QStringLiteral("Sending mail through %1 failed: %2")
                           .arg(serverUrl(), QString::fromUtf8(curl_easy_strerror(code)));
        const QString detail = QString::fromUtf8(errorText).trimmed();
        if (!detail.isEmpty())
            text += QStringLiteral(" (%1)").arg(detail);
        if (!lastReply.isEmpty())
            text += QStringLiteral("\nServer reply: %1").arg(lastReply);
        throw KestError(text);
    }
    // On success returns the last reply code libcurl saw, e.g. 250, with its reply text.
    return {static_cast<int>(replyCode), lastReply};
}
