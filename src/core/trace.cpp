/*
 * Routes trace lines to an optional file trace and an optional trace window, both held in globals
 * guarded by one mutex. Start-up sets the file name and starts the file trace, and the window
 * registers itself through setWindow. Each traced line is stamped, sent to the window in
 * tab-separated form and to the file in padded form. The file itself is started by the first line.
 * An atomic flag, refreshed after every change to either sink, lets trace skip the mutex while
 * neither exists.
 */
#include "core/trace.h"

#include "core/file_trace.h"

#include <QDateTime>
#include <QLocale>
#include <QMutex>

#include <atomic>
#include <memory>

namespace {

QMutex g_mutex;
std::unique_ptr<TQuilFileTrace> g_fileTrace;
TTraceWindowSink *g_window = nullptr;
QString g_traceFileName;
// Lets trace() return at once, without the mutex, while tracing is off.
std::atomic<bool> g_active{false};

void updateActive()
{
    // Must run under the mutex after each change to g_fileTrace or g_window; otherwise trace would
    // keep returning early, or keep locking for nothing.
    g_active = g_fileTrace != nullptr || g_window != nullptr;
}

} // namespace

namespace TraceLog {

void setTraceFileName(const QString &fileName)
{
    QMutexLocker lock(&g_mutex);
    g_traceFileName = fileName;
}

QString traceFileName()
{
    QMutexLocker lock(&g_mutex);
    return g_traceFileName;
}

void startFileTrace(int level)
{
    QMutexLocker lock(&g_mutex);
    if (!g_fileTrace)
        g_fileTrace = std::make_unique<TQuilFileTrace>();
    // The level is never lowered: starting again with level 0 on a trace at 1 keeps 1.
    g_fileTrace->SetLevel(std::max(level, g_fileTrace->Level()));
    updateActive();
}

TQuilFileTrace *fileTrace()
{
    QMutexLocker lock(&g_mutex);
    return g_fileTrace.get();
}

void stopFileTrace()
{
    QMutexLocker lock(&g_mutex);
    g_fileTrace.reset();
    updateActive();
}

void setWindow(TTraceWindowSink *window)
{
    QMutexLocker lock(&g_mutex);
    g_window = window;
    if (window && g_fileTrace)
        g_fileTrace->SetLevel(std::max(1, g_fileTrace->Level()));
    updateActive();
}

QString timestamp()
{
    const QLocale locale;
    const QDateTime now = QDateTime::currentDateTime();
    return locale.toString(now.date(), QLocale::ShortFormat) + u' '
        + locale.toString(now.time(), QLocale::LongFormat);
}

QString fileLine(const QString &stamp, const QString &caption, const QString &text)
{
    return stamp + u' ' + caption.leftJustified(20) + u' ' + text;
}

} // namespace TraceLog

void trace(const QString &caption, const QString &text)
{
    if (!g_active)
        return;
    QMutexLocker lock(&g_mutex);
    // Between the window flagging itself and unregistering, the whole line is dropped, file part
    // included, so nothing reaches a half-destroyed widget.
    if (g_window && g_window->IsBeingDestroyed())
        return;

    const QString stamp = TraceLog::timestamp();
    if (g_window)
        g_window->AppendTraceLine(stamp + u'\t' + caption + u'\t' + text);

    if (g_fileTrace) {
        // The first line of a run empties the previous run's file.
        if (g_fileTrace->FileName().isEmpty() && !g_traceFileName.isEmpty()
            && g_fileTrace->StartFile(g_traceFileName) && g_window) {
            g_window->AppendTraceLine(stamp + u'\t' + QStringLiteral("TraceFile:") + u'\t' + g_traceFileName);
        }
        g_fileTrace->AddLine(TraceLog::fileLine(stamp, caption, text), 1);
    }
}

void trace(const QString &line)
{
    // Only the first line feed splits: "Open\nfile\nx" gives caption "Open" and text "file\nx".
    const qsizetype feed = line.indexOf(u'\n');
    if (feed < 0)
        trace(QString(), line);
    else
        trace(line.left(feed), line.mid(feed + 1));
}

bool tracingActive()
{
    if (!g_active)
        return false;
    QMutexLocker lock(&g_mutex);
    // Unlike the fast flag, this also treats a window being destroyed as no window.
    return g_fileTrace != nullptr || (g_window && !g_window->IsBeingDestroyed());
}
