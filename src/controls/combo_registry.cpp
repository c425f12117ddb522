/*
 * Keeps a process-wide list of lookup combos in the order they registered and answers queries over
 * the ones inside a given widget. fieldValues and firstRefused both filter through combos(), so a
 * null scope covers every registered combo. firstRefused stops at the first refusal, focusing that
 * combo and opening its list.
 */
#include "controls/combo_registry.h"

#include "controls/kest_db_combo_edit.h"

#include <QWidget>

namespace {

// A function-local static, built on first use; remove() uses removeAll, so a combo added twice
// leaves completely.
QList<TKestDBComboEdit *> &registered()
{
    static QList<TKestDBComboEdit *> combos;
    return combos;
}

bool inside(const QWidget *within, const QWidget *combo)
{
    return !within || within == combo || within->isAncestorOf(combo);
}

} // namespace

void TKestComboRegistry::add(TKestDBComboEdit *combo)
{
    registered().append(combo);
}

void TKestComboRegistry::remove(TKestDBComboEdit *combo)
{
    registered().removeAll(combo);
}

QList<TKestDBComboEdit *> TKestComboRegistry::combos(const QWidget *within)
{
    QList<TKestDBComboEdit *> found;
    for (TKestDBComboEdit *combo : std::as_const(registered())) {
        if (inside(within, combo))
            found.append(combo);
    }
    return found;
}

QStringList TKestComboRegistry::fieldValues(const QWidget *within)
{
    QStringList pairs;
    for (TKestDBComboEdit *combo : combos(within)) {
        if (!combo->DataField().isEmpty())
            pairs.append(combo->DataField() + u'=' + combo->editText());
    }
    return pairs;
}

TKestDBComboEdit *TKestComboRegistry::firstRefused(const QWidget *within)
{
    for (TKestDBComboEdit *combo : combos(within)) {
        // Combos without a cache or with an empty text are never checked, so an empty box is never
        // refused.
        if (!combo->TableCache() || combo->currentText().isEmpty())
            continue;
        if (TKestDBComboEdit::isAccepted(combo->CheckValue()))
            continue;
        combo->setFocus(Qt::OtherFocusReason);
        combo->showPopup();
        return combo;
    }
    return nullptr;
}
