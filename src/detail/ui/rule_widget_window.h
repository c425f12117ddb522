#pragma once

#include "detail/rules.h"
#include "detail/rule_window.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace Engine {
class Dataset;
}

// A window as the field rules see it: every entry control inside the widget
// (edit, lookup combo, memo, check box, or another data control) that shows
// a field, by the upper-cased field name; the first control of a field wins.
//
// What the rules do to the controls: labels and captions take the rule's
// label, hints the rule's hint (or the control's own again), edits and
// combos the rule's letter case; a protected control becomes read-only with
// the button-face background (a check box only read-only), an unprotected one
// editable on the window background. Required fields get a "*" before their
// label in maroon (no "*": black; a check box's caption navy), and a memo on a
// tab page marks the page's caption the same way.
class TRuleWidgetWindow : public TRuleWindow
{
public:
    // With `captionsFrozen` check boxes keep the captions the window gave them.
    explicit TRuleWidgetWindow(QWidget *window, bool captionsFrozen = false);

    QWidget *widget() const { return m_window; }
    std::map<QString, std::unique_ptr<TRuleBoundControl>> mapControls() override;
    bool captionsFrozen() const override { return m_captionsFrozen; }

private:
    QPointer<QWidget> m_window;
    bool m_captionsFrozen;
};

// The rules applied to the dataset and the window's controls.
void applyRules(TRules &rules, Engine::Dataset *dataset, QWidget *window, const TRules::TApplyOptions &options = {},
                bool captionsFrozen = false);

namespace RuleMarks {
// The label colours of the required markers.
QColor requiredColor();      // maroon
QColor checkBoxColor();      // navy
QColor labelColor();         // black
// Whether a text carries the required marker.
bool isMarked(const QString &text);
} // namespace RuleMarks
