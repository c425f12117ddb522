#pragma once

#include <QString>
#include <QStringList>

// What the client's command line asked for.
struct TKestParams
{
    QString settingsFile;          // /File, /F or a bare argument
    QString serverDirectory;       // /P, /Path
    bool serverFromCommandLine = false;
    bool traceWindow = false;      // /Trace, /T
    bool traceFile = false;        // /Tracefile, /Tf
    bool sqlMode = false;          // /Sql
    int haltStage = 0;             // /Halt
    bool hideSplash = false;       // /Hidesplash, and implied by /Trace
    bool splashNormal = false;     // /Splashnormal
};

// The client's command-line parser. Arguments are read left to right in a
// canonical form ("/TRACE" and "/trace" both read "/Trace"); an unknown switch
// is reported and skipped, a switch missing its value is reported and ends the
// parse with failure.
class TKestParam
{
public:
    // Parses the arguments after the program name. False when the program must end.
    bool Parse(const QStringList &arguments);

    const TKestParams &Params() const { return m_params; }

    // Lower-cased, then the first letter after a leading "/" (or the first
    // letter when there is none) upper-cased.
    static QString CanonicalForm(const QString &argument);

private:
    enum class Switch { None, File, Trace, TraceFile, Path, Sql, Halt, HideSplash, SplashNormal };

    static Switch lookup(const QString &canonical);
    static bool needsValue(Switch sw);
    static bool isSwitch(const QString &argument);
    void apply(Switch sw, const QString &value);

    TKestParams m_params;
};
