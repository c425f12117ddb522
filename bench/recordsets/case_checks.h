#pragma once

#include "raw_record_source.h"

#include <QList>
#include <QString>

// What the record-set cases compare between the raw side and the system's;
// each throws std::runtime_error naming the case and the first difference.
namespace CaseChecks {

// The two lists of identifiers must be equal, order included. The sides are
// named in the message: by default the raw query and the key list.
void checkSameIds(const QString &what, const QList<qint64> &raw, const QList<qint64> &kest,
                  const QString &rawSide = QStringLiteral("the raw query"),
                  const QString &kestSide = QStringLiteral("the key list"));
// The same rows in the same order with the same values (efforts to a
// thousandth: sums may be added in another order).
void checkSameTreePage(const QString &what, const QList<TreePageRow> &expected, const QList<TreePageRow> &actual,
                       const QString &expectedSide, const QString &actualSide);

} // namespace CaseChecks
