/*
 * One non-modal dialog, reached through theInstance, edits a target's sorts, filters, columns,
 * base record set and crosstab definition through m_properties. ShowDataProperties creates or
 * reuses it and calls target, which loads m_properties; refreshAll then fills every page from
 * them. Each edit writes into m_properties and rebuilds the affected lists. m_filling is set while
 * widgets are being filled, so the change signals they emit do not write back. The OK, Apply and
 * close paths go through applyChanges or confirmLeave. The static retarget, setOwnerScanning and
 * forgetTable keep the open dialog in step with its owner.
 */
#include "recordsets/ui/data_prop_form.h"

#include "recordsets/ui/field_drop_list.h"

#include "platform/engine/field.h"
#include "recordsets/filter_table.h"
#include "recordsets/ui/quil_condition.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QPointer<TDataPropForm> &theInstance()
{
    // A QPointer becomes null when the dialog is deleted, so every caller tests it before use.
    static QPointer<TDataPropForm> form;
    return form;
}

QVBoxLayout *buttonColumn(const QList<QPushButton *> &buttons)
{
    auto *column = new QVBoxLayout;
    for (QPushButton *b : buttons)
        column->addWidget(b);
    // The trailing stretch keeps the buttons at the top of their column.
    column->addStretch();
    return column;
}

void selectListRow(QListWidget *list, int row)
{
    if (list->count() == 0)
        return;
    // The row is clamped into range: row 5 in a three-row list selects row 2, and -1 selects row
    // 0.
    list->setCurrentRow(std::clamp(row, 0, list->count() - 1));
}

} // namespace

TDataPropForm *TDataPropForm::instance()
{
    // This is null before the first ShowDataProperties call and after the dialog is deleted.
    return theInstance();
}

TDataPropForm::TDataPropForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DataPropForm"));
    setModal(false);
    // Closing only hides the dialog, so the single instance survives and is reused.
    setAttribute(Qt::WA_DeleteOnClose, false);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("Pages"));
    // The tab indexes follow this order, and target and showPage address tabs by the DataProp page
    // numbers.
    m_pages->addTab(buildSortsPage(), QStringLiteral(" Sorts "));
    m_pages->addTab(buildFiltersPage(), QStringLiteral(" Filters "));
    m_pages->addTab(buildColumnsPage(), QStringLiteral(" Columns "));
    m_pages->addTab(buildRecordsPage(), QStringLiteral(" Records "));
    m_pages->addTab(buildTablePage(), QStringLiteral("Table"));

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OKButton"));
    // Page buttons have auto-default turned off (see button), so Enter reaches OK.
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    m_applyButton = buttons->addButton(QStringLiteral("Apply"), QDialogButtonBox::ApplyRole);
    m_applyButton->setObjectName(QStringLiteral("ApplyButton"));
    connect(ok, &QPushButton::clicked, this, &TDataPropForm::accept);
    connect(cancel, &QPushButton::clicked, this, &TDataPropForm::reject);
    // Apply ignores whether applying succeeded; the dialog stays open either way.
    connect(m_applyButton, &QPushButton::clicked, this, [this] { applyChanges(); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addWidget(buttons);
    resize(520, 400);
}

QPushButton *TDataPropForm::button(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    b->setAutoDefault(false);
    return b;
}

QListWidget *TDataPropForm::fieldList(const QString &objectName, QWidget *parent)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(objectName);
    return list;
}

// Items show the label and carry the field name.
void TDataPropForm::fillFieldList(QListWidget *list, const QStringList &fields, const QString &selected)
{
    // When no name is given, the current item's field name is kept. If that name is gone after
    // refilling, the old row number is selected instead, clamped, so removing the selected field
    // selects its neighbour.
    const QString keep = selected.isEmpty() && list->currentItem() ? list->currentItem()->data(Qt::UserRole).toString()
                                                                  : selected;
    const int keepRow = list->currentRow();
    list->clear();
    for (const QString &name : fields) {
        auto *item = new QListWidgetItem(m_properties.label(name), list);
        item->setData(Qt::UserRole, name);
    }
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->data(Qt::UserRole).toString() == keep) {
            list->setCurrentRow(row);
            return;
        }
    }
    selectListRow(list, keepRow);
}

