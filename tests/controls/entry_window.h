#pragma once

#include "controls/combo_value_source.h"
#include "controls/control_button.h"
#include "controls/focus_marker.h"
#include "controls/kest_db_check_box.h"
#include "controls/kest_db_combo_edit.h"
#include "controls/kest_db_edit.h"
#include "controls/kest_db_memo.h"
#include "controls/kest_label.h"

#include <QApplication>
#include <QtTest>

#include <memory>

// A small entry window over the request table: a label and a control per
// field, one focus marker for all, a calendar button for the date edit and an
// info button for the lookup combo. Tab order is the order of the fields.
class EntryWindow : public QWidget
{
public:
    explicit EntryWindow(Engine::DataSource *source, std::shared_ptr<ComboValueSource> values = {})
    {
        resize(420, 380);
        marker = new FocusMarker(this);
        calendarButton = new TKestControlButton(TKestControlButton::Glyph::Calendar, this);
        infoButton = new TKestControlButton(TKestControlButton::Glyph::Info, this);

        title = place<TKestDBEdit>(source, "Title_", "&Title:");
        priority = place<TKestDBComboEdit>(source, "Priority_", "&Priority:");
        priority->setTableCache(std::move(values));
        priority->setInfoButton(infoButton);
        due = place<TKestDBEdit>(source, "Due_", "&Due:");
        due->setExtraButton(calendarButton);
        effort = place<TKestDBEdit>(source, "Effort_", "&Effort:");
        notes = place<TKestDBMemo>(source, "Notes_", "&Notes:", 60);
        urgent = place<TKestDBCheckBox>(source, "Urgent_", "&Urgent:");
        urgent->setValueChecked(QStringLiteral("1;Yes"));
        urgent->setValueUnchecked(QStringLiteral("0;No;"));
        urgentLabel = qobject_cast<TKestLabel *>(urgent->DisplayLabel());
        titleLabel = qobject_cast<TKestLabel *>(title->DisplayLabel());
    }

    // Shows the window and makes it the active one, so that focus moves.
    bool showActive()
    {
        show();
        activateWindow();
        if (!QTest::qWaitForWindowActive(this))
            return false;
        // Activation focuses the first field; the tests begin with none entered.
        setFocus(Qt::OtherFocusReason);
        return hasFocus();
    }

    FocusMarker *marker = nullptr;
    TKestControlButton *calendarButton = nullptr;
    TKestControlButton *infoButton = nullptr;
    TKestDBEdit *title = nullptr;
    TKestDBComboEdit *priority = nullptr;
    TKestDBEdit *due = nullptr;
    TKestDBEdit *effort = nullptr;
    TKestDBMemo *notes = nullptr;
    TKestDBCheckBox *urgent = nullptr;
    TKestLabel *titleLabel = nullptr;
    TKestLabel *urgentLabel = nullptr;

private:
    template<typename Control>
    Control *place(Engine::DataSource *source, const char *field, const char *caption, int height = 24)
    {
        auto *label = new TKestLabel(QString::fromLatin1(caption), this);
        label->setGeometry(20, m_top, 80, 24);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto *control = new Control(this);
        control->setGeometry(110, m_top, 220, height);
        control->setDataSource(source);
        control->setDataField(QString::fromLatin1(field));
        control->setDisplayLabel(label);
        control->setCursorImage(marker);
        m_top += height + 12;
        return control;
    }

    int m_top = 30;
};
