#pragma once

#include "platform/engine/field_type.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TCatalog;
namespace Engine {
class Database;
}

// One stored change row of a work request, as read from LogChg.
struct TChangeRow
{
    qint64 changeId = 0;
    QDateTime updated;
    QString updatedBy;
    QString info; // the change text: sections of "field.1=old" / "field.2=new" lines and memo excerpts
};

// Renders the change history of one work request as an HTML page. The
// rendering itself works on rows handed in (renderRows); render() reads them
// from the database with the ID bound, in key order. Every text that comes
// from the data (title, labels, user names, values, note numbers) is
// HTML-escaped; a section that cannot be read is skipped.
class TQuilChangeHTML
{
public:
    TQuilChangeHTML() = default;
    TQuilChangeHTML(Engine::Database *database, const TCatalog *catalog);

    // Options: without the page frame and title; with the centred heading.
    bool BodyOnly = false;
    bool ReportTitle = true;

    // Label of a work request field (physical name): the field rules' label
    // when the caller has one, else empty. Missing or empty: the work request
    // table's display label, else the label derived from the name.
    std::function<QString(const QString &fieldName)> workRequestLabel;

    // Field types and display labels of the work request table, by field
    // name; render() fills them from the Log table. Used for date and
    // small-integer values and for labels.
    QHash<QString, Engine::FieldType> logFieldTypes;
    QHash<QString, QString> logDisplayLabels;

    // Reads the rows and the title of `id` and renders them. Returns true when
    // the page text differs from the last rendering (the page then replaced).
    // Throws Engine::EngineError when the change table cannot be read.
    bool render(qint64 id);
    // Renders the rows handed in; same result rule as render().
    bool renderRows(qint64 id, const QString &title, const QList<TChangeRow> &rows);

    QString Title;          // the work request's title, "New Work Request" when it is not in Log
    // The page, its lines joined with "\r\n"; empty when no entry was found.
    const QString &html() const { return m_page; }
    // The page's lines (made on request: the page is kept as one text).
    QStringList HTMLLines() const;
    bool isEmpty() const { return m_page.isEmpty(); }
    void clear();

    // The rows of `id` in key order (change number ascending).
    static QList<TChangeRow> readRows(Engine::Database *database, const TCatalog &catalog, qint64 id);
    // The title of `id`, or "New Work Request" when no such work request exists.
    static QString readTitle(Engine::Database *database, const TCatalog &catalog, qint64 id,
                             QHash<QString, Engine::FieldType> *types = nullptr,
                             QHash<QString, QString> *labels = nullptr);

    static QString escape(const QString &text);

private:
    bool takePage(const QString &title, QString page, QList<qsizetype> lineStarts);

    Engine::Database *m_database = nullptr;
    const TCatalog *m_catalog = nullptr;
    QString m_page;
    QList<qsizetype> m_lineStarts; // where each line of m_page starts
};
