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

class TQuilFileTrace;

// The trace window's side as the trace routine sees it.
class TTraceWindowSink
{
public:
    virtual ~TTraceWindowSink() = default;
    virtual void AppendTraceLine(const QString &line) = 0;
    virtual bool IsBeingDestroyed() const = 0;
};

// Switching tracing on and off; owned by start-up and the trace window.
namespace TraceLog {

// The file the first traced line creates (the user's private temporary folder + "/KestTrace.txt").
void setTraceFileName(const QString &fileName);
QString traceFileName();
// Creates the file trace. Lines reach the file from level 1 on, so the file
// trace alone already records every line.
void startFileTrace(int level = 1);
TQuilFileTrace *fileTrace();
// Ends the file trace (saving all lines again when keep-all is set).
void stopFileTrace();
// The trace window registers itself when created and unregisters when destroyed;
// registering raises the trace level to 1.
void setWindow(TTraceWindowSink *window);

// "12/13/2026 00:41:02" style stamp: the locale's short date and long time.
QString timestamp();
// The file form of a line: stamp, a blank, the caption padded to 20, a blank, the text.
QString fileLine(const QString &stamp, const QString &caption, const QString &text);

} // namespace TraceLog