QStringList TDataPropForm::listedFields(const QListWidget *list)
{
    QStringList fields;
    // Field names are read from UserRole in display order, not the shown labels.
    for (int row = 0; row < list->count(); ++row)
        fields << list->item(row)->data(Qt::UserRole).toString();
    return fields;
}

// ---------------------------------------------------------------- pages

QWidget *TDataPropForm::buildSortsPage()
{
    auto *page = new QWidget;
    auto *available = new TFieldDropList(page);
    available->setObjectName(QStringLiteral("SortAvailable"));
    auto *chosen = new TFieldDropList(page);
    chosen->setObjectName(QStringLiteral("SortList"));
    chosen->setReorderable(true);
    chosen->acceptFieldsFrom(available);
    available->acceptFieldsFrom(chosen);
    m_sortAvailable = available;
    m_sortList = chosen;
    // A field dragged in goes where it is dropped; one dragged back out leaves
    // the sort. The lists are filled anew once the drag has ended.
    connect(chosen, &TFieldDropList::fieldDropped, this, [this](const QString &field, int row) {
        // addSort appends at the end, and the new last sort is then moved to the drop row,
        // clamped. With three sorts, a drop at row 5 gives last = 3 and leaves the field at row 3.
        if (!m_properties.addSort(field))
            return;
        const int last = int(m_properties.sorts().size()) - 1;
        m_properties.moveSort(last, std::min(row, last));
        refreshSorts(std::min(row, last));
    }, Qt::QueuedConnection);
    connect(available, &TFieldDropList::fieldDropped, this, [this](const QString &field) {
        // The sort is removed at its current position, and the outline then selects that same row.
        const int row = int(m_properties.sorts().indexOf(field));
        m_properties.removeSort(row);
        refreshSorts(row);
    }, Qt::QueuedConnection);
    QPushButton *add = button(QStringLiteral("Add"), QStringLiteral("SortAddButton"), page);
    QPushButton *remove = button(QStringLiteral("Remove"), QStringLiteral("SortRemoveButton"), page);
    QPushButton *clear = button(QStringLiteral("Clear"), QStringLiteral("SortClearButton"), page);
    connect(add, &QPushButton::clicked, this, &TDataPropForm::addSelectedSort);
    // A double-click adds the field just as the Add button does.
    connect(m_sortAvailable, &QListWidget::itemDoubleClicked, this, &TDataPropForm::addSelectedSort);
    connect(remove, &QPushButton::clicked, this, [this] {
        const int row = m_sortList->currentRow();
        m_properties.removeSort(row);
        refreshSorts(row);
    });
    connect(clear, &QPushButton::clicked, this, [this] {
        m_properties.clearSorts();
        refreshSorts();
    });
    // A drag inside the outline reorders; the list is read back once the drop settled.
    connect(m_sortList->model(), &QAbstractItemModel::rowsMoved, this, &TDataPropForm::syncSortOrder, Qt::QueuedConnection);
    connect(m_sortList->model(), &QAbstractItemModel::rowsRemoved, this, &TDataPropForm::syncSortOrder, Qt::QueuedConnection);

    auto *grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("Available Columns"), page), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Sort by"), page), 0, 2);
    grid->addWidget(m_sortAvailable, 1, 0);
    grid->addLayout(buttonColumn({add, remove, clear}), 1, 1);
    grid->addWidget(m_sortList, 1, 2);
    return page;
}

