#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace Engine {
class Dataset;
}

// The values offered in the Filter dialog's lists for a field. The lookup
// cache installs its provider when it is there; for fields it has no list of
// (the provider answers nothing), and until then, the field's own distinct
// values are read from its table.
namespace FilterValueSource {

using Provider = std::function<std::optional<QStringList>(const Engine::Dataset *dataset, const QString &fieldName)>;
// Returns the previous provider; an empty one restores the distinct values.
Provider setProvider(Provider provider);

// The values for the field: "Yes" and "No" for a yes/no (small integer)
// field, else the provider's list, else the distinct values of the field in the
// dataset's table (at most `limit`, in order; none when the dataset is not a
// table or the table cannot be read). Under a user restriction only the
// records it admits give values, so a list never shows what lies outside it.
QStringList valuesFor(const Engine::Dataset *dataset, const QString &fieldName, int limit = 500);

} // namespace FilterValueSource
