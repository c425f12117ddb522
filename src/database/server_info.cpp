#include "database/server_info.h"

#include "core/kest_error.h"
#include "database/sql_dialect.h"
#include "platform/engine/database.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/query.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

namespace {

QString entry(const QString &caption, const QString &value)
{
    return caption + u'\n' + value;
}

// A multi-line value as separate lines, as a line list reads a text: CR, LF
// and CR LF all break, and a break at the very end adds no empty line.
QStringList valueLines(QString text)
{
    text.remove(u'\t');
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineBreak);
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

namespace ServerInfo {

void serverQuery(Engine::Database &database, const QString &caption, const QString &expression, QStringList &entries)
{
    QStringList lines;
    try {
        // Inside a transaction the query runs in a savepoint, so a failure does
        // not leave the transaction unusable (PostgreSQL would).
        database.runWrite([&]() {
            Engine::Query query(&database, QLatin1String("select ") + expression);
            query.open();
            for (query.first(); !query.eof(); query.next())
                lines += valueLines(query.field(0)->asString());
            query.close();
        });
    } catch (const KestError &) {
        return; // the server lacks the expression or the right to read it
    }
    for (qsizetype i = 0; i < lines.size(); ++i)
        entries.append(entry(i == 0 ? caption : QString(), lines.at(i)));
}

QStringList sqlServerInformation(Engine::Database &database, const SqlDialect &dialect)
{
    QStringList entries{entry(QStringLiteral("Type:"), dialect.driverName())};
    for (const Engine::Dialect::InformationQuery &item : dialect.sql().informationQueries())
        serverQuery(database, item.caption, item.expression, entries);
    return entries;
}

QStringList embeddedDatabaseInformation(const QString &databaseDirectory)
{
    qint64 bytes = 0;
    const QDir folder(databaseDirectory);
    for (const QFileInfo &file : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        bytes += file.size();
    return {entry(QStringLiteral("Type:"), QStringLiteral("PARADOX Tables")),
            entry(QStringLiteral("Database Path:"), QDir::toNativeSeparators(QDir::cleanPath(databaseDirectory))),
            entry(QStringLiteral("Database Size:"), QLocale().toString(double(bytes) / 1024.0, 'f', 0)
                                                          + QLatin1String(" KB")),
            entry(QString(), QString())};
}

} // namespace ServerInfo
