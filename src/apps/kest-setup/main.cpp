// Lays out a new server directory, as an installer would:
//   kest-setup DIR [--add] [--demo N]
//   kest-setup DIR --postgresql HOST[:PORT] --database NAME --user NAME [--schema NAME]
//              [--ssl-mode MODE] [--ssl-root-cert FILE] [--client-role NAME] [--demo N]
// The PostgreSQL password of the owner role (--user) comes from KEST_DB_PASSWORD
// or is asked for, that of the client role from KEST_CLIENT_PASSWORD or is
// asked for; an empty one leaves the login to libpq's other means. Without
// --demo the installation gets its ADMIN user here, with the password from
// KEST_ADMIN_PASSWORD or asked for on the terminal.

#include "core/kest_error.h"
#include "database/catalog.h"
#include "database/server_layout.h"
#include "help_file.h"
#include "mainview/default_tab_file.h"
#include "platform/engine/postgres/postgres_connect_options.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace {

// One stream on stderr for the whole run, created on first use, shared by usage, askPassword, the
// log callback and main.
QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

int usage(const QString &problem)
{
    err() << "kest-setup: " << problem << "\n"
          << "usage: kest-setup DIR [--add] [--demo N]\n"
          << "       kest-setup DIR --postgresql HOST[:PORT] --database NAME --user NAME [--schema NAME]\n"
          << "                  [--ssl-mode MODE] [--ssl-root-cert FILE] [--client-role NAME] [--demo N]\n"
          << "--user names the owner role, which creates the tables; --client-role a role the clients\n"
          << "log in as, which may read and write rows but not change tables. --ssl-root-cert makes\n"
          << "the clients check the server's certificate (SslMode verify-full unless --ssl-mode says).\n"
          << "Passwords are read from KEST_DB_PASSWORD (owner) and KEST_CLIENT_PASSWORD (client role),\n"
          << "or asked for; an empty password leaves the login to ~/.pgpass, peer, GSSAPI or a\n"
          << "client certificate.\n"
          << "Without --demo the password of the ADMIN user is read from KEST_ADMIN_PASSWORD, or asked for."
          << Qt::endl;
    // Exit status 2 for a usage problem, distinct from 1 for a failed layout.
    return 2;
}

// Reads a line from the terminal without showing it; empty without a terminal.
QString askPassword(const QString &prompt)
{
    // Without a terminal nothing is read, so piped input is never taken as a password; callers
    // treat the empty result as no password.
    if (!::isatty(STDIN_FILENO))
        return QString();
    err() << prompt << Qt::flush;
    termios saved {};
    ::tcgetattr(STDIN_FILENO, &saved);
    // Echo is cleared on a copy and the saved settings put back after the read, so the terminal
    // echoes again afterwards.
    termios quiet = saved;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    // static so later prompts read from the same stream and keep any input it already buffered.
    static QTextStream in(stdin);
    const QString line = in.readLine();
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    // The user's Enter was not echoed, so a newline is printed to end the prompt line.
    err() << Qt::endl;
    return line;
}

