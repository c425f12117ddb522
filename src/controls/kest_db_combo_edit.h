#pragma once

#include "controls/kest_combo_edit.h"
#include "controls/known_values.h"

#include <QPointer>

#include <functional>
#include <memory>

class ComboValueSource;

// The lookup combo: a combo bound to a field whose values come from a lookup
// table. Its TableCache supplies the values (see ComboValueSource; the
// window that places the combo hands in an adapter over the lookup cache).
//
// Without a TableCache the combo has no button. With one, the button shows
// while the combo has the focus; entering fills the items from the table and
// learns them as known values, and the drop-down is widened to its widest
// item. The InfoButton stands on the parent above the combo's right end and
// shows, while the combo has the focus, only when the text is a known value
// or the table finds it; every text change looks again. Leaving hides the
// buttons and, with a TableCache, empties the list again.
//
// The value check of the save sequence is the placer's too: CheckValue runs
// the hook it set (the lookup cache's CheckValue with its Bad Value dialog).
// Every lookup combo is in the process-wide registry (TKestComboRegistry)
// while it exists.
class TKestDBComboEdit : public TKestComboEdit
{
    Q_OBJECT

public:
    // The lookup check of the combo's text; answers the value check's code:
    // 0 accepted, 1 not in the list, 2 quick added, 3 setup chosen, 4
    // inactive, 5 made active. A quick add or make active that failed
    // answers 1 or 4, so that codes 0, 2 and 5 always mean the text may be
    // saved. The hook may respell the text (the table's own case) through
    // enterText.
    using CheckValueHook = std::function<int(TKestDBComboEdit &combo, const QString &value)>;

    explicit TKestDBComboEdit(QWidget *parent = nullptr);
    ~TKestDBComboEdit() override;

    ComboValueSource *TableCache() const { return m_tableCache.get(); }
    // Assigning a source shows the combo button while focused; null hides it for good.
    void setTableCache(std::shared_ptr<ComboValueSource> cache);
    QWidget *InfoButton() const { return m_infoButton; }
    void setInfoButton(QWidget *button);

    // The values of the last fill, lower-cased and sorted.
    const KnownValues &knownValues() const { return m_known; }
    // Whether the text is a known value or the table finds it.
    bool isKnownValue(const QString &text) const;
    // Fills the items from the table (entering and the drop-down do it).
    void refillItems();

    void setCheckValue(CheckValueHook hook) { m_checkValue = std::move(hook); }
    bool hasCheckValue() const { return bool(m_checkValue); }
    // Runs the value check on the text: 0 without a hook, a TableCache or a text.
    int CheckValue();
    static bool isAccepted(int code) { return code == 0 || code == 2 || code == 5; }

protected:
    void fillItems() override;
    void entering() override;
    void leaving() override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateInfoButton();
    void placeInfoButton();

    std::shared_ptr<ComboValueSource> m_tableCache;
    QPointer<QWidget> m_infoButton;
    KnownValues m_known;
    CheckValueHook m_checkValue;
};
