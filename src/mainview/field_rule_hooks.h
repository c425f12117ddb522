#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;
namespace Engine {
class Dataset;
}

// What the main view and the lookup editor ask of the field rules, which
// live in a layer above them (the work-request detail). Start-up installs
// the rules' answers; without them (tests of these windows, a program
// without rules) labels stay derived, nothing is required and the Rules
// commands stay disabled.
namespace FieldRuleHooks {

struct Hooks
{
    // Labels and hidden fields of a dataset over a table ("labels only").
    std::function<void(Engine::Dataset &dataset, const QString &tableName)> applyLabels;
    // The rules applied to a dataset and the data controls of a window:
    // labels, hints, letter case, protection and the required markers.
    std::function<void(Engine::Dataset &dataset, const QString &tableName, QWidget *window)> applyToWindow;
    // Before a save: the label of the first field a rule requires that is
    // still empty (its control has the focus then); none when all is well.
    std::function<std::optional<QString>(Engine::Dataset &dataset, const QString &tableName, QWidget *window)>
        missingRequired;
    // The "*" markers of the fields required now (while editing; taken away
    // in browse state); called when the window changes mode.
    std::function<void(Engine::Dataset &dataset, const QString &tableName, QWidget *window)> markRequired;
    // Before a save: the label of the first field a rule protects from this
    // user that the user changed; none when all is well.
    std::function<std::optional<QString>(Engine::Dataset &dataset, const QString &tableName)> protectedChange;
    // Opens the Rules Administration window on a table, at a field (empty:
    // the first field).
    std::function<void(const QString &tableName, const QString &fieldName, QWidget *parent)> openRulesWindow;
};

const Hooks &hooks();
Hooks install(Hooks hooks);

} // namespace FieldRuleHooks
