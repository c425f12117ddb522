#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class TCatalog;
class TIniMemo;
class TQuilRevisions;
namespace Engine {
class Dataset;
}

// The work-request form: which fields of the work request table the detail
// window shows, in which of four columns, and how wide the columns are.
//
// Stored once for all users in [LogForm] of the system settings text (Col0 ..
// Col3 as ";"-separated names, Autosize, ColSize0 .. ColSize3). Names are read
// through the field-name conversion and kept lower-cased; they are only ever
// compared with the names of a dataset's fields, never put into SQL text.
// Another client's change is noticed through the "$WorkRequestForm" revision
// stamp, compared when the detail window is shown.
class TFormDefinition
{
public:
    static constexpr int ColumnCount = 4;
    static constexpr int DefaultColumnSize = 25;
    static const QString Section; // "LogForm"
    static const QString StampName; // "$workrequestform" (stamps compare lower-cased)

    // The process-wide definition over the process-wide catalog.
    static TFormDefinition &instance();

    explicit TFormDefinition(const TCatalog &catalog);

    // The four default column lines, logical names lower-cased, as stored.
    static QStringList defaultColumns();

    // Where the stamp is kept; without revisions no stamp is read or bumped
    // (and updateIfNeeded never reloads).
    void setRevisions(TQuilRevisions *revisions) { m_revisions = revisions; }
    TQuilRevisions *revisions() const { return m_revisions; }

    // Always four lines "a;b;c": converted, lower-cased names, blanks dropped.
    QStringList columns() const { return m_columns; }
    // The names of one column, top to bottom (empty for a column out of range).
    QStringList columnFields(int column) const;
    // Every name of the four columns, lower-cased.
    QSet<QString> formFields() const { return m_formFields; }
    bool isOnForm(const QString &field) const; // case-insensitive
    bool autosize() const { return m_autosize; }
    // Four relative widths; 25 for a size that is missing, unreadable or negative.
    QList<int> sizes() const { return m_sizes; }
    // "field=partner" lines, each pair both ways (_Est_Effort and _Act_Effort).
    QStringList pairedFields() const;
    // The field shown beside `field` on the same row; empty when none.
    QString partnerOf(const QString &field) const;
    // The stamp the definition was last loaded or saved at (0: none yet).
    double loadedStamp() const { return m_loadedStamp; }

    // Reads [LogForm] into memory, then remembers the stored stamp as loaded.
    void load(TIniMemo &system);
    // Apply: rewrites [LogForm] in one locked write (another client never
    // reads half a form), bumps the stamp and reloads. Writes nothing and
    // returns false unless there are exactly four column lines. A failed write
    // leaves the stored section as it was and throws KestError.
    bool save(TIniMemo &system, const QStringList &columns, bool autosize, const QList<int> &sizes);
    // When the stored stamp moved since the last load: re-reads the file from
    // disk, loads and returns true ("Update Needed"); false when up to date.
    bool updateIfNeeded(TIniMemo &system);
    // Database upgrade: converts and lower-cases every stored name; saves
    // (and stamps) only when a name changed. True when it saved.
    bool upgrade(TIniMemo &system);

    // Marks the work request dataset's fields: optional fields off the form
    // are hidden with FieldTags::NotOnForm (and lose it when on the form), the
    // comment and approval markers always, the maintained stamps get
    // FieldTags::Maintained.
    void applyFieldMarks(Engine::Dataset &workRequests) const;

private:
    void readSection(TIniMemo &system);
    void rememberStoredStamp();

    const TCatalog &m_catalog;
    TQuilRevisions *m_revisions = nullptr;
    QStringList m_columns;
    QSet<QString> m_formFields;
    bool m_autosize = true;
    QList<int> m_sizes;
    double m_loadedStamp = 0;
};
