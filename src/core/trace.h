#pragma once

#include <QString>

// The one diagnostic routine: every subsystem writes short caption/text lines
// through it. With tracing off a call costs one check.
void trace(const QString &caption, const QString &text);
// A line holding a line feed is split into caption (before) and text (after);
// otherwise the caption is empty.
void trace(const QString &line);
// True while a trace file or a live trace window exists; callers use it to skip
// building expensive trace text.
bool tracingActive();