QWidget *TDataPropForm::buildFiltersPage()
{
    auto *page = new QWidget;
    m_filterFields = fieldList(QStringLiteral("FilterFields"), page);
    m_filterFields->setDragEnabled(true);
    m_conditions = new TQuilCondition(page);
    m_conditions->setObjectName(QStringLiteral("Conditions"));
    m_conditions->setFieldList(m_filterFields);
    QPushButton *add = button(QStringLiteral("Add"), QStringLiteral("FilterAddButton"), page);
    QPushButton *modify = button(QStringLiteral("Modify"), QStringLiteral("FilterModifyButton"), page);
    QPushButton *remove = button(QStringLiteral("Remove"), QStringLiteral("FilterRemoveButton"), page);
    connect(add, &QPushButton::clicked, this, &TDataPropForm::addSelectedFilter);
    connect(m_filterFields, &QListWidget::itemDoubleClicked, this, &TDataPropForm::addSelectedFilter);
    connect(modify, &QPushButton::clicked, this, [this] {
        // Modify does nothing when no condition is selected.
        if (m_conditions->currentRow() >= 0)
            m_conditions->editCondition(m_conditions->currentRow());
    });
    connect(remove, &QPushButton::clicked, m_conditions, &TQuilCondition::deleteSelected);
    connect(m_conditions, &TQuilCondition::OnChanged, this, [this] {
        // Loading conditions during refreshAll emits OnChanged, and m_filling keeps that from
        // rewriting the filter.
        if (m_filling)
            return;
        // The current filter is copied, the edited conditions are stored into the copy, and the
        // copy is set back as a whole.
        TFilterList edited = m_properties.filter();
        m_conditions->storeTo(edited);
        m_properties.setFilter(edited);
        refreshButtons();
    });

    auto *grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("Available Columns"), page), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Include records that match these filter criteria"), page), 0, 2);
    grid->addWidget(m_filterFields, 1, 0);
    grid->addLayout(buttonColumn({add, modify, remove}), 1, 1);
    grid->addWidget(m_conditions, 1, 2);
    return page;
}

QWidget *TDataPropForm::buildColumnsPage()
{
    auto *page = new QWidget;
    auto *available = new TFieldDropList(page);
    available->setObjectName(QStringLiteral("ColumnAvailable"));
    auto *chosen = new TFieldDropList(page);
    chosen->setObjectName(QStringLiteral("ColumnList"));
    chosen->setReorderable(true);
    chosen->acceptFieldsFrom(available);
    available->acceptFieldsFrom(chosen);
    m_columnAvailable = available;
    m_columnList = chosen;
    connect(chosen, &TFieldDropList::fieldDropped, this, [this](const QString &field, int row) {
        // The list is rebuilt only if the column was actually added.
        if (m_properties.addColumn(field, row))
            refreshColumns(row);
    }, Qt::QueuedConnection);
    connect(available, &TFieldDropList::fieldDropped, this, [this](const QString &field) {
        const int row = int(m_properties.columns().indexOf(field));
        m_properties.removeColumn(row);
        refreshColumns(row);
    }, Qt::QueuedConnection);
    QPushButton *add = button(QStringLiteral("Add"), QStringLiteral("ColumnAddButton"), page);
    QPushButton *remove = button(QStringLiteral("Remove"), QStringLiteral("ColumnRemoveButton"), page);
    QPushButton *addAll = button(QStringLiteral("Add All"), QStringLiteral("ColumnAddAllButton"), page);
    QPushButton *clear = button(QStringLiteral("Clear"), QStringLiteral("ColumnClearButton"), page);
    QPushButton *defaults = button(QStringLiteral("Default"), QStringLiteral("ColumnDefaultButton"), page);
    QPushButton *up = button(QStringLiteral("Move &Up"), QStringLiteral("ColumnUpButton"), page);
    QPushButton *down = button(QStringLiteral("Move &Down"), QStringLiteral("ColumnDownButton"), page);
    connect(add, &QPushButton::clicked, this, &TDataPropForm::addSelectedColumn);
    connect(m_columnAvailable, &QListWidget::itemDoubleClicked, this, &TDataPropForm::addSelectedColumn);
    connect(remove, &QPushButton::clicked, this, [this] {
        const int row = m_columnList->currentRow();
        m_properties.removeColumn(row);
        refreshColumns(row);
    });
    connect(addAll, &QPushButton::clicked, this, [this] {
        m_properties.addAllColumns();
        refreshColumns();
    });
    connect(clear, &QPushButton::clicked, this, [this] {
        m_properties.clearColumns();
        refreshColumns();
    });
    connect(defaults, &QPushButton::clicked, this, [this] {
        m_properties.defaultColumns();
        // After restoring the defaults, the first column is selected.
        refreshColumns(0);
    });
    connect(up, &QPushButton::clicked, this, [this] {
        const int row = m_columnList->currentRow();
        // The first row, or no selection, cannot move up.
        if (row <= 0)
            return;
        m_properties.moveColumn(row, row - 1);
        refreshColumns(row - 1);
    });
    connect(down, &QPushButton::clicked, this, [this] {
        const int row = m_columnList->currentRow();
        // The last row, or no selection, cannot move down.
        if (row < 0 || row + 1 >= m_columnList->count())
            return;
        m_properties.moveColumn(row, row + 1);
        refreshColumns(row + 1);
    });
    connect(m_columnList->model(), &QAbstractItemModel::rowsMoved, this, &TDataPropForm::syncColumnOrder, Qt::QueuedConnection);
    connect(m_columnList->model(), &QAbstractItemModel::rowsRemoved, this, &TDataPropForm::syncColumnOrder, Qt::QueuedConnection);

    auto *grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("Available Columns"), page), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Show these columns"), page), 0, 2);
    grid->addWidget(m_columnAvailable, 1, 0);
    grid->addLayout(buttonColumn({add, remove, addAll, clear, defaults, up, down}), 1, 1);
    grid->addWidget(m_columnList, 1, 2);
    return page;
}

