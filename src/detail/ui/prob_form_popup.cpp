// The detail window's field pop-up menu and the Edit menu's clipboard items:
// both act on the entry control that has (or last had) the focus.

#include "detail/ui/prob_form.h"

#include "access/permission.h"
#include "controls/kest_data_control.h"
#include "detail/rules.h"
#include "detail/work_request_editor.h"
#include "mainview/field_rule_hooks.h"
#include "mainview/quil_lookup_cache.h"
#include "mainview/quil_table_cache.h"
#include "mainview/ui/table_prop_form.h"
#include "database/catalog.h"
#include "recordsets/filter_table.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// The text box inside an entry control (the control itself, or the line
// edit of a combo box).
QWidget *textBoxOf(QWidget *widget)
{
    if (!widget)
        return nullptr;
    if (qobject_cast<QLineEdit *>(widget) || qobject_cast<QPlainTextEdit *>(widget) || qobject_cast<QTextEdit *>(widget))
        return widget;
    if (auto *line = widget->findChild<QLineEdit *>())
        return line;
    return nullptr;
}

bool isReadOnlyBox(QWidget *box)
{
    if (auto *line = qobject_cast<QLineEdit *>(box))
        return line->isReadOnly();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(box))
        return plain->isReadOnly();
    if (auto *rich = qobject_cast<QTextEdit *>(box))
        return rich->isReadOnly();
    return true;
}

bool hasSelection(QWidget *box)
{
    if (auto *line = qobject_cast<QLineEdit *>(box))
        return line->hasSelectedText();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(box))
        return plain->textCursor().hasSelection();
    if (auto *rich = qobject_cast<QTextEdit *>(box))
        return rich->textCursor().hasSelection();
    return false;
}

} // namespace

void TProbForm::clipboardCommand(const char *slot)
{
    QWidget *box = textBoxOf(QApplication::focusWidget());
    if (!box)
        return;
    // Changing the text through the clipboard starts editing, as typing does.
    const bool changes = qstrcmp(slot, "copy") != 0 && qstrcmp(slot, "selectAll") != 0;
    if (changes && (isReadOnlyBox(box) || !m_editor->canEdit()))
        return;
    QMetaObject::invokeMethod(box, slot);
}

void TProbForm::updateClipboardCommands()
{
    QWidget *box = textBoxOf(QApplication::focusWidget());
    const bool editable = box && !isReadOnlyBox(box) && m_editor->canEdit();
    const bool selected = box && hasSelection(box);
    const auto enable = [this](const char *name, bool on) {
        if (QAction *item = action(QLatin1String(name)))
            item->setEnabled(on);
    };
    enable("UndoItem", editable);
    enable("CutItem", editable && selected);
    enable("CopyItem", selected);
    enable("PasteItem", editable && !QApplication::clipboard()->text().isEmpty());
    enable("SelectAllItem", box != nullptr);
}

// Hooks up a right-click menu for each data control on the form, skipping widgets already marked
// with the "kestPopup" property, so calling this again never connects a control twice.
void TProbForm::installFieldPopups()
{
    for (QWidget *widget : centralWidget()->findChildren<QWidget *>()) {
        TKestDataControl *control = TKestDataControl::fromWidget(widget);
        // A data control's inner child widgets also map back to the control; only the widget that
        // is the control itself gets a menu.
        if (!control || control->control() != widget || widget->property("kestPopup").toBool())
            continue;
        widget->setProperty("kestPopup", true);
        // The menu is hung on the text box (for a combo box, its line edit), because that widget
        // receives the right-click; controls without one use the widget itself.
        QWidget *target = textBoxOf(widget) ? textBoxOf(widget) : widget;
        target->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(target, &QWidget::customContextMenuRequested, this, [this, widget, target](const QPoint &at) {
            // Focus moves to the control first: the clipboard items and their enabled state both
            // read QApplication::focusWidget().
            widget->setFocus();
            showFieldPopup(widget, target->mapToGlobal(at));
        });
    }
}

void TProbForm::showFieldPopup(QWidget *controlWidget, const QPoint &globalPos)
{
    TKestDataControl *control = TKestDataControl::fromWidget(controlWidget);
    if (!control)
        return;
    const QString fieldName = control->DataField();
    // The same QAction objects serve the Edit menu, so their enabled state is refreshed for this
    // control before they are shown.
    updateClipboardCommands();
    QMenu menu(this);
    for (const char *name : {"UndoItem", "CutItem", "CopyItem", "PasteItem", "SelectAllItem"})
        if (QAction *item = action(QLatin1String(name)))
            menu.addAction(item);
    menu.addSeparator();

    QAction *rules = menu.addAction(QStringLiteral("Rules"));
    rules->setObjectName(QStringLiteral("PopupRulesItem"));
    const auto &openRules = FieldRuleHooks::hooks().openRulesWindow;
    // Rules is enabled only when a rules-window hook is registered and the user holds
    // RightEditRules.
    rules->setEnabled(bool(openRules) && m_env.permission && m_env.permission->hasRight(RightEditRules));
    connect(rules, &QAction::triggered, this, [this, fieldName] {
        if (const auto &open = FieldRuleHooks::hooks().openRulesWindow)
            open(m_env.catalog->tableName(CatalogTable::Log), fieldName, this);
    });

    // A lookup field's table: its properties.
    const QString lookup = m_rules ? m_rules->LookupTableOf(fieldName) : QString();
    // The table-properties item appears only for a lookup field whose table the lookup cache can
    // supply.
    TQuilTableCache *table = !lookup.isEmpty() && m_env.lookupCache ? m_env.lookupCache->CacheFor(lookup) : nullptr;
    if (table) {
        QString label = table->DisplayLabel();
        // Doubling "&" keeps a table label containing an ampersand from turning into a menu
        // accelerator.
        label.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction *properties = menu.addAction(label + QStringLiteral(" &Table Properties..."));
        properties->setObjectName(QStringLiteral("PopupTablePropertiesItem"));
        properties->setEnabled(m_env.permission && m_env.permission->hasRight(RightEditTables));
        connect(properties, &QAction::triggered, this, [this, table] {
            TTablePropForm dialog(*m_env.lookupCache, *table, m_env.permission->hasRight(RightEditTables), this);
            dialog.exec();
        });
    }
    // The menu lives on the stack; exec blocks until it closes, and the actions created above go
    // with it.
    menu.exec(globalPos);
}
