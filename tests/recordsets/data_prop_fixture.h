#pragma once

#include "log_fixture.h"

#include "core/window_message.h"
#include "platform/engine/field.h"
#include "recordsets/filter_table.h"

#include <QWidget>

// The owner window as far as the Data Properties dialog is concerned: it
// takes window messages and keeps their codes.
class OwnerWindow : public QWidget
{
public:
    QList<KestMessage> codes;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == KestMessageEvent::eventType()) {
            codes << static_cast<KestMessageEvent *>(event)->code();
            return true;
        }
        return QWidget::event(event);
    }
};

// The fixture's table as a tab shows it: the user's own records sorted by
// priority, in labelled columns (identifier, title, priority, and the owner
// when asked), counting its scans. Names as the open table spells them
// (servers may fold their case).
class TabRecordSet
{
public:
    TabRecordSet(const LogFixture &fixture, bool ownerColumn) : table(fixture.database(), fixture.logTable())
    {
        const TFieldNames &f = fixture.catalog().fields();
        table.Sorts = {f.priority};
        table.Columns = {f.id, f.title, f.priority};
        if (ownerColumn)
            table.Columns << f.owner;
        SelectBaseSet(table, BaseSets::OwnerRecords, QStringLiteral("ME"));
        table.setSortOrFilter(true);
        table.BeforeScan = [this](TFilterTable &) { ++scans; };
        table.open();
        const QList<std::pair<QString *, QString>> named = {
            {&id, f.id}, {&title, f.title}, {&priority, f.priority}, {&owner, f.owner}};
        const QStringList labels = {QStringLiteral("ID"), QStringLiteral("Title"), QStringLiteral("Priority"),
                                    QStringLiteral("Owner")};
        for (int i = 0; i < named.size(); ++i) {
            Engine::Field *field = table.fieldByName(named.at(i).second);
            field->setDisplayLabel(labels.at(i));
            *named.at(i).first = field->fieldName();
        }
        scans = 0;
    }

    TFilterTable table;
    QString id, title, priority, owner;
    int scans = 0;
};
