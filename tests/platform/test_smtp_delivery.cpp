// Mail through SmtpClient to the SMTP sink of scripts/test, which stores every
// message it accepts in a maildir; and the errors a sender meets.

#include "support/test_servers.h"

#include "core/kest_error.h"
#include "platform/mail/smtp_client.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QThread>
#include <QUuid>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// The stored text of the message whose header block holds `subjectLine`, waiting
// a bounded time for the sink to move it into new/; empty when none came.
QByteArray waitForDelivery(const QString &maildir, const QByteArray &subjectLine,
                           std::chrono::milliseconds timeout = 10s)
{
    // Only new/ is searched. That is where the sink puts a finished message.
    const QDir newDir(maildir + QStringLiteral("/new"));
    QDeadlineTimer deadline(timeout);
    // A do-while, so a zero timeout still scans once. The STARTTLS test relies on that to check
    // that nothing arrived.
    do {
        const QStringList names = newDir.entryList(QDir::Files);
        for (const QString &name : names) {
            QFile file(newDir.filePath(name));
            // A file that cannot be opened is skipped and tried again on the next pass.
            if (!file.open(QIODevice::ReadOnly))
                continue;
            // CRLF is folded to LF, so both the subject match and headerValues work on one kind of
            // line end.
            const QByteArray text = file.readAll().replace("\r\n", "\n");
            // The subject must be a whole line: either after a line break or at the very start,
            // followed by a line break.
            if (text.contains("\n" + subjectLine + "\n") || text.startsWith(subjectLine + "\n"))
                return text;
        }
        // Polls every 50 ms until the deadline.
        QThread::msleep(50);
    } while (!deadline.hasExpired());
    return {};
}

// Every value of the named header in the header block, matched without regard to case. Each line
// is taken alone, so folded continuation lines are not joined.
QList<QByteArray> headerValues(const QByteArray &message, const QByteArray &name)
{
    QList<QByteArray> values;
    const QByteArray headerBlock = message.left(message.indexOf("\n\n"));
    for (const QByteArray &line : headerBlock.split('\n')) {
        if (line.toLower().startsWith(name.toLower() + ":"))
            values << line.mid(name.size() + 1).trimmed();
    }
    return values;
}

// A port on 127.0.0.1 that nothing listens on: bound for a moment, then released.
int closedLocalPort()
{
    // Returns 0 if the socket cannot be made, and 0 too if bind or getsockname fails.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose any free port, which getsockname then reports.
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    // The socket is closed before this returns, so nothing listens on the port and a connect to it
    // is refused.
    return port;
}

} // namespace

class TestSmtpDelivery : public QObject
{
    Q_OBJECT

private slots:
    void deliversToSink();
    void startTlsWithoutServerSupportIsRefused();
    void refusedConnectionFailsFast();
    void badInputIsRefused_data();
    void badInputIsRefused();
};

void TestSmtpDelivery::deliversToSink()
{
    // Gives the sink's host, port and maildir as the local sink.
    KEST_REQUIRE_SMTP(sink);
    SmtpSettings settings;
    settings.host = sink.host;
    settings.port = sink.port;
    settings.connectTimeout = 5s;
    settings.transferTimeout = 30s;

    // A fresh UUID in the subject picks out this run's message among any others already in the
    // maildir.
    const QByteArray subject = "Kest delivery " + QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    // Bare LF line ends, and a line that is a lone dot: SMTP would end the message
    // there unless the sender escapes it.
    const QByteArray message = "From: Kest Helpdesk <helpdesk@kest.test>\n"
                               "To: Ann Reviewer <ann@kest.test>, bob@kest.test\n"
                               "Subject: " + subject + "\n"
                               "\n"
                               "Request 1042 was assigned to you.\n"
                               ".\n"
                               "..two dots\n"
                               "Last line.\n";

    // The envelope recipients are a separate list from the To header. The sink's X-RcptTo shows
    // which list the server got.
    const SmtpSendResult result = SmtpClient(settings).send(
        QStringLiteral("helpdesk@kest.test"), {QStringLiteral("ann@kest.test"), QStringLiteral("bob@kest.test")},
        message);
    // 250 is the SMTP reply that accepts the message data.
    QCOMPARE(result.replyCode, 250);
    QVERIFY2(result.reply.startsWith(QStringLiteral("250")), qPrintable(result.reply));

    const QByteArray stored = waitForDelivery(sink.maildir, "Subject: " + subject);
    QVERIFY2(!stored.isEmpty(), qPrintable(QStringLiteral("no message with that subject in %1/new").arg(sink.maildir)));

    QCOMPARE(headerValues(stored, "From"), QList<QByteArray>{"Kest Helpdesk <helpdesk@kest.test>"});
    QCOMPARE(headerValues(stored, "To"), QList<QByteArray>{"Ann Reviewer <ann@kest.test>, bob@kest.test"});
    // The sink records the envelope as the server saw it.
    QCOMPARE(headerValues(stored, "X-MailFrom"), QList<QByteArray>{"helpdesk@kest.test"});
    // Both RCPT addresses are recorded as one comma-joined value, in the order they were sent.
    QCOMPARE(headerValues(stored, "X-RcptTo"), QList<QByteArray>{"ann@kest.test, bob@kest.test"});

    // The body is everything after the first blank line. It must equal what was sent, so the lone
    // dot and "..two dots" survived the dot escaping on the way through.
    const QByteArray body = stored.mid(stored.indexOf("\n\n") + 2);
    QCOMPARE(body, QByteArray("Request 1042 was assigned to you.\n"
                              ".\n"
                              "..two dots\n"
                              "Last line.\n"));
}

