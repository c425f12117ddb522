/*
 * Adapts a Qt window to the field-rule engine so the rules can label, mark and lock its entry
 * controls. mapControls walks the window's child widgets and wraps each data control that has a
 * data field in a TRuleWidgetControl, keyed by the upper-cased field name. The rules engine then
 * calls the wrapper's setters, and the wrapper turns each call into calls on the widget, its
 * display label and, for memos, the caption of its tab page. Dynamic properties left on the
 * widgets record what the rules set, so a later pass with fresh wrappers can tell a control's own
 * read-only state from the rules'. applyRules builds a new TRuleWidgetWindow for each call and
 * passes it to TRules::ApplyToDatasetAndWindow.
 */
#include "detail/ui/rule_widget_window.h"

#include "controls/kest_combo_edit.h"
#include "controls/kest_data_control.h"
#include "controls/kest_db_check_box.h"
#include "controls/kest_db_combo_edit.h"
#include "controls/kest_db_edit.h"
#include "controls/kest_db_memo.h"
#include "platform/engine/field.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>

namespace {

// Dynamic properties the rules leave on widgets, so that applying again (with
// fresh wrappers) knows what the rules did and what was the window's own.
const char *const RuleReadOnly = "kestRuleReadOnly"; // the rules made the control read-only
const char *const RuleLabel = "kestRuleLabel";       // the label without the marker
const char *const RuleCaseName = "kestRuleCase";     // the object that keeps typed text in case

// Strips one leading "*", then puts it back only when marked, so repeated calls never stack
// markers: withMark("*Name", true) gives "*Name", withMark("*Name", false) gives "Name", and
// withMark("Name", true) gives "*Name". A label whose own text begins with "*" loses that
// character.
QString withMark(const QString &text, bool marked)
{
    QString plain = text;
    if (plain.startsWith(u'*'))
        plain.remove(0, 1);
    return marked ? QStringLiteral("*") + plain : plain;
}

// Works on a copy of the widget's palette and changes one role, so the widget's other colours stay
// as they were; it serves both for backgrounds (Base) and for text (WindowText).
void setTextColor(QWidget *widget, QPalette::ColorRole role, const QColor &color)
{
    QPalette colours = widget->palette();
    colours.setColor(role, color);
    widget->setPalette(colours);
}

// Keeps what the user types in upper or lower case. Text the field shows is
// left as stored: only the user's edits are turned.
class CaseKeeper : public QObject
{
public:
    // Parented to the edit, so it is deleted with it. textEdited is emitted only for user edits,
    // not for setText, so text loaded from the field is left as stored and the setText inside the
    // lambda does not trigger the lambda again.
    CaseKeeper(QLineEdit *edit, int charCase) : QObject(edit), m_charCase(charCase)
    {
        setObjectName(QString::fromLatin1(RuleCaseName));
        connect(edit, &QLineEdit::textEdited, this, [this, edit](const QString &text) {
            const QString turned = m_charCase == RuleUpperCase ? text.toUpper() : text.toLower();
            // Already in the wanted case: returning here leaves the text and the caret untouched.
            if (turned == text)
                return;
            // setText moves the caret to the end of the text; putting the old position back keeps
            // the caret where the user was typing.
            const int cursor = edit->cursorPosition();
            edit->setText(turned);
            edit->setCursorPosition(cursor);
        });
    }
    void setCharCase(int charCase) { m_charCase = charCase; }

private:
    int m_charCase;
};

// An edit without a line edit (a null pointer) is ignored. Any case other than RuleUpperCase or
// RuleLowerCase deletes an existing keeper (deleting null does nothing). An existing keeper only
// switches case, and a new one is created only when none exists, so repeated passes leave at most
// one keeper on each edit.
void keepCase(QLineEdit *edit, int charCase)
{
    if (!edit)
        return;
    // The keeper is found by its object name among the edit's direct children, so a keeper made on
    // an earlier pass is reused.
    auto *keeper = edit->findChild<CaseKeeper *>(QString::fromLatin1(RuleCaseName), Qt::FindDirectChildrenOnly);
    if (charCase != RuleUpperCase && charCase != RuleLowerCase) {
        delete keeper;
        return;
    }
    if (keeper)
        keeper->setCharCase(charCase);
    else
        new CaseKeeper(edit, charCase);
}

// The page of a tab widget that holds the widget, with its tab widget.
QWidget *tabPageOf(QWidget *widget, QTabWidget **tabs)
{
    // Walks up from the widget itself, stopping at its window. QTabWidget keeps its pages in an
    // inner QStackedWidget, so a page is an ancestor whose parent is a stacked widget whose own
    // parent is a tab widget that lists it. With nested tab widgets the innermost page is found
    // first. When nothing matches, *tabs is left unchanged and null is returned.
    for (QWidget *at = widget; at && !at->isWindow(); at = at->parentWidget()) {
        QWidget *stack = at->parentWidget();
        if (!qobject_cast<QStackedWidget *>(stack) || !stack)
            continue;
        if (auto *owner = qobject_cast<QTabWidget *>(stack->parentWidget()); owner && owner->indexOf(at) >= 0) {
            *tabs = owner;
            return at;
        }
    }
    return nullptr;
}

class TRuleWidgetControl : public TRuleBoundControl
{
public:
    TRuleWidgetControl(TKestDataControl *data, bool captionsFrozen)
        : m_widget(data->control()), m_data(data), m_captionsFrozen(captionsFrozen)
    {
        QWidget *w = data->control();
        // The tests run in this order, so a widget matching several classes takes the first kind
        // that fits; any other data control stays Kind::Other. Only memos look for a tab page, so
        // hasTabPage is false for every other kind.
        if (qobject_cast<TKestDBComboEdit *>(w))
            m_kind = Kind::LookupCombo;
        else if (qobject_cast<TKestDBEdit *>(w))
            m_kind = Kind::Edit;
        else if (qobject_cast<TKestDBMemo *>(w))
            m_kind = Kind::Memo;
        else if (qobject_cast<TKestDBCheckBox *>(w))
            m_kind = Kind::CheckBox;
        if (m_kind == Kind::Memo) {
            QTabWidget *tabs = nullptr;
            m_page = tabPageOf(w, &tabs);
            m_tabs = tabs;
        }
    }

