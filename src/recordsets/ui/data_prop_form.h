#pragma once

#include "recordsets/data_properties.h"

#include <QDialog>
#include <QPointer>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TQuilCondition;

// Flags of ShowDataProperties: crosstabs and charts choose their own order
// and columns, so they hide those pages.
constexpr int DataPropHideSortsAndColumns = 0x2;

// The pages of the dialog, in order; ShowDataProperties opens on one of them.
enum DataPropPage { DataPropSorts = 0, DataPropFilters = 1, DataPropColumns = 2, DataPropRecords = 3, DataPropTable = 4 };

// The "Data Properties" dialog: one modeless instance for the whole program,
// re-targeted to whichever record set asks. Its pages edit the sorts, the
// filter, the columns, the base set and a crosstab's table definition of the
// record set (the state lives in TDataProperties); Apply or OK hand them to
// the record set and tell the owner window what changed. Closing or
// re-targeting with unapplied changes asks whether to save them.
class TDataPropForm : public QDialog
{
    Q_OBJECT

public:
    // The single instance, when it exists.
    static TDataPropForm *instance();
    // After the owner switched to another record set: a shown dialog of that
    // owner follows it (asking about pending changes first).
    static void retarget(QObject *owner, const QString &title, TFilterTable *table);
    // While the owner scans its record set the dialog is disabled.
    static void setOwnerScanning(QObject *owner, bool scanning);
    // A record set going away: a dialog showing it closes without asking.
    static void forgetTable(TFilterTable *table);

    TDataProperties &properties() { return m_properties; }
    void target(QObject *owner, const QString &title, int flags, QStringList *sharedColumns,
                TCrosstabTableDef *crosstab, TFilterTable *table);
    void showPage(int page);
    int currentPage() const;
    bool isPageShown(int page) const;
    void setScanning(bool scanning);

    // The buttons' work: Apply keeps the dialog open, OK closes it when
    // everything could be applied, Cancel drops the changes.
    bool applyChanges();
    void accept() override;
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    explicit TDataPropForm(QWidget *parent = nullptr);
    friend void ShowDataProperties(QWidget *, const QString &, int, int, QStringList *, TCrosstabTableDef *,
                                   TFilterTable *);

    QWidget *buildSortsPage();
    QWidget *buildFiltersPage();
    QWidget *buildColumnsPage();
    QWidget *buildRecordsPage();
    QWidget *buildTablePage();
    QPushButton *button(const QString &text, const QString &objectName, QWidget *parent);
    QListWidget *fieldList(const QString &objectName, QWidget *parent);
    void fillFieldList(QListWidget *list, const QStringList &fields, const QString &selected = QString());

    void refreshAll();
    void refreshSorts(int selectRow = -1);
    void refreshColumns(int selectRow = -1);
    void refreshRecords();
    void refreshTable();
    void refreshButtons();

    void addSelectedSort();
    void addSelectedColumn();
    void addSelectedFilter();
    void syncSortOrder();
    void syncColumnOrder();
    static QStringList listedFields(const QListWidget *list);
    void tableDefinitionEdited();
    void dropTarget();

    TDataProperties m_properties;
    int m_flags = 0;
    bool m_filling = false;

    QTabWidget *m_pages = nullptr;
    QListWidget *m_sortAvailable = nullptr;
    QListWidget *m_sortList = nullptr;
    QListWidget *m_filterFields = nullptr;
    TQuilCondition *m_conditions = nullptr;
    QListWidget *m_columnAvailable = nullptr;
    QListWidget *m_columnList = nullptr;
    QListWidget *m_baseSets = nullptr;
    QPlainTextEdit *m_description = nullptr;
    QComboBox *m_rowField = nullptr;
    QComboBox *m_columnField = nullptr;
    QCheckBox *m_allColumns = nullptr;
    QComboBox *m_function = nullptr;
    QComboBox *m_calculationField = nullptr;
    QCheckBox *m_blanksAsZeros = nullptr;
    QPushButton *m_applyButton = nullptr;
};

// Opens the dialog for the record set, or re-targets the open one (asking
// about the previous record set's pending changes), on the given page.
// sharedColumns, when given, is the owner's one column list for all its
// record sets, replaced on apply; crosstab, when given, shows the "Table" page.
void ShowDataProperties(QWidget *owner, const QString &title, int flags, int page, QStringList *sharedColumns,
                        TCrosstabTableDef *crosstab, TFilterTable *table);