// The ADMIN password of the new installation: KEST_ADMIN_PASSWORD, or typed
// twice on the terminal. Anything else is refused, so that an installation is
// never left for whoever starts a client first to claim.
QString adminPassword()
{
    const char *variable = "KEST_ADMIN_PASSWORD";
    if (qEnvironmentVariableIsSet(variable)) {
        const QString password = qEnvironmentVariable(variable);
        // A variable that is set but empty is refused instead of falling through to the prompt.
        if (password.isEmpty())
            throw KestError(QStringLiteral("KEST_ADMIN_PASSWORD is empty; the ADMIN user needs a password."));
        return password;
    }
    if (!::isatty(STDIN_FILENO))
        throw KestError(QStringLiteral("The new installation needs a password for its ADMIN user: set "
                                       "KEST_ADMIN_PASSWORD, or run kest-setup on a terminal to type it "
                                       "(--demo lays out demo users instead)."));
    const QString password = askPassword(QStringLiteral("Password for the ADMIN user: "));
    if (password.isEmpty())
        throw KestError(QStringLiteral("The ADMIN user needs a password; none was typed."));
    // The second typing must match the first, or nothing is laid out.
    if (askPassword(QStringLiteral("The same password again: ")) != password)
        throw KestError(QStringLiteral("The two ADMIN passwords differ; nothing was laid out."));
    return password;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // mid(1) drops the program name.
    const QStringList args = QCoreApplication::arguments().mid(1);

    ServerLayout::TServerLayoutOptions options;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        // Takes the next argument into target by advancing i; at the end of the list it returns
        // false and leaves target unchanged.
        const auto value = [&](QString &target) {
            if (i + 1 >= args.size())
                return false;
            target = args.at(++i);
            return true;
        };
        QString number;
        if (arg == QLatin1String("--add")) {
            options.addToExisting = true;
        } else if (arg == QLatin1String("--postgresql")) {
            options.usePostgres = true;
            if (!value(options.postgres.server))
                return usage(QStringLiteral("--postgresql needs HOST[:PORT]"));
        } else if (arg == QLatin1String("--database")) {
            if (!value(options.postgres.database))
                return usage(QStringLiteral("--database needs a name"));
        } else if (arg == QLatin1String("--user")) {
            if (!value(options.postgres.user))
                return usage(QStringLiteral("--user needs a name"));
        } else if (arg == QLatin1String("--schema")) {
            if (!value(options.postgres.schema))
                return usage(QStringLiteral("--schema needs a name"));
        } else if (arg == QLatin1String("--ssl-mode")) {
            if (!value(options.postgres.sslMode))
                return usage(QStringLiteral("--ssl-mode needs a mode"));
            // Lower-cased so e.g. "Verify-Full" matches the list of modes.
            options.postgres.sslMode = options.postgres.sslMode.toLower();
            if (!Engine::PostgresConnectOptions::sslModes().contains(options.postgres.sslMode))
                return usage(QStringLiteral("--ssl-mode is one of %1")
                                 .arg(Engine::PostgresConnectOptions::sslModes().join(QLatin1String(", "))));
        } else if (arg == QLatin1String("--ssl-root-cert")) {
            if (!value(options.postgres.sslRootCert))
                return usage(QStringLiteral("--ssl-root-cert needs a file"));
            // Checked while a relative path still means the working directory, before it is made
            // absolute.
            if (!QFileInfo(options.postgres.sslRootCert).isFile())
                return usage(QStringLiteral("--ssl-root-cert: %1 is not a file").arg(options.postgres.sslRootCert));
            // Every client reads it from KestSys.ini, wherever it was started.
            options.postgres.sslRootCert = QFileInfo(options.postgres.sslRootCert).absoluteFilePath();
        } else if (arg == QLatin1String("--client-role")) {
            // An empty name is refused, since later code tests emptiness to tell whether a client
            // role was given.
            if (!value(options.postgres.clientRole) || options.postgres.clientRole.isEmpty())
                return usage(QStringLiteral("--client-role needs a name"));
        } else if (arg == QLatin1String("--demo")) {
            bool ok = false;
            // The comma expression stores toInt's result, then tests ok; e.g. "--demo 50" sets 50,
            // while "--demo x" or "--demo -1" is refused.
            if (!value(number) || (options.demoWorkRequests = number.toInt(&ok), !ok) || options.demoWorkRequests < 0)
                return usage(QStringLiteral("--demo needs a number of work requests"));
            options.demo = true;
        } else if (arg.startsWith(QLatin1String("--"))) {
            // Any other "--" argument is unknown; a bare argument is the directory, and a second
            // one is refused.
            return usage(QStringLiteral("unknown option %1").arg(arg));
        } else if (options.directory.isEmpty()) {
            options.directory = arg;
        } else {
            return usage(QStringLiteral("one server directory only (%1 and %2)").arg(options.directory, arg));
        }
    }
    if (options.directory.isEmpty())
        return usage(QStringLiteral("no server directory given"));
    // These checks run after every argument is read, so options may come in any order.
    if (options.usePostgres) {
        if (options.postgres.database.isEmpty() || options.postgres.user.isEmpty())
            return usage(QStringLiteral("--postgresql needs --database and --user"));
        options.postgres.password = qEnvironmentVariable("KEST_DB_PASSWORD");
        if (options.postgres.password.isEmpty())
            options.postgres.password = askPassword(QStringLiteral("PostgreSQL password of %1: ").arg(options.postgres.user));
        if (!options.postgres.sslRootCert.isEmpty() && options.postgres.sslMode.isEmpty())
            options.postgres.sslMode = QStringLiteral("verify-full");
        if (!options.postgres.clientRole.isEmpty()) {
            options.postgres.clientPassword = qEnvironmentVariable("KEST_CLIENT_PASSWORD");
            if (options.postgres.clientPassword.isEmpty())
                options.postgres.clientPassword =
                    askPassword(QStringLiteral("Password of the client role %1: ").arg(options.postgres.clientRole));
        }
    } else if (!options.postgres.sslMode.isEmpty() || !options.postgres.sslRootCert.isEmpty()
               || !options.postgres.clientRole.isEmpty()) {
        // Without --postgresql these options have nothing to apply to, so they are refused rather
        // than ignored.
        return usage(QStringLiteral("--ssl-mode, --ssl-root-cert and --client-role go with --postgresql"));
    }
    options.log = [](const QString &line) { err() << "kest-setup: " << line << Qt::endl; };
    // Passed as a function rather than a value, so ServerLayout::create decides whether and when
    // the password is asked for.
    options.adminPassword = adminPassword;

    try {
        // The layout comes first; the tab file and the guide go into the directory it prepared.
        ServerLayout::create(options);
        // The tabs new users start with, unless the installation has its own.
        const QString tabFile = QDir(options.directory).filePath(DefaultTabFile::FileName);
        // An existing file is left alone, so an installation's own default tabs are kept.
        if (!QFileInfo::exists(tabFile))
            DefaultTabFile::write(tabFile, TCatalog());
        HelpFile::install(options.directory);
    } catch (const KestError &error) {
        err() << "kest-setup: " << error.message() << Qt::endl;
        return 1;
    }
    err() << "kest-setup: server directory ready: " << options.directory << Qt::endl;
    return 0;
}
