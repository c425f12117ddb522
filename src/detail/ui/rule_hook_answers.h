#pragma once

#include <QString>

#include <optional>

class QWidget;
namespace Engine {
class Dataset;
}

// The program's field rules (TRuleControl::instance()) as the windows below
// the detail layer ask for them, by table name: what start-up installs as
// the main view's and the lookup editor's field-rule hooks.
namespace RuleHookAnswers {

// Labels and hidden fields of a dataset of the table.
void applyLabels(Engine::Dataset &dataset, const QString &tableName);
// The rules applied to the dataset and the window's entry controls; a lookup
// table's value field takes the lookup definition's label.
void applyToWindow(Engine::Dataset &dataset, const QString &tableName, QWidget *window);
// The label of the first field of the window that a rule requires and that
// is empty (its control then has the focus, its memo page is shown); none
// when all is well. The full message stays with the table's rules (Message()).
std::optional<QString> missingRequired(Engine::Dataset &dataset, const QString &tableName, QWidget *window);

// The "*" markers of the window's required fields, for the dataset's state.
void markRequired(Engine::Dataset &dataset, const QString &tableName, QWidget *window);

// The label of the first field a rule protects from this user that the user
// changed while editing; none when nothing protected was changed.
std::optional<QString> protectedChange(Engine::Dataset &dataset, const QString &tableName);

} // namespace RuleHookAnswers
