#pragma once

#include <QString>

// The user guide a new installation gets: Help/Kest.html in the server
// directory, named in [Settings] HelpFile of KestSys.ini (relative, so the
// directory can move), so the client opens it from its Help menu.
namespace HelpFile {

inline const QString RelativePath = QStringLiteral("Help/Kest.html");

// Writes the guide whole and sets HelpFile unless the installation names
// its own; KestError naming the file when it cannot be written.
void install(const QString &serverDirectory);

} // namespace HelpFile
