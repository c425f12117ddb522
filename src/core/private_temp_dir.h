#pragma once

#include <QString>

// A temporary folder that only the current user can read: the system temporary
// folder + "/kest-<uid>", mode 0700. An existing entry that is a link, belongs
// to someone else or is open to others is refused (KestError), so nobody can
// read the user's trace or plant a link where the program writes.
QString privateTempDirectory();
// The same check for a given folder path (created when missing).
QString ensurePrivateDirectory(const QString &path);