void TestSmtpDelivery::startTlsWithoutServerSupportIsRefused()
{
    KEST_REQUIRE_SMTP(sink);
    SmtpSettings settings;
    settings.host = sink.host;
    settings.port = sink.port;
    // The sink offers no STARTTLS: asked for it, the client must stop, not go on in plain text.
    settings.security = SmtpSecurity::StartTls;
    // Credentials are set so the test can check that the failure text never includes the password.
    settings.user = QStringLiteral("helpdesk");
    settings.password = QStringLiteral("s3cret-never-shown");
    settings.connectTimeout = 5s;
    settings.transferTimeout = 30s;

    const QByteArray subject = "Kest plain-text leak " + QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    try {
        SmtpClient(settings).send(QStringLiteral("helpdesk@kest.test"), {QStringLiteral("ann@kest.test")},
                                  "Subject: " + subject + "\n\nbody\n");
        // Reached only if send returned without throwing.
        QFAIL("the mail went out without TLS");
    } catch (const KestError &error) {
        QVERIFY2(error.message().contains(QStringLiteral("STARTTLS"), Qt::CaseInsensitive),
                 qPrintable(error.message()));
        QVERIFY2(!error.message().contains(settings.password), "the error text contains the password");
    }
    // With a zero timeout this is a single scan, confirming nothing with that subject reached
    // new/.
    QVERIFY(waitForDelivery(sink.maildir, "Subject: " + subject, 0s).isEmpty());
}

void TestSmtpDelivery::refusedConnectionFailsFast()
{
    // Needs no sink. A port that refuses connections is enough.
    const int port = closedLocalPort();
    // 0 means socket, bind or getsockname failed.
    QVERIFY2(port > 0, "could not find a free local port");
    SmtpSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = port;
    settings.connectTimeout = 5s;
    settings.transferTimeout = 10s;

    QElapsedTimer timer;
    timer.start();
    try {
        SmtpClient(settings).send(QStringLiteral("helpdesk@kest.test"), {QStringLiteral("ann@kest.test")},
                                  "Subject: never sent\n\nbody\n");
        QFAIL("sending to a closed port succeeded");
    } catch (const KestError &error) {
        // The error must name the host:port it tried and say that the connection failed.
        QVERIFY2(error.message().contains(QStringLiteral("127.0.0.1:%1").arg(port)), qPrintable(error.message()));
        QVERIFY2(error.message().contains(QStringLiteral("connect"), Qt::CaseInsensitive),
                 qPrintable(error.message()));
    }
    // Below connectTimeout (5 s), so a refused connection must fail at once rather than wait out
    // the timeout.
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QStringLiteral("the refusal took %1 ms").arg(timer.elapsed())));
}

// expectedError is a substring of the message each row's KestError must carry.
void TestSmtpDelivery::badInputIsRefused_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QStringList>("recipients");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("expectedError");

    const QString host = QStringLiteral("127.0.0.1");
    const QString from = QStringLiteral("helpdesk@kest.test");
    const QStringList to{QStringLiteral("ann@kest.test")};
    const QByteArray message = "Subject: s\n\nbody\n";

    // An empty host is refused before anything else.
    QTest::newRow("no server") << QString() << 25 << from << to << message << "No SMTP server is set.";
    // Above 65535, the largest TCP port.
    QTest::newRow("port out of range") << host << 70000 << from << to << message << "not a valid port";
    QTest::newRow("empty sender") << host << 25 << QString() << to << message << "sender address is empty";
    QTest::newRow("no recipients") << host << 25 << from << QStringList() << message << "no recipients";
    // A line break in an envelope address would smuggle a command into the dialogue.
    QTest::newRow("command in recipient")
        << host << 25 << from << QStringList{QStringLiteral("ann@kest.test>\r\nRCPT TO:<eve@evil.test")} << message
        << "not allowed in a mail address";
    // Angle brackets are refused in an address just as line breaks are.
    QTest::newRow("bracket in sender") << host << 25 << QStringLiteral("<helpdesk@kest.test>") << to << message
                                       << "not allowed in a mail address";
    // An empty message body is refused.
    QTest::newRow("empty message") << host << 25 << from << to << QByteArray() << "message is empty";
}

// Only host and port are set. Every row must throw a KestError whose message contains
// expectedError, and a normal return fails the row.
void TestSmtpDelivery::badInputIsRefused()
{
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, from);
    QFETCH(QStringList, recipients);
    QFETCH(QByteArray, message);
    QFETCH(QString, expectedError);

    SmtpSettings settings;
    settings.host = host;
    settings.port = port;
    try {
        SmtpClient(settings).send(from, recipients, message);
        QFAIL("bad input was sent");
    } catch (const KestError &error) {
        QVERIFY2(error.message().contains(expectedError), qPrintable(error.message()));
    }
}

// Runs the slots without a GUI application.
QTEST_GUILESS_MAIN(TestSmtpDelivery)
#include "test_smtp_delivery.moc"
