#pragma once

#include <QString>

#include <functional>

// Opens a file with the application the desktop associates with it. Every
// "open this file" of the program goes through here, so tests replace the
// opener and record what would have been opened.
namespace FileOpener {

// Answers false when no application could be started for the file.
using Opener = std::function<bool(const QString &path)>;

bool open(const QString &path);
// Replaces the opener; an empty function restores the desktop's.
void setOpener(Opener opener);

} // namespace FileOpener