    Kind kind() const override { return m_kind; }
    QWidget *widget() const override { return m_widget; }
    QString controlName() const override { return m_widget ? m_widget->objectName() : QString(); }
    QString className() const override
    {
        return m_widget ? QString::fromLatin1(m_widget->metaObject()->className()) : QString();
    }

    QString text() const override
    {
        if (!m_widget)
            return QString();
        // Kind::Other has no edit text to read here, so the field's text is read from the dataset
        // instead.
        if (m_kind == Kind::Other) {
            const Engine::Field *field = m_data->field();
            return field ? field->text() : QString();
        }
        return m_data->editText();
    }
    bool isUserModified() const override { return m_widget && m_data->isTextModified(); }

    // A control counts as read-only by itself only when the rules did not set it so. For example,
    // a control the window made read-only carries no RuleReadOnly property and gives true; one the
    // rules locked gives false, so a later pass may unlock it.
    bool isReadOnlyByItself() const override
    {
        return m_widget && m_data->isReadOnly() && !m_widget->property(RuleReadOnly).toBool();
    }

    void setReadOnly(bool readOnly) override
    {
        if (!m_widget)
            return;
        QWidget *w = m_widget;
        // Only these four control classes change. Any other widget returns before the property is
        // set, so it is never recorded as read-only by the rules.
        if (auto *edit = qobject_cast<TKestDBEdit *>(w))
            edit->setReadOnly(readOnly);
        else if (auto *combo = qobject_cast<TKestComboEdit *>(w))
            combo->setReadOnly(readOnly);
        else if (auto *memo = qobject_cast<TKestDBMemo *>(w))
            memo->setReadOnly(readOnly);
        else if (auto *box = qobject_cast<TKestDBCheckBox *>(w))
            box->setReadOnly(readOnly);
        else
            return;
        w->setProperty(RuleReadOnly, readOnly);
    }

    void setLabelText(const QString &label) override
    {
        if (!m_widget)
            return;
        // The new label keeps whatever marker the current text has, so relabelling does not undo
        // setRequiredMark. Check boxes keep their caption when captionsFrozen is set, and
        // Kind::Other ignores labels.
        switch (m_kind) {
        case Kind::Edit:
        case Kind::LookupCombo: setOwnLabel(label); break;
        case Kind::Memo:
            setOwnLabel(label);
            if (m_page && m_tabs) {
                m_page->setProperty(RuleLabel, label);
                const int index = m_tabs->indexOf(m_page);
                m_tabs->setTabText(index, withMark(label, RuleMarks::isMarked(m_tabs->tabText(index))));
            }
            break;
        case Kind::CheckBox:
            if (!m_captionsFrozen) {
                auto *box = static_cast<TKestDBCheckBox *>(m_widget.data());
                box->setProperty(RuleLabel, label);
                box->setText(withMark(label, RuleMarks::isMarked(box->text())));
            }
            break;
        case Kind::Other: break;
        }
    }

    void setHint(const QString &hint) override
    {
        if (!m_widget)
            return;
        // An empty hint brings back the control's remembered hint, except for Kind::Other, which
        // keeps the hint it has.
        if (!hint.isEmpty())
            m_data->setRuleHint(hint);
        else if (m_kind != Kind::Other)
            m_data->setRuleHint(m_data->rememberedHint());
    }

    void setCharCase(int charCase) override
    {
        if (!m_widget)
            return;
        if (auto *edit = qobject_cast<QLineEdit *>(m_widget.data()))
            keepCase(edit, charCase);
        else if (auto *combo = qobject_cast<QComboBox *>(m_widget.data()))
            keepCase(combo->lineEdit(), charCase);
    }

