#pragma once

#include "platform/engine/driver.h"

#include <QSqlDatabase>
#include <QSqlDriver>

#include <memory>

class QSqlError;

namespace Engine {

// One Qt SQL connection under a name of its own. The connection object and
// its statements share it; Qt's registration of the name goes when the last
// of them does, after every query on it is gone.
class OdbcLink
{
public:
    // SqlClientMissing when Qt's ODBC driver is not installed; ConnectionFailed
    // or LoginRefused when the data source cannot be opened.
    static std::shared_ptr<OdbcLink> open(const ConnectionParams &params);
    ~OdbcLink();

    OdbcLink(const OdbcLink &) = delete;
    OdbcLink &operator=(const OdbcLink &) = delete;

    // The open database; ConnectionFailed once the connection was closed.
    QSqlDatabase database() const;
    void close();
    QSqlDriver::DbmsType dbms() const { return m_dbms; }
    // "ODBC data source "Kest"" for messages.
    const QString &where() const { return m_where; }

    [[noreturn]] void fail(const QSqlError &error) const;

private:
    OdbcLink(QString connectionName, QString where);

    QString m_connectionName;
    QString m_where;
    QSqlDriver::DbmsType m_dbms = QSqlDriver::UnknownDbms;
    bool m_closed = false;
};

} // namespace Engine
