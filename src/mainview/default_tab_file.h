#pragma once

#include <QString>

class TCatalog;

// The tab settings a new installation starts its users with ("Default.atp" in
// the server directory): the user's own records, all open records and all
// records, each with the columns most people want first.
namespace DefaultTabFile {

inline const QString FileName = QStringLiteral("Default.atp");

// Writes the file whole; KestError naming the file when it cannot be written
// (an existing file is then left as it was).
void write(const QString &path, const TCatalog &catalog);

} // namespace DefaultTabFile
