#pragma once

#include <QStringList>

// Two sessions may change one settings text at once: the user's client keeps
// its copy in memory while an administrator edits the user's row elsewhere.
// Writing the copy back merges it section by section, so that neither side's
// changes are lost:
//
// - a section this session changed (added, rewritten or erased) since `base`
//   is written as this session has it;
// - every other section is taken as it is stored now (`theirs`), including
//   sections another session added or erased.
//
// Sections are told apart by name without regard to case (the first of two
// equal headers is the section, as when reading; later ones go along as
// sections of their own). Lines before the first header form a section too.
// Blank lines at a section's end do not count as a change; the result keeps
// one blank line between sections.
namespace SettingsTextMerge {

QStringList merge(const QStringList &base, const QStringList &ours, const QStringList &theirs);

// Whether two texts hold the same sections (blank lines between them aside).
bool sameSections(const QStringList &a, const QStringList &b);

} // namespace SettingsTextMerge
