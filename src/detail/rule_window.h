#pragma once

#include <QString>

#include <map>
#include <memory>

class QWidget;

// What the field rules need of one entry control of a window. The window
// side (detail/ui/rule_widget_window.h) wraps the program's data controls;
// the rules themselves never touch a widget.
class TRuleBoundControl
{
public:
    enum class Kind { Edit, LookupCombo, Memo, CheckBox, Other };

    virtual ~TRuleBoundControl() = default;

    virtual Kind kind() const = 0;
    // The widget, for the caller to focus; null once it is gone.
    virtual QWidget *widget() const = 0;
    // For messages: the control's object name and class.
    virtual QString controlName() const = 0;
    virtual QString className() const = 0;

    // The text being entered: an edit's or combo's text, a memo's text, a
    // check box's field text ("1", "0", "" for neither).
    virtual QString text() const = 0;
    // Whether the user changed the text since the field last gave it.
    virtual bool isUserModified() const = 0;

    // Read-only of its own accord, not because the rules made it so.
    virtual bool isReadOnlyByItself() const = 0;
    // The rules' protection: read-only while protected (a control read-only
    // by itself is left alone by the rules).
    virtual void setReadOnly(bool readOnly) = 0;
    // The control's own label, caption or tab page caption, as the kind has one.
    virtual void setLabelText(const QString &label) = 0;
    // The rule's hint; an empty hint brings back the control's own.
    virtual void setHint(const QString &hint) = 0;
    // TRuleCharCase; edits and combos only.
    virtual void setCharCase(int charCase) = 0;
    // Button face when protected, the window background otherwise.
    virtual void setProtectedLook(bool protectedField) = 0;
    // The "*" marker on the label, caption or tab page.
    virtual void setRequiredMark(bool required) = 0;

    // A memo on a tab page: the page is shown and marked when its field is
    // found missing on save, and the mark is cleared when it passes.
    virtual bool hasTabPage() const { return false; }
    virtual void activateTabPage() {}
    virtual void setTabPageMarked(bool /*marked*/) {}
};

// A window the rules are applied to: its data controls by the upper-cased
// name of the field they show.
class TRuleWindow
{
public:
    virtual ~TRuleWindow() = default;

    // Made afresh on each call (controls come and go with the window).
    virtual std::map<QString, std::unique_ptr<TRuleBoundControl>> mapControls() = 0;
    // Whether check box captions stay as they are (the window set them itself).
    virtual bool captionsFrozen() const { return false; }
};
