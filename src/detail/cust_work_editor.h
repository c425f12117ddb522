#pragma once

#include "platform/engine/field_type.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class TCatalog;
namespace Engine {
class Dataset;
}

// What the "Customize Work Request" dialog decides, without its widgets: the
// Available Fields list and the four columns, which commands are open for
// the selected entry, what they do, and the definition Apply saves.
//
// Works on copies of the stored columns; nothing is stored here.
class CustWorkEditor
{
public:
    static constexpr int ColumnCount = 4;
    // The Available Fields list; 0..3 are the columns.
    static constexpr int AvailableList = -1;

    struct Stored
    {
        QStringList columns; // four lines "a;b;c"
        bool autosize = true;
        QList<int> sizes; // four relative widths
    };

    // A field's sample in the dialog's preview.
    struct Sample
    {
        enum class Kind { None, CheckBox, Edit, Date };
        Kind kind = Kind::None;
        QString label;
        QString text; // "1234.56", "10/1/1998", "Abc 123"
        QString partnerText; // "12.5" beside "34.5" for a field with a partner
        int boxWidth = 0; // 55 with a partner, 130 without
    };

    enum class RemoveResult { Removed, Required, NotAllowed };

    // The fields come from the work request dataset (names, labels, types);
    // `isRequired` tells whether a rule may require a field.
    CustWorkEditor(const TCatalog &catalog, const Engine::Dataset &workRequests, Stored stored,
                   std::function<bool(const QString &field)> isRequired);

    // The "Database Warning" texts of the fill: one per offered field the
    // table lacks.
    QStringList warnings() const { return m_warnings; }
    static QString missingFieldMessage(const QString &name);
    static QString cannotRemoveMessage();

    // --- the lists (field names; entryText for what is shown)
    QStringList available() const { return m_available; }
    QStringList column(int column) const;
    QString entryText(const QString &field) const;
    QString labelOf(const QString &field) const;

    // --- selection
    void select(int list, int row);
    int selectedList() const { return m_list; }
    int selectedRow() const { return m_row; }
    QString selectedField() const;

    // --- enabling
    bool canAdd() const;
    bool canMove() const;
    bool canRemove() const;
    bool canMoveUp() const;
    bool canMoveDown() const;
    // Any column, Autosize or (Autosize off) a size differs from the stored
    // definition. A size text that is no number counts 0.
    bool applyEnabled(bool autosize, const QStringList &sizeTexts) const;
    bool columnsChanged() const;

    // --- the "Add Field to Column" choice
    // The columns the selected field may go to (its own column left out).
    QList<int> targetColumns() const;
    // The column chosen last (preselected next time); -1 before any.
    int lastTarget() const { return m_lastTarget; }
    static QString columnCaption(int column) { return QStringLiteral("Column %1").arg(column + 1); }

    // --- commands (each false, changing nothing, when not open)
    // Appends the selected field to the column, takes it from where it was,
    // and selects it there.
    bool addTo(int column);
    bool moveTo(int column) { return addTo(column); }
    RemoveResult remove();
    bool moveUp();
    bool moveDown();
    // The default four columns, filled again.
    void setDefault();

    // What Apply saves: the columns lower-cased, sizes 25 where not a number.
    Stored result(bool autosize, const QStringList &sizeTexts) const;
    // After a save: what was saved is what later changes are compared with.
    void setStored(const Stored &stored) { m_stored = stored; }
    const Stored &stored() const { return m_stored; }
    // The preview of the selected field.
    Sample sample() const;

private:
    void fill(const QStringList &columns);
    QStringList &listOf(int list);
    const QStringList &listOf(int list) const;
    void insertAvailable(const QString &field);
    QString partnerInTable(const QString &field) const;
    static int sizeOf(const QString &text, int fallback);

    const TCatalog &m_catalog;
    const Engine::Dataset &m_dataset;
    Stored m_stored;
    std::function<bool(const QString &)> m_isRequired;
    QStringList m_available;
    std::array<QStringList, ColumnCount> m_columns;
    QStringList m_warnings;
    int m_list = AvailableList;
    int m_row = -1;
    int m_lastTarget = -1;
};
