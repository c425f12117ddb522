/*
 * Turns the client's argument list into TKestParams. Parse walks the arguments once, left to
 * right. Each one goes through isSwitch, CanonicalForm and lookup, and then apply sets the
 * matching fields of m_params. A switch that takes a value consumes the argument after it.
 * Anything that is not a switch counts as the settings file, so a later bare argument replaces an
 * earlier one. Problems are reported through messageBox.
 */
#include "core/kest_param.h"

#include "core/message_box.h"

#include <QHash>

QString TKestParam::CanonicalForm(const QString &argument)
{
    QString canonical = argument.toLower();
    // Skips a leading slash so "/TRACE" becomes "/Trace". For the argument "/" alone, first equals
    // the size and nothing is upper-cased.
    const qsizetype first = canonical.startsWith(u'/') ? 1 : 0;
    if (first < canonical.size())
        canonical[first] = canonical.at(first).toUpper();
    return canonical;
}

TKestParam::Switch TKestParam::lookup(const QString &canonical)
{
    static const QHash<QString, Switch> switches = {
        {QStringLiteral("/File"), Switch::File},
        {QStringLiteral("/F"), Switch::File},
        {QStringLiteral("/Trace"), Switch::Trace},
        {QStringLiteral("/T"), Switch::Trace},
        {QStringLiteral("/Tracefile"), Switch::TraceFile},
        {QStringLiteral("/Tf"), Switch::TraceFile},
        {QStringLiteral("/P"), Switch::Path},
        {QStringLiteral("/Path"), Switch::Path},
        {QStringLiteral("/Sql"), Switch::Sql},
        {QStringLiteral("/Halt"), Switch::Halt},
        {QStringLiteral("/Hidesplash"), Switch::HideSplash},
        {QStringLiteral("/Splashnormal"), Switch::SplashNormal},
    };
    // Any other form maps to Switch::None, which Parse reports and skips. "/TF" reaches "/Tf" only
    // because CanonicalForm lower-cases every letter after the first.
    return switches.value(canonical, Switch::None);
}

bool TKestParam::needsValue(Switch sw)
{
    // Only these consume the next argument, whatever it looks like: in "/Path /Sql", "/Sql"
    // becomes the server directory.
    return sw == Switch::File || sw == Switch::Path || sw == Switch::Halt;
}

// Switches are one word after a slash; an argument with a second slash is an
// absolute path (the usual form on Unix), which is a bare settings-file argument.
bool TKestParam::isSwitch(const QString &argument)
{
    return argument.startsWith(u'/') && argument.indexOf(u'/', 1) < 0;
}

bool TKestParam::Parse(const QStringList &arguments)
{
    // Starts from defaults, so a second Parse does not keep values from the first.
    m_params = TKestParams();
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (!isSwitch(argument)) {
            apply(Switch::File, argument);
            continue;
        }
        const QString canonical = CanonicalForm(argument);
        const Switch sw = lookup(canonical);
        if (sw == Switch::None) {
            messageBox(QStringLiteral("Invalid Argument"), argument, MsgIconStop);
            continue;
        }
        if (!needsValue(sw)) {
            apply(sw, QString());
            continue;
        }
        // A value switch as the last argument, such as a trailing "/Halt", ends the parse with
        // false. The message joins the text directly: "Required argument missing/Halt".
        if (i + 1 >= arguments.size()) {
            messageBox(QStringLiteral("Required Argument Missing"),
                       QStringLiteral("Required argument missing") + canonical, MsgIconStop);
            return false;
        }
        // The pre-increment skips the consumed value, so the loop does not read it again as an
        // argument.
        apply(sw, arguments.at(++i));
    }
    return true;
}

void TKestParam::apply(Switch sw, const QString &value)
{
    switch (sw) {
    case Switch::File:
        m_params.settingsFile = value;
        break;
    case Switch::Path:
        m_params.serverDirectory = value;
        m_params.serverFromCommandLine = true;
        break;
    case Switch::Trace:
        m_params.traceWindow = true;
        // /Trace hides the splash as well, so it needs no separate /Hidesplash.
        m_params.hideSplash = true;
        break;
    case Switch::TraceFile:
        m_params.traceFile = true;
        break;
    case Switch::Sql:
        m_params.sqlMode = true;
        break;
    case Switch::Halt: {
        bool ok = false;
        // " 3 " gives stage 3. An unreadable value such as "abc" gives 0, the same as giving no
        // /Halt at all.
        const int stage = value.trimmed().toInt(&ok);
        m_params.haltStage = ok ? stage : 0;
        break;
    }
    case Switch::HideSplash:
        m_params.hideSplash = true;
        break;
    case Switch::SplashNormal:
        m_params.splashNormal = true;
        break;
    case Switch::None:
        break;
    }
}
