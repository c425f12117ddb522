#pragma once

#include <QString>

class TFilterTable;

// The one comma-separated export of a record set: a header of the visible
// fields' labels, then one line per record from the first to the last in
// record-set order. Quoting follows RFC 4180 (a quote inside a value doubled),
// numbers are written with "." whatever the locale, so every spreadsheet reads
// the file back as written. Memo and blob columns write no value: an empty
// column after a written one, nothing before the first, the header alike.
// A text a spreadsheet would run as a formula (a leading "=", "+", "-" or "@")
// is written with an apostrophe in front; numbers are written as numbers.
//
// The file is written beside its target and renamed over it only when whole,
// so a failure leaves the previous file as it was. Paged-query mode is off for
// the duration and the table is back on its record afterwards. Returns false
// with `error` set when the file could not be written.
bool ExportCSV(TFilterTable &table, const QString &fileName, QString *error = nullptr);
