/*
 * Builds the administration utility's argument list, finds its program and starts it detached,
 * with the server directory as its working directory. The same argument list goes to the trace
 * line and to the start, so the logged command matches the one run.
 */
#include "core/admin_launcher.h"

#include "core/trace.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

namespace AdminLauncher {

QStringList arguments(const QString &serverDirectory, const QString &settingsFile, int task, const QString &extra)
{
    QStringList args{QStringLiteral("/P"), serverDirectory, QStringLiteral("/F"), settingsFile, QStringLiteral("/T"),
                     QString::number(task)};
    // An extra argument such as "/Repair" is appended as one argument, only when it is not empty.
    if (!extra.isEmpty())
        args.append(extra);
    return args;
}

QString program()
{
    const QString configured = QString::fromLocal8Bit(qgetenv("KEST_KESTADM_PROGRAM"));
    if (!configured.isEmpty())
        return configured;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("kestadm"));
}

bool start(const QString &serverDirectory, const QString &settingsFile, int task, const QString &extra)
{
    const QStringList args = arguments(serverDirectory, settingsFile, task, extra);
    trace(QStringLiteral("KestAdm"), program() + u' ' + args.join(u' '));
    return QProcess::startDetached(program(), args, serverDirectory);
}

} // namespace AdminLauncher
