#pragma once

#include <QList>
#include <QStringList>

class QWidget;
class TKestDBComboEdit;

// Every lookup combo of the process, in the order they were created. A
// combo enters when created and leaves when destroyed. The save sequence of
// a window checks the values of its combos here, and their current values
// can be collected as field name = value pairs. User-interface thread only.
class TKestComboRegistry
{
public:
    // The registered combos inside `within` (all of them when null).
    static QList<TKestDBComboEdit *> combos(const QWidget *within = nullptr);
    // "FIELD=value" for each registered combo bound to a field, with its
    // text as the user left it.
    static QStringList fieldValues(const QWidget *within = nullptr);
    // Checks the text of every combo that has a TableCache and a text (see
    // TKestDBComboEdit::CheckValue); the first one refused gets the focus and
    // its list opens, and it is returned. Null when every value may be saved.
    static TKestDBComboEdit *firstRefused(const QWidget *within = nullptr);

private:
    friend class TKestDBComboEdit;
    static void add(TKestDBComboEdit *combo);
    static void remove(TKestDBComboEdit *combo);
};