QWidget *TDataPropForm::buildRecordsPage()
{
    auto *page = new QWidget;
    m_baseSets = fieldList(QStringLiteral("BaseSets"), page);
    m_description = new QPlainTextEdit(page);
    m_description->setObjectName(QStringLiteral("Description"));
    m_description->setReadOnly(true);
    connect(m_baseSets, &QListWidget::currentRowChanged, this, [this](int row) {
        // A negative row comes from clearing the list and is ignored.
        if (m_filling || row < 0)
            return;
        // The base set is chosen by row, so the list order must match baseSetNames.
        m_properties.setBaseSet(row);
        m_description->setPlainText(m_properties.recordsDescription());
        refreshButtons();
    });
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("Use this set of records"), page));
    layout->addWidget(m_baseSets);
    layout->addWidget(new QLabel(QStringLiteral("Description"), page));
    layout->addWidget(m_description);
    return page;
}

QWidget *TDataPropForm::buildTablePage()
{
    auto *page = new QWidget;
    const auto combo = [page](const QString &name) {
        auto *box = new QComboBox(page);
        box->setObjectName(name);
        return box;
    };
    m_rowField = combo(QStringLiteral("RowField"));
    m_columnField = combo(QStringLiteral("ColumnField"));
    m_function = combo(QStringLiteral("Function"));
    m_calculationField = combo(QStringLiteral("CalculationField"));
    m_allColumns = new QCheckBox(QStringLiteral("  Include all possible columns"), page);
    m_allColumns->setObjectName(QStringLiteral("IncludeAllColumns"));
    m_blanksAsZeros = new QCheckBox(QStringLiteral("  Include blanks as zeros"), page);
    m_blanksAsZeros->setObjectName(QStringLiteral("BlanksAsZeros"));
    // Every combo and check box writes the whole definition through tableDefinitionEdited.
    for (QComboBox *box : {m_rowField, m_columnField, m_function, m_calculationField})
        connect(box, &QComboBox::currentIndexChanged, this, &TDataPropForm::tableDefinitionEdited);
    for (QCheckBox *box : {m_allColumns, m_blanksAsZeros})
        connect(box, &QCheckBox::toggled, this, &TDataPropForm::tableDefinitionEdited);

    auto *grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("Crosstab or Chart data table definition"), page), 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Row field"), page), 1, 0);
    grid->addWidget(m_rowField, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Column field"), page), 2, 0);
    grid->addWidget(m_columnField, 2, 1);
    grid->addWidget(m_allColumns, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Function"), page), 4, 0);
    grid->addWidget(m_function, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("Calculation field"), page), 5, 0);
    grid->addWidget(m_calculationField, 5, 1);
    grid->addWidget(m_blanksAsZeros, 6, 1);
    grid->setRowStretch(7, 1);
    return page;
}

// ---------------------------------------------------------------- target

