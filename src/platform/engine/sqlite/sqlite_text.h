#pragma once

#include <QByteArray>
#include <QString>

// Texts in an SQLite file are whatever bytes their writer stored: another
// program may leave bytes that are not UTF-8. Each such byte reads as a lone
// low surrogate (U+DC80..U+DCFF, one per byte) and is written back as that
// very byte, so a text read and written again, or compared with what is
// stored, keeps its bytes: the lost-update check finds the record unchanged,
// and a field nobody edited is never rewritten with replacement characters.
namespace Engine::SqliteText {

QString decode(const char *bytes, qsizetype length);
QByteArray encode(const QString &text);

} // namespace Engine::SqliteText
