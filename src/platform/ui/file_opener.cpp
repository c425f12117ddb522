/*
 * Opens a local path through a process-wide replaceable opener, or else through the desktop's
 * associated application.
 */
#include "platform/ui/file_opener.h"

#include <QDesktopServices>
#include <QUrl>

namespace FileOpener {

namespace {

Opener &replaced()
{
    static Opener opener;
    return opener;
}

} // namespace

bool open(const QString &path)
{
    // An empty std::function tests false, so only a set opener takes over.
    if (const Opener &opener = replaced())
        return opener(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void setOpener(Opener opener)
{
    replaced() = std::move(opener);
}

} // namespace FileOpener
