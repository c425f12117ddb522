/*
 * Prepares a statement under a fresh name from the link and retries while the server cannot infer
 * a placeholder's type. Each retry fixes one more undetermined placeholder to text and prepares
 * again, then the prepared statement is described to learn its parameter and result types. Inside
 * a healthy transaction every attempt runs under a savepoint that is rolled back after each
 * failure, so the transaction stays usable.
 */
#include "platform/engine/postgres/postgres_prepare.h"

#include "platform/engine/postgres/postgres_values.h"

#include <QRegularExpression>

namespace Engine::PostgresPrepare {

namespace {

// "could not determine data type of parameter $3" -> 2; -1 when the message names none.
int undeterminedParameter(const PGresult *result)
{
    static const QRegularExpression number(QStringLiteral("\\$(\\d+)"));
    const QRegularExpressionMatch match
        = number.match(QString::fromUtf8(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY)));
    return match.hasMatch() ? match.captured(1).toInt() - 1 : -1;
}

bool isUndeterminedType(const PGresult *result)
{
    return QByteArrayView(result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr) == "42P18";
}

} // namespace

Described prepare(PostgresLink &link, const QByteArray &text, int parameterCount)
{
    PGconn *connection = link.handle();
    Described described;
    described.name = link.nextStatementName();

    // A transaction already in error takes no savepoint, so only a healthy one is guarded.
    const bool guarded = link.inTransaction() && !link.transactionFailed();
    if (guarded)
        link.exec(QStringLiteral("SAVEPOINT kest_prepare"));

    std::vector<Oid> types(size_t(parameterCount), 0);
    PgResult prepared;
    for (int attempt = 0;; ++attempt) {
        prepared.reset(PQprepare(connection, described.name.constData(), text.constData(), parameterCount, types.data()));
        if (PostgresLink::succeeded(prepared.get()))
            break;
        const int undetermined = isUndeterminedType(prepared.get()) ? undeterminedParameter(prepared.get()) : -1;
        if (guarded && PQstatus(connection) == CONNECTION_OK)
            link.exec(QStringLiteral("ROLLBACK TO SAVEPOINT kest_prepare"));
        // Gives up when the error is not about a type, names no valid slot, or names a slot
        // already set to text (a retry would fail the same way). It also gives up once every slot
        // could have been fixed, which bounds the loop at parameterCount + 1 attempts.
        if (undetermined < 0 || undetermined >= parameterCount || types[size_t(undetermined)] != 0
            || attempt >= parameterCount) {
            if (guarded && PQstatus(connection) == CONNECTION_OK)
                link.exec(QStringLiteral("RELEASE SAVEPOINT kest_prepare"));
            link.fail(prepared.get());
        }
        types[size_t(undetermined)] = PostgresValues::Oid::Text;
    }
    if (guarded)
        link.exec(QStringLiteral("RELEASE SAVEPOINT kest_prepare"));

    described.description.reset(PQdescribePrepared(connection, described.name.constData()));
    if (!PostgresLink::succeeded(described.description.get())) {
        // The statement exists on the server even though describing it failed, so its name is
        // queued for deallocation before throwing.
        link.deallocateLater(described.name);
        link.fail(described.description.get());
    }
    const int describedParameters = PQnparams(described.description.get());
    described.parameterTypes.resize(size_t(parameterCount));
    for (int i = 0; i < parameterCount; ++i)
        described.parameterTypes[size_t(i)]
            = i < describedParameters ? PQparamtype(described.description.get(), i) : 0;
    return described;
}

} // namespace Engine::PostgresPrepare
