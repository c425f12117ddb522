#pragma once

#include "mainview/folded_key.h"
#include "mainview/quil_revisions.h"
#include "platform/engine/field_type.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QReadWriteLock>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <vector>

class TQuilLookupCache;
namespace Engine {
class Dataset;
}

// One lookup table in memory: its values (the text of the value field of each
// row, each with its _Inactive flag), the simple-typed fields of its rows and
// their values, its labels and its access level. Made by TQuilLookupCache
// (CacheFor, Register), which owns it for the program's life.
//
// How the windows use it:
//   - a combo fills its items with EnsureCurrent() and Values(ActiveValues);
//     its info button asks ValueState(text);
//   - a value typed by the user is checked with CheckValue (check_value.h);
//   - the lookup editor reads PhysicalTable(), Fields(), the labels and
//     AccessLevel() (MayEdit), shows only the lookup's rows (for a shared
//     table: Table_ = SharedKey()), and hands its table to
//     LookupValueWrites::bumpRevisionWithEveryWrite, so each post and delete
//     bumps the revision in the row's own transaction;
//   - the "Table Properties" dialog sets the labels and the level and calls
//     SaveProperties().
//
// Values are served from memory; EnsureCurrent re-reads the table when its
// revision moved (checked at most once a minute, see TQuilRevisions). Every
// read takes the cache's read lock, loading and property changes its write
// lock, so windows and threads may read while another reloads; database work
// (EnsureCurrent, Touch) runs on the thread that owns the database.
//
// Values are ordered without regard to case (as the tables' _ALL_IDX), the
// same on every database; values equal but for case keep a fixed order.
class TQuilTableCache
{
public:
    enum ValueMode { AllValues = -1, ActiveValues = 0, InactiveValues = 1 };

    struct TField
    {
        QString name; // as the table spells it
        Engine::FieldType type = Engine::FieldType::Unknown;
    };

    // A value as stored: its spelling in the table and its inactive flag; an
    // empty text when the value is absent (or not in the state asked for).
    struct TValueState
    {
        QString text;
        bool inactive = false;
        bool found() const { return !text.isEmpty(); }
    };

    TQuilTableCache(TQuilLookupCache &owner, const QString &tableName, const QString &physicalTable, bool shared);
    ~TQuilTableCache();

    TQuilTableCache(const TQuilTableCache &) = delete;
    TQuilTableCache &operator=(const TQuilTableCache &) = delete;

    TQuilLookupCache &owner() const { return m_owner; }

    // --- Names
    const QString &Name() const { return m_name; } // the lookup name, lower case
    QString TableName() const { return m_tableName; } // as the catalog spells it ("Priority", "Table1")
    QString PhysicalTable() const { return m_physicalTable; }
    // True when the rows live in the shared Lookups table (Table_ = SharedKey()).
    bool IsShared() const { return m_shared; }
    QString SharedKey() const { return m_name; }
    // The field that holds the value (the first listed field); empty until loaded.
    QString ValueField() const;
    // The listed fields: every simple-typed field, Table_ left out of a shared table.
    QList<TField> Fields() const;

    // --- Properties ("TableInfo") and labels
    QString DisplayLabel() const;
    QString FieldLabel() const;
    QString DefaultDisplayLabel() const;
    QString DefaultFieldLabel() const;
    int DisplayType() const;
    int AccessLevel() const;
    // Whether a user of this level may change the table's rows.
    bool MayEdit(int userLevel) const { return userLevel >= AccessLevel(); }
    // The dialog's changes: labels ("" for the default), display type, level
    // (0..2). SaveProperties stores them in "TableInfo".
    void setLabels(const QString &label, const QString &fieldLabel);
    void setDisplayType(int displayType);
    void setAccessLevel(int level);
    void SaveProperties();
    // Reads them again from "TableInfo" (TQuilLookupCache::ReloadProperties).
    void ReadProperties();
    // Register: the label of the value field, the field the lookup serves in
    // `dataset` (labels follow that field under display type 1), and the
    // display type to use when "TableInfo" stores none.
    void setSource(const QString &fieldLabel, const QString &fieldName, const Engine::Dataset *dataset, int displayType);

    // --- Loading
    // Loads when not loaded, or when the revision check says the table moved.
    void EnsureCurrent();
    // While on, every EnsureCurrent reads the revision row.
    void ForceCheck(bool on);
    // The next EnsureCurrent reads the revision row (once).
    void CheckSoon();
    // Reads the table now, whatever its revision says (a write found a row
    // the cache did not know: another client's, written without a bump).
    void Reload();
    // Bumps the shared revision after a change of the table's rows (inside the
    // caller's transaction when one is open); the next EnsureCurrent reloads.
    void Touch();
    bool IsLoaded() const;

    // --- Values (from memory; call EnsureCurrent first)
    void Values(QStringList &list, int mode) const;
    QStringList Values(int mode = AllValues) const;
    int Count() const;
    // Case-insensitive. With AllValues an active spelling is preferred to an
    // inactive one of the same value.
    TValueState ValueState(const QString &value, int mode = AllValues) const;
    // The value check's lean form of ValueState(value, AllValues): -1 absent,
    // 0 active, 1 inactive; the stored spelling only when asked for.
    int findValue(QStringView value, QString *storedText = nullptr) const;
    // The field of the row with that value; `defaultValue` when the value or
    // the field is absent; a null field gives "", 0, false or 0.0 by type.
    QVariant FieldValue(const QString &value, const QString &fieldName, const QVariant &defaultValue = {}) const;

private:
    struct TData
    {
        QList<TField> fields;
        int inactiveField = -1;
        QStringList values;
        QStringList active;
        QStringList inactive;
        std::vector<bool> inactiveFlags;
        std::vector<QVariant> cells; // row by row, the fields after the value field (in `values`)
        TFoldedIndex firstRow; // value (without regard to case) -> first row of that value, over `values`
        QHash<QString, int> fieldIndex; // lower-case field name -> column
    };

    QList<TField> listFields() const;
    void load(double revision);
    void readRows(TData &data, int expectedRows) const;
    static void order(TData &data);
    int findRow(QStringView value, int mode) const; // under the read lock
    void applyLabels(); // under the write lock

    TQuilLookupCache &m_owner;
    const QString m_name;
    const QString m_tableName;
    const QString m_physicalTable;
    const bool m_shared;
    TQuilRevisions::TItem &m_revision;

    mutable QReadWriteLock m_lock;
    QMutex m_loadMutex; // one load at a time
    std::atomic<bool> m_loaded{false};
    TData m_data;

    // Properties.
    QString m_registeredFieldLabel;
    QString m_sourceField;
    const Engine::Dataset *m_sourceDataset = nullptr;
    int m_registeredDisplayType = 0;
    int m_displayType = 0;
    int m_level;
    QString m_storedLabel;
    QString m_storedFieldLabel;
    QString m_displayLabel;
    QString m_fieldLabel;
    QString m_defaultDisplayLabel;
    QString m_defaultFieldLabel;
};
