// The client. Start-up so far: the command line, tracing and message boxes;
// the program says what it would start and ends.

#include "core/kest_error.h"
#include "core/kest_param.h"
#include "core/message_box.h"
#include "core/private_temp_dir.h"
#include "core/startup_state.h"
#include "core/trace.h"
#include "core/ui/trace_form.h"
#include "platform/ui/widget_message_box.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>

namespace {

void applyParams(const TKestParams &params, TStartupState &state)
{
    state.programDirectory = QDir::cleanPath(QCoreApplication::applicationDirPath());
    state.serverFromCommandLine = params.serverFromCommandLine;
    state.serverDirectory = params.serverFromCommandLine ? QDir::cleanPath(params.serverDirectory)
                                                         : state.programDirectory;
    state.systemSettingsFile = params.settingsFile.isEmpty()
        ? QDir(state.serverDirectory).filePath(QStringLiteral("KestSys.ini"))
        : QDir::cleanPath(params.settingsFile);
    state.sqlMode = params.sqlMode;
    state.haltStage = params.haltStage;
    state.splashHidden = params.hideSplash;
    state.splashNormal = params.splashNormal;
    state.traceWindow = params.traceWindow;
    state.traceFileEnabled = params.traceFile || params.traceWindow;
}

void startTracing(TStartupState &state)
{
    state.temporaryDirectory = privateTempDirectory();
    state.traceFile = QDir(state.temporaryDirectory).filePath(QStringLiteral("KestTrace.txt"));
    if (!state.traceFileEnabled)
        return;
    TraceLog::setTraceFileName(state.traceFile);
    TraceLog::startFileTrace();
    if (state.traceWindow)
        (new TTraceForm)->show();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(KestTitles::Application);
    QApplication::setOrganizationName(QStringLiteral("Morvane"));
    installWidgetMessageBoxes();

    TKestParam parser;
    if (!parser.Parse(QApplication::arguments().mid(1)))
        return 1;

    TStartupState &state = startupState();
    applyParams(parser.Params(), state);
    try {
        startTracing(state);
    } catch (const KestError &error) {
        messageBox(QStringLiteral("Initialization Error"), error.message(), MsgIconStop);
        return 1;
    }

    const QString plan =
        QStringLiteral("would start the client on server directory %1 with settings file %2%3%4")
            .arg(state.serverDirectory, state.systemSettingsFile,
                 state.sqlMode ? QStringLiteral(" in SQL mode") : QString(),
                 state.haltStage ? QStringLiteral(" (halt stage %1)").arg(state.haltStage) : QString());
    trace(QStringLiteral("Startup"), plan);
    QTextStream(stdout) << "kest: " << plan << Qt::endl;
    if (state.traceFileEnabled)
        QTextStream(stdout) << "kest: trace file " << state.traceFile << Qt::endl;
    TraceLog::stopFileTrace();
    return 0;
}
