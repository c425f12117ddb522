/*
 * Prepares a Rules dataset for display in a grid. On the first install it adds the calculated
 * CurrentLabel field and puts a TCurrentLabel functor in front of whatever onCalcFields handler
 * was already set. On every install it gives the columns readable titles and makes four coded
 * columns show words instead of numbers. TCurrentLabel runs the earlier handler first, then fills
 * CurrentLabel from the rule's own label or, when that is blank, from the label derived from the
 * field name. A second install finds the functor by its type and skips the field and the handler,
 * so only the titles and text handlers are set again.
 */
#include "detail/rules_table_display.h"

#include "database/catalog.h"
#include "detail/quil_field_rule.h"
#include "platform/engine/dataset.h"
#include "platform/engine/field.h"
#include "recordsets/filter_table.h"

#include <QStringList>

namespace RulesTableDisplay {

namespace {

// This is both the size of the calculated field and the cut applied to its text, so the value
// written always fits the field.
constexpr int CurrentLabelSize = 40;

// The calculation of CurrentLabel, recognised on a second install.
struct TCurrentLabel
{
    QString labelField;
    QString fieldNameField;
    QString currentLabelField;
    // This is the handler onCalcFields held before install. It runs first, so calculations
    // installed earlier still happen.
    Engine::Dataset::Event previous;
    void operator()(Engine::Dataset &dataset) const
    {
        if (previous)
            previous(dataset);
        Engine::Field *current = dataset.findField(currentLabelField);
        // A dataset without the CurrentLabel field has nothing to fill.
        if (!current)
            return;
        const Engine::Field *label = dataset.findField(labelField);
        const Engine::Field *fieldName = dataset.findField(fieldNameField);
        // For example, a label of "  Due  " gives "Due". A blank or missing label with a field
        // name present falls back to TFilterTable::labelFromFieldName.
        QString text = label ? label->asString().trimmed() : QString();
        if (text.isEmpty() && fieldName)
            text = TFilterTable::labelFromFieldName(fieldName->asString());
        current->setValue(text.left(CurrentLabelSize));
    }
};

// A coded column shown as the line of its value (from 0); other numbers as themselves.
void showAsWords(Engine::Field *field, const QString &lines)
{
    if (!field)
        return;
    const QStringList words = lines.split(u'\r');
    field->setOnGetText([words](const Engine::Field &f, bool displayText) {
        if (f.isNull())
            return displayText ? words.value(0) : QString();
        const qint64 value = f.asInteger();
        if (!displayText)
            return QString::number(value);
        // For example, with three lines the value 2 shows the third word, while 5 or -1 show as
        // the number itself. The edit text is always the number.
        return value >= 0 && value < words.size() ? words.at(value) : QString::number(value);
    });
    field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// Sets a column's display label; a name the dataset has no field for is skipped.
void title(Engine::Dataset &dataset, const QString &name, const QString &text)
{
    if (Engine::Field *field = dataset.findField(name))
        field->setDisplayLabel(text);
}

} // namespace

void install(Engine::Dataset &rules, const TCatalog &catalog)
{
    const TFieldNames &f = catalog.fields();
    // This is non-null only when the current handler is already a TCurrentLabel. That keeps a
    // second install from adding the field again and from wrapping the handler twice.
    if (!rules.onCalcFields.target<TCurrentLabel>()) {
        rules.ensureCalculatedField(f.ruleCurrentLabel, Engine::FieldType::String, CurrentLabelSize);
        // The previous handler is stored inside the new one, so it keeps running ahead of the
        // label calculation.
        rules.onCalcFields = TCurrentLabel{f.ruleLabel, f.ruleFieldName, f.ruleCurrentLabel, rules.onCalcFields};
    }
    title(rules, f.ruleTableName, QStringLiteral("Table"));
    title(rules, f.ruleProtected, QStringLiteral("Access Level"));
    title(rules, f.ruleCharCase, QStringLiteral("Text Case"));
    title(rules, f.ruleLabel, QStringLiteral("New Label"));
    title(rules, f.ruleRequired, QStringLiteral("Required"));
    title(rules, f.ruleDefault, QStringLiteral("Default Value"));
    title(rules, f.ruleHint, QStringLiteral("New Hint"));
    title(rules, f.ruleCurrentLabel, QStringLiteral("Label"));
    showAsWords(rules.findField(f.ruleProtected), RuleValues::accessNames());
    showAsWords(rules.findField(f.ruleCharCase), RuleValues::charCaseNames());
    showAsWords(rules.findField(f.ruleRequired), RuleValues::requiredNames());
    showAsWords(rules.findField(f.ruleFlags), RuleValues::flagNames());
}

} // namespace RulesTableDisplay