    // A protected field takes the Button colour of its parent's palette (or of the application
    // palette when it has no parent), an unprotected one the Base colour, so the background
    // matches its surroundings. Check boxes return here: they only become read-only.
    void setProtectedLook(bool protectedField) override
    {
        if (!m_widget || m_kind == Kind::CheckBox)
            return;
        QWidget *w = m_widget;
        const QPalette around = w->parentWidget() ? w->parentWidget()->palette() : QApplication::palette();
        const QColor background = around.color(protectedField ? QPalette::Button : QPalette::Base);
        if (auto *edit = qobject_cast<TKestDBEdit *>(w))
            edit->setWindowColor(background);
        setTextColor(w, QPalette::Base, background);
    }

    void setRequiredMark(bool required) override
    {
        if (!m_widget)
            return;
        // A check box marks its own caption. Other controls mark their display label when they
        // have one, and a memo also marks its tab's caption.
        if (m_kind == Kind::CheckBox) {
            auto *box = static_cast<TKestDBCheckBox *>(m_widget.data());
            box->setText(withMark(box->text(), required));
            setTextColor(box, QPalette::WindowText,
                         required ? RuleMarks::requiredColor() : RuleMarks::checkBoxColor());
            return;
        }
        if (QLabel *label = m_data->DisplayLabel()) {
            label->setText(withMark(label->text(), required));
            setTextColor(label, QPalette::WindowText, required ? RuleMarks::requiredColor() : RuleMarks::labelColor());
        }
        if (m_kind == Kind::Memo)
            setTabPageMarked(required);
    }

    bool hasTabPage() const override { return m_page && m_tabs; }
    void activateTabPage() override
    {
        if (hasTabPage())
            m_tabs->setCurrentWidget(m_page);
    }
    void setTabPageMarked(bool marked) override
    {
        if (!hasTabPage())
            return;
        const int index = m_tabs->indexOf(m_page);
        // A page that has since been removed from its tab widget gives -1, and nothing is changed.
        if (index < 0)
            return;
        m_tabs->setTabText(index, withMark(m_tabs->tabText(index), marked));
        // The page's tab drawn in the marker's colour; unmarked, as the bar draws it.
        m_tabs->tabBar()->setTabTextColor(index, marked ? RuleMarks::requiredColor() : QColor());
    }

private:
    void setOwnLabel(const QString &label)
    {
        if (QLabel *own = m_data->DisplayLabel()) {
            own->setProperty(RuleLabel, label);
            own->setText(withMark(label, RuleMarks::isMarked(own->text())));
        }
    }

    QPointer<QWidget> m_widget;
    TKestDataControl *m_data; // the same object as m_widget; used only while m_widget lives
    bool m_captionsFrozen;
    Kind m_kind = Kind::Other;
    QPointer<QTabWidget> m_tabs;
    // Guarded pointers, so a deleted tab widget or page makes hasTabPage false instead of leaving
    // a dangling pointer.
    QPointer<QWidget> m_page;
};

} // namespace

namespace RuleMarks {

QColor requiredColor()
{
    return QColor(0x80, 0x00, 0x00);
}

QColor checkBoxColor()
{
    return QColor(0x00, 0x00, 0x80);
}

QColor labelColor()
{
    return QColor(0x00, 0x00, 0x00);
}

// Only a leading "*" counts, which is the same test withMark uses to strip the marker.
bool isMarked(const QString &text)
{
    return text.startsWith(u'*');
}

} // namespace RuleMarks

TRuleWidgetWindow::TRuleWidgetWindow(QWidget *window, bool captionsFrozen)
    : m_window(window), m_captionsFrozen(captionsFrozen)
{
}

std::map<QString, std::unique_ptr<TRuleBoundControl>> TRuleWidgetWindow::mapControls()
{
    std::map<QString, std::unique_ptr<TRuleBoundControl>> controls;
    if (!m_window)
        return controls;
    // findChildren searches every descendant, not just direct children. Widgets that are not data
    // controls, or that show no field, are skipped.
    for (QWidget *child : m_window->findChildren<QWidget *>()) {
        auto *data = dynamic_cast<TKestDataControl *>(child);
        if (!data || data->DataField().isEmpty())
            continue;
        // Upper-casing the key lets "Name" and "NAME" share one entry; a later control for a field
        // that is already mapped is ignored.
        const QString key = data->DataField().toUpper();
        if (controls.find(key) == controls.end())
            controls.emplace(key, std::make_unique<TRuleWidgetControl>(data, m_captionsFrozen));
    }
    return controls;
}

void applyRules(TRules &rules, Engine::Dataset *dataset, QWidget *window, const TRules::TApplyOptions &options,
                bool captionsFrozen)
{
    // With no window, a null window object is passed, so only the dataset receives the rules.
    rules.ApplyToDatasetAndWindow(dataset, window ? std::make_shared<TRuleWidgetWindow>(window, captionsFrozen) : nullptr,
                                  options);
}
