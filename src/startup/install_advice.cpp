/*
 * Builds the title and text of the window that tells the user which database driver is missing and
 * where it comes from. `client()` gives a fixed message about the embedded database's driver.
 * `sqlClient()` composes its text from the display name of the driver type and from the Qt SQL
 * plugin and Debian package that `driverPackage` picks for that type.
 */
#include "startup/install_advice.h"

namespace {

// The Qt SQL driver behind each kind of database, and the Debian package that carries it.
struct DriverPackage
{
    const char *plugin;
    const char *package;
};

// Only type 2 gets the PostgreSQL plugin. Every other value falls to the ODBC plugin: Oracle (1),
// MS SQL Server (0) and any out-of-range number.
DriverPackage driverPackage(int driverType)
{
    switch (driverType) {
    case 2:
        return {"QPSQL", "libqt6sql6-psql"};
    default:
        return {"QODBC", "libqt6sql6-odbc"};
    }
}

} // namespace

// Any value other than 1 or 2, not only 0, is shown as Microsoft SQL.
QString driverDisplayName(int driverType)
{
    switch (driverType) {
    case 1:
        return QStringLiteral("Oracle");
    case 2:
        return QStringLiteral("PostgreSQL");
    default:
        return QStringLiteral("Microsoft SQL");
    }
}

TInstallAdvice TInstallAdvice::client()
{
    TInstallAdvice advice;
    advice.kind = Kind::Client;
    advice.title = QStringLiteral("Install Kest Client");
    advice.text = QStringLiteral("The Morvane Kest client software must be installed.\r\r"
                                 "The database driver of the client is missing: the Qt SQL driver QSQLITE "
                                 "(Debian package libqt6sql6-sqlite).\r"
                                 "Ask your administrator to install it on this computer, then start Kest again.");
    return advice;
}

TInstallAdvice TInstallAdvice::sqlClient(int driverType)
{
    const QString name = driverDisplayName(driverType);
    const DriverPackage package = driverPackage(driverType);
    TInstallAdvice advice;
    advice.kind = Kind::SqlClient;
    advice.title = QStringLiteral("%1 Client Software Required").arg(name);
    advice.text = QStringLiteral("The %1 client software must be installed before you can run Kest.\r\r"
                                 "You must install the SQL client software provided by the vender that matches "
                                 "or is compatible with the version of your %1 server.")
                      .arg(name)
                  + QStringLiteral("\r\rKest reaches the server through the Qt SQL driver %1 (Debian package %2)")
                        .arg(QLatin1String(package.plugin), QLatin1String(package.package))
                  + (driverType == 2 ? QStringLiteral(".")
                                     : QStringLiteral(" and the server vendor's ODBC driver."));
    return advice;
}
