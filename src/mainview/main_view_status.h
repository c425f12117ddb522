#pragma once

#include <QString>

class TFilterTable;

// What the main window's status bar and caption say about the current record
// set, kept apart from the window so it reads (and tests) without one.
namespace MainViewStatus {

// "1 Record", "25 Records"; a filtered set "12 of 200 Selected".
QString countText(qint64 count, bool filtered, qint64 total);
// During a scan: records read so far + " Read", or matches so far + " Selected".
QString scanText(qint64 count, bool selecting);
// The base-set panel: the set's name without its trailing " Records".
QString baseSetText(const QString &baseSetName);
// The window caption: the tab's name (text before " - ", one leading and one
// trailing blank dropped) + " - " + the application title.
QString caption(const QString &tabName);

// Whether the set narrows the table: its own filter while sorting or
// filtering is on, or a user restriction on the table.
bool isFiltered(const TFilterTable &table);
bool isSorted(const TFilterTable &table);

} // namespace MainViewStatus