void TDataPropForm::target(QObject *owner, const QString &title, int flags, QStringList *sharedColumns,
                           TCrosstabTableDef *crosstab, TFilterTable *table)
{
    m_flags = flags;
    m_properties.load(owner, title, table, sharedColumns, crosstab);
    setWindowTitle(QStringLiteral("Data Properties - ") + title);
    // One flag hides the Sorts and Columns pages together.
    const bool sortsAndColumns = !(flags & DataPropHideSortsAndColumns);
    m_pages->setTabVisible(DataPropSorts, sortsAndColumns);
    m_pages->setTabVisible(DataPropColumns, sortsAndColumns);
    // The Table page is shown only when a crosstab definition is given.
    m_pages->setTabVisible(DataPropTable, crosstab != nullptr);
    // The whole dialog is disabled while the table is scanning.
    setScanning(table && table->Scanning());
    refreshAll();
}

void TDataPropForm::dropTarget()
{
    // Loading with no owner or table empties the pages and releases the old target.
    m_properties.load(nullptr, QString(), nullptr);
    refreshAll();
}

void TDataPropForm::showPage(int page)
{
    // A page that is out of range or hidden falls back to the first visible tab. If no tab is
    // visible, page ends equal to count and the current tab is left as it is.
    if (page < 0 || page >= m_pages->count() || !m_pages->isTabVisible(page)) {
        for (page = 0; page < m_pages->count() && !m_pages->isTabVisible(page); ++page) {
        }
    }
    if (page < m_pages->count())
        m_pages->setCurrentIndex(page);
}

int TDataPropForm::currentPage() const
{
    return m_pages->currentIndex();
}

bool TDataPropForm::isPageShown(int page) const
{
    return m_pages->isTabVisible(page);
}

void TDataPropForm::setScanning(bool scanning)
{
    setEnabled(!scanning);
}

// ---------------------------------------------------------------- refresh

void TDataPropForm::refreshAll()
{
    m_filling = true;
    // The guard clears m_filling even if a refresh throws.
    auto done = qScopeGuard([this] { m_filling = false; });
    refreshSorts(0);
    // Clearing first leaves no current item, so fillFieldList gets keepRow -1 and selects the
    // first field.
    m_filterFields->clear();
    fillFieldList(m_filterFields, m_properties.filterFields());
    m_conditions->loadFrom(m_properties.filter());
    refreshColumns(0);
    refreshRecords();
    refreshTable();
    refreshButtons();
}

void TDataPropForm::refreshSorts(int selectRow)
{
    // The caller's m_filling is saved and restored, so when refreshAll calls this the flag stays
    // set.
    const bool filling = m_filling;
    m_filling = true;
    fillFieldList(m_sortAvailable, m_properties.availableSortFields());
    m_sortList->clear();
    const QStringList texts = m_properties.sortTexts();
    for (int i = 0; i < texts.size(); ++i) {
        auto *item = new QListWidgetItem(texts.at(i), m_sortList);
        // The shown sort text differs from the field name; sorts() runs in parallel with
        // sortTexts(), so entry i carries name i.
        item->setData(Qt::UserRole, m_properties.sorts().at(i));
    }
    selectListRow(m_sortList, selectRow);
    m_filling = filling;
    refreshButtons();
}

void TDataPropForm::refreshColumns(int selectRow)
{
    const bool filling = m_filling;
    m_filling = true;
    fillFieldList(m_columnAvailable, m_properties.availableColumns());
    m_columnList->clear();
    for (const QString &name : m_properties.columns()) {
        auto *item = new QListWidgetItem(m_properties.label(name), m_columnList);
        item->setData(Qt::UserRole, name);
    }
    selectListRow(m_columnList, selectRow);
    // The sortable fields are the chosen columns.
    fillFieldList(m_sortAvailable, m_properties.availableSortFields());
    m_filling = filling;
    refreshButtons();
}

