/*
 * Sets up, on PostgreSQL only, the login role the clients use, with row rights in one schema.
 * grant validates both names and refuses the owner role and any superuser. It then creates or
 * updates the role and grants connect, schema usage, table and sequence rights and default
 * privileges. Afterwards it re-checks for rights that revoking cannot take away. The private
 * helpers quote a SQL literal, fetch a single value from a parameterised query and read PostgreSQL
 * booleans.
 */
#include "database/client_role.h"

#include "core/kest_error.h"
#include "platform/engine/database.h"
#include "platform/engine/dialect.h"
#include "platform/engine/engine_error.h"

namespace ClientRole {

namespace {

// Doubles every single quote and wraps the text in quotes: it's becomes 'it''s'.
QString literal(const QString &text)
{
    QString quoted = text;
    quoted.replace(u'\'', QLatin1String("''"));
    return u'\'' + quoted + u'\'';
}

// Binds the values to the placeholders in order. It returns the first column of the first row, or
// an invalid QVariant when there is no row; callers read that invalid value as "not found". The
// reset lets the prepared statement be reused.
QVariant firstValue(Engine::Database &database, const QString &sql, const QVariantList &values)
{
    const std::shared_ptr<Engine::Statement> statement = database.statement(sql);
    for (int i = 0; i < values.size(); ++i)
        statement->bind(i, values.at(i));
    statement->execute();
    const QVariant value = statement->next() ? statement->value(0) : QVariant();
    statement->reset();
    return value;
}

// A boolean may come back as text, and "t" is PostgreSQL's text form of true.
bool isTrue(const QVariant &value)
{
    return value.toBool() || value.toString() == QLatin1String("t");
}

} // namespace

void grant(Engine::Database &database, const QString &role, const QString &password, const QString &schema)
{
    // The statements below are PostgreSQL's.
    if (&database.dialect() != &Engine::postgresDialect())
        throw KestError(QStringLiteral("A client role is made on a PostgreSQL server only."));
    if (!Engine::isPlainIdentifier(role))
        throw KestError(QStringLiteral("The client role \"%1\" must be a plain name (letters, digits, \"_\").").arg(role));
    // Lower-casing lets the catalog lookups below match the name the server stores: Kest_Client is
    // kept as kest_client.
    const QString name = role.toLower(); // as the server folds an unquoted name
    const QString space = schema.isEmpty() ? QStringLiteral("public") : schema.toLower();
    if (!Engine::isPlainIdentifier(space))
        throw KestError(QStringLiteral("The schema \"%1\" must be a plain name.").arg(schema));

    // The owner is read from the connection itself, so the check holds whichever role the caller
    // logged in with.
    const QString owner = firstValue(database, QStringLiteral("SELECT current_user"), {}).toString();
    if (owner.compare(name, Qt::CaseInsensitive) == 0)
        throw KestError(QStringLiteral("The client role must not be the owner role %1 that creates the tables.").arg(owner));

    const auto run = [&](const QString &sql) { database.connection().execute(sql); };
    // No row, which gives an invalid value, means the role does not exist yet and selects CREATE
    // ROLE below.
    const QVariant super = firstValue(database, QStringLiteral("SELECT rolsuper FROM pg_catalog.pg_roles WHERE rolname = ?"),
                                      {name});
    // The connection turns the password into the server's verifier. With no password, an existing
    // role keeps its login settings and only gets the grants.
    const QString passwordClause = password.isEmpty()
        ? QString()
        : QStringLiteral(" PASSWORD ") + literal(database.connection().passwordVerifier(name, password));
    try {
        if (!super.isValid())
            run(QStringLiteral("CREATE ROLE %1 LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE%2").arg(name, passwordClause));
        else if (isTrue(super))
            throw KestError(QStringLiteral("The role %1 is a superuser: the clients need a role that can only work "
                                           "with rows.")
                                .arg(name));
        else if (!passwordClause.isEmpty())
            run(QStringLiteral("ALTER ROLE %1 LOGIN%2").arg(name, passwordClause));

        if (!isTrue(firstValue(database, QStringLiteral("SELECT has_database_privilege(?::name, current_database()::text, 'CONNECT')"),
                               {name})))
            run(QStringLiteral("DO $$ BEGIN EXECUTE format('GRANT CONNECT ON DATABASE %I TO %I', "
                               "current_database(), %1); END $$")
                    .arg(literal(name)));
        // CREATE is revoked after USAGE is granted. The default privileges cover tables and
        // sequences created later by the role running these statements.
        run(QStringLiteral("GRANT USAGE ON SCHEMA %2 TO %1; "
                           "REVOKE CREATE ON SCHEMA %2 FROM %1; "
                           "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA %2 TO %1; "
                           "GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA %2 TO %1; "
                           "ALTER DEFAULT PRIVILEGES IN SCHEMA %2 GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES TO %1; "
                           "ALTER DEFAULT PRIVILEGES IN SCHEMA %2 GRANT USAGE, SELECT ON SEQUENCES TO %1")
                .arg(name, space));
    } catch (const Engine::EngineError &error) {
        // Only engine errors are wrapped with the role name. The KestError thrown for a superuser
        // passes through unchanged.
        throw KestError(QStringLiteral("Cannot set up the client role %1: %2").arg(name, error.message()));
    }

    // What the grants cannot take away.
    if (isTrue(firstValue(database, QStringLiteral("SELECT has_schema_privilege(?::name, ?::text, 'CREATE')"), {name, space})))
        throw KestError(QStringLiteral("The role %1 may still create objects in the schema %2 (a right given to PUBLIC "
                                       "or to a group it belongs to): revoke CREATE on the schema from them first.")
                            .arg(name, space));
    // The query selects the constant 1, so only whether a row exists matters.
    if (firstValue(database, QStringLiteral("SELECT 1 FROM pg_catalog.pg_tables WHERE schemaname = ? AND tableowner = ?"),
                   {space, name})
            .isValid())
        throw KestError(QStringLiteral("The role %1 owns tables in the schema %2 and could change them: "
                                       "choose another client role.")
                            .arg(name, space));
}

} // namespace ClientRole
