#pragma once

#include "recordsets/filter_def_editor.h"
#include "recordsets/filter_outline.h"

#include <QListWidget>

#include <functional>
#include <optional>

// The outline of a filter definition: one line per condition, indented by its
// level, with AND/OR in front. Conditions are added and edited through the
// Filter dialog (double-click edits; dropping a field from the attached field
// list adds one there), deleted with their sub-lines moving up, and moved by
// dragging a line onto another. Every change fires OnChanged.
class TQuilCondition : public QListWidget
{
    Q_OBJECT

public:
    static constexpr int IndentRole = Qt::UserRole + 1;
    // Drags of outline lines carry their row under this type.
    static const QString LineMimeType;

    explicit TQuilCondition(QWidget *parent = nullptr);

    void loadFrom(const TFilterList &list);
    void storeTo(TFilterList &list) const;
    const TFilterOutline &outline() const { return m_outline; }

    // The list box whose fields can be dropped here: items carry the field
    // name under Qt::UserRole (or as their text).
    QListWidget *FieldList() const { return m_fieldList; }
    void setFieldList(QListWidget *fieldList) { m_fieldList = fieldList; }

    // How the Filter dialog is opened with the Filter dialog's settings.
    void setContext(const QString &context) { m_context = context; }
    void setAdvanced(bool advanced) { m_advanced = advanced; }
    void setChangeMatching(bool changeMatching) { m_changeMatching = changeMatching; }
    using ConditionEditor = std::function<std::optional<TFilterDefResult>(const TFilterDefRequest &request)>;
    // The default opens TFilterDefForm; tests and embedding windows may replace it.
    void setConditionEditor(ConditionEditor editor) { m_editor = std::move(editor); }

    // The request the Filter dialog gets for a condition on the field.
    TFilterDefRequest requestFor(const QString &fieldName, int edited, int position) const;

    // Opens the Filter dialog for a new condition on the field (placed with the
    // condition at `position`, -1: the last) or for the condition on `row`.
    bool addCondition(const QString &fieldName, int position = -1);
    bool editCondition(int row);
    // Deletes the selected line; a beep when none is.
    void deleteSelected();
    // Moves a line with its sub-lines under another; refuses a place below itself.
    bool moveLine(int from, int onto);

signals:
    void OnChanged();

protected:
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QList<QListWidgetItem *> &items) const override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    Qt::DropActions supportedDropActions() const override;

private:
    void refresh(int selectedRow);
    bool acceptsDrop(const QMimeData *mime) const;
    bool applyEdit(const std::optional<TFilterDefResult> &result, int edited);

    TFilterOutline m_outline;
    QListWidget *m_fieldList = nullptr;
    QString m_context;
    bool m_advanced = false;
    bool m_changeMatching = false;
    ConditionEditor m_editor;
};