void TDataPropForm::refreshRecords()
{
    const bool filling = m_filling;
    m_filling = true;
    m_baseSets->clear();
    m_baseSets->addItems(m_properties.baseSetNames());
    // m_filling stops this selection from calling setBaseSet again.
    m_baseSets->setCurrentRow(m_properties.baseSet());
    m_baseSets->setEnabled(m_properties.baseSetEditable());
    m_description->setPlainText(m_properties.recordsDescription());
    m_filling = filling;
}

void TDataPropForm::refreshTable()
{
    const bool filling = m_filling;
    m_filling = true;
    const TCrosstabTableDef &def = m_properties.crosstab();
    QStringList fields;
    if (TFilterTable *table = m_properties.table()) {
        // Only simple-typed fields are offered as row, column and calculation fields.
        for (const auto &field : table->fields()) {
            if (Engine::isSimpleType(field->dataType()))
                fields << field->fieldName();
        }
    }
    const auto fill = [this](QComboBox *box, const QStringList &names, const QString &current, bool labels) {
        box->clear();
        // The blank first entry, with empty data, lets a field be unset.
        box->addItem(QString(), QString());
        for (const QString &name : names)
            box->addItem(labels ? m_properties.label(name) : name, name);
        // findData gives -1 when the current value is not listed; that falls back to the blank
        // entry.
        box->setCurrentIndex(std::max(0, box->findData(current, Qt::UserRole, Qt::MatchFixedString)));
    };
    fill(m_rowField, fields, def.rowField, true);
    fill(m_columnField, fields, def.columnField, true);
    fill(m_calculationField, fields, def.calculationField, true);
    // Function names are listed as they are, without field labels.
    fill(m_function, def.functions, def.function, false);
    m_allColumns->setChecked(def.includeAllColumns);
    m_blanksAsZeros->setChecked(def.blanksAsZeros);
    m_filling = filling;
}

void TDataPropForm::refreshButtons()
{
    m_applyButton->setEnabled(m_properties.hasChanges());
}

// ---------------------------------------------------------------- edits

void TDataPropForm::addSelectedSort()
{
    const QListWidgetItem *item = m_sortAvailable->currentItem();
    if (!item)
        return;
    const int after = m_sortList->currentRow();
    // When a row is selected the new sort is selected at the row after it; otherwise the last sort
    // is selected. For example, a current row of 1 selects row 2.
    if (m_properties.addSort(item->data(Qt::UserRole).toString(), after))
        refreshSorts(after < 0 ? int(m_properties.sorts().size()) - 1 : after + 1);
}

void TDataPropForm::addSelectedColumn()
{
    const QListWidgetItem *item = m_columnAvailable->currentItem();
    if (!item)
        return;
    const int row = m_columnList->currentRow();
    // The column goes after the selected row, or is appended (-1) when none is selected.
    const int at = row < 0 ? -1 : row + 1;
    if (m_properties.addColumn(item->data(Qt::UserRole).toString(), at))
        refreshColumns(at < 0 ? int(m_properties.columns().size()) - 1 : at);
}

void TDataPropForm::addSelectedFilter()
{
    const QListWidgetItem *item = m_filterFields->currentItem();
    if (item)
        m_conditions->addCondition(item->data(Qt::UserRole).toString());
}

void TDataPropForm::syncSortOrder()
{
    if (m_filling)
        return;
    // The row is read before the rebuild so the same position stays selected.
    const int row = m_sortList->currentRow();
    // Texts depend on the position ("Sort by" leads), so the outline is rebuilt.
    if (m_properties.reorderSorts(listedFields(m_sortList)))
        refreshSorts(row);
}

void TDataPropForm::syncColumnOrder()
{
    if (m_filling)
        return;
    // Column labels do not depend on position, so only the Apply button's state needs updating.
    if (m_properties.reorderColumns(listedFields(m_columnList)))
        refreshButtons();
}

void TDataPropForm::tableDefinitionEdited()
{
    if (m_filling)
        return;
    // Starting from the current definition keeps members not edited on this page, such as the
    // function list.
    TCrosstabTableDef def = m_properties.crosstab();
    def.rowField = m_rowField->currentData().toString();
    def.columnField = m_columnField->currentData().toString();
    def.includeAllColumns = m_allColumns->isChecked();
    def.function = m_function->currentData().toString();
    def.calculationField = m_calculationField->currentData().toString();
    def.blanksAsZeros = m_blanksAsZeros->isChecked();
    m_properties.setCrosstab(def);
    refreshButtons();
}

