#pragma once

#include "detail/usage_notes.h"

#include <QWidget>

class QPlainTextEdit;
class TSettingsStore;

// The "Usage Notes" window: the help text of the field the user is in, read
// from the field's rule. One per program, made on first use and afterwards
// only re-targeted; it keeps its place and font in "NotesView".
class TNotesForm : public QWidget
{
    Q_OBJECT

public:
    // `registry` may be null (nothing is kept).
    TNotesForm(Engine::Database *database, const TCatalog &catalog, TSettingsStore *registry,
               QWidget *parent = nullptr);
    ~TNotesForm() override;

    // Shows the notes of the field: the table's name comes from the dataset,
    // the caption from the field's label. A field without a rule shows none.
    void showNotes(const Engine::Dataset *dataset, const QString &fieldName);
    void showNotes(const QString &tableName, const QString &fieldName, const QString &label);

    QPlainTextEdit *memo() const { return m_memo; }
    QAction *action(const QString &objectName) const;
    bool staysOnTop() const;
    void setStaysOnTop(bool onTop);
    void setBoldFont(bool bold);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void savePlacement();

    TUsageNotes m_notes;
    TSettingsStore *m_registry;
    QPlainTextEdit *m_memo = nullptr;
    bool m_placed = false;
};