// ---------------------------------------------------------------- buttons

bool TDataPropForm::applyChanges()
{
    // An empty column list is always passed to apply, even when nothing else changed.
    if (!m_properties.hasChanges() && !m_properties.columns().isEmpty())
        return true;
    bool applied = false;
    {
        // Disabled with the hourglass while the record set takes the changes.
        setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The guard restores the cursor and re-enables the dialog even if apply throws.
        auto restore = qScopeGuard([this] {
            QApplication::restoreOverrideCursor();
            setEnabled(true);
        });
        // An empty result from apply counts as failure, and the pages are then left as they were.
        applied = m_properties.apply().has_value();
    }
    // A base set chosen anew may have reordered the table; show what is in force.
    if (applied)
        refreshAll();
    return applied;
}

void TDataPropForm::accept()
{
    // A failed apply leaves the dialog open with its edits.
    if (!applyChanges())
        return;
    hide();
    dropTarget();
}

void TDataPropForm::reject()
{
    hide();
    dropTarget();
}

void TDataPropForm::closeEvent(QCloseEvent *event)
{
    // When confirmLeave refuses, the pages are refilled from m_properties and the dialog stays
    // open.
    if (!m_properties.confirmLeave(true)) {
        refreshAll();
        event->ignore();
        return;
    }
    event->accept();
    dropTarget();
}

// ---------------------------------------------------------------- statics

void TDataPropForm::retarget(QObject *owner, const QString &title, TFilterTable *table)
{
    TDataPropForm *form = instance();
    // Only a visible dialog that belongs to this owner follows the owner to a new table.
    if (!form || !form->isVisible() || form->m_properties.owner() != owner)
        return;
    // For the same table only the title changes, so edits in progress are kept.
    if (form->m_properties.table() == table) {
        form->setWindowTitle(QStringLiteral("Data Properties - ") + title);
        return;
    }
    const int page = form->currentPage();
    // The result is ignored; the form moves to the new table regardless of what confirmLeave
    // returns.
    form->m_properties.confirmLeave(false);
    // No shared columns or crosstab are passed, so the Table page hides and showPage may fall back
    // to the first visible tab.
    form->target(owner, title, form->m_flags, nullptr, nullptr, table);
    form->showPage(page);
}

void TDataPropForm::setOwnerScanning(QObject *owner, bool scanning)
{
    TDataPropForm *form = instance();
    if (form && form->m_properties.owner() == owner)
        form->setScanning(scanning);
}

void TDataPropForm::forgetTable(TFilterTable *table)
{
    TDataPropForm *form = instance();
    // A null table never matches, so the dialog is not dropped for it.
    if (form && table && form->m_properties.table() == table) {
        form->hide();
        form->dropTarget();
    }
}

void ShowDataProperties(QWidget *owner, const QString &title, int flags, int page, QStringList *sharedColumns,
                        TCrosstabTableDef *crosstab, TFilterTable *table)
{
    QPointer<TDataPropForm> &form = theInstance();
    // The dialog is parented to the owner's top-level window, or has no parent when there is no
    // owner.
    QWidget *window = owner ? owner->window() : nullptr;
    if (!form) {
        form = new TDataPropForm(window);
    } else {
        const TDataProperties &current = form->properties();
        const bool sameTarget = current.table() == table && current.owner() == owner;
        // Reopening the visible dialog for the same target only switches the page and brings it
        // forward, keeping unapplied edits.
        if (sameTarget && form->isVisible()) {
            form->showPage(page);
            form->raise();
            form->activateWindow();
            return;
        }
        if (form->isVisible())
            form->properties().confirmLeave(false);
        // Reparenting passes the current window flags so the dialog stays a separate window over
        // its new parent.
        if (form->parentWidget() != window)
            form->setParent(window, form->windowFlags());
    }
    form->target(owner, title, flags, sharedColumns, crosstab, table);
    form->showPage(page);
    form->show();
    form->raise();
    form->activateWindow();
}
