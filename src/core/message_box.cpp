/*
 * Routes every message box one of three ways, chosen on each call. When KEST_AUTOMATION names a
 * file, the box is appended to it as one line and answered from the comma-separated KEST_ANSWERS
 * list. Otherwise the installed presenter shows it, and with none the box is printed to the error
 * stream and takes its default. g_mutex guards the presenter and the answer counter. The presenter
 * is copied out and called without the lock, so a presenter can open another box or replace
 * itself. MessageBoxRequest derives the shown buttons, default and escape from its named buttons
 * or from a standard set.
 */
#include "core/message_box.h"

#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

namespace {

QMutex g_mutex;
MessageBoxPresenter g_presenter;
// Answers used so far in the whole process. KEST_ANSWERS is re-read on every box, but indexing
// continues from this count.
int g_answersUsed = 0;

// Without a window system the box goes to the error stream and takes its default.
MessageBoxResult consolePresenter(const MessageBoxRequest &request)
{
    QTextStream err(stderr);
    // Carriage returns become line breaks, so "a\rb" prints as two lines.
    err << request.caption << ": " << QString(request.text).replace(u'\r', u'\n') << Qt::endl;
    return defaultResult(request);
}

// A button's text as a user reads it: "&" marks the access key, "&&" is an "&".
QString withoutAccessKey(const QString &text)
{
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Skipping an "&" keeps the character after it, so "&Save" reads "Save" and "A&&B" reads
        // "A&B". A final "&" is kept.
        if (text.at(i) == u'&' && i + 1 < text.size())
            ++i;
        plain += text.at(i);
    }
    return plain;
}

bool sameButtonText(const QString &shown, const QString &wanted)
{
    return withoutAccessKey(shown).compare(withoutAccessKey(wanted), Qt::CaseInsensitive) == 0;
}

// The first button of that text, without regard to case or access keys.
std::optional<int> codeOfButton(const QList<MessageBoxButton> &buttons, const QString &text)
{
    for (const MessageBoxButton &button : buttons) {
        if (sameButtonText(button.text, text))
            return button.code;
    }
    return std::nullopt;
}

// Line breaks, tabs and backslashes of a text written on one line of the file.
QString escaped(QString text)
{
    // Backslashes go first; otherwise the backslashes added for \r, \n and \t would be doubled
    // again.
    text.replace(u'\\', QLatin1String("\\\\"));
    text.replace(u'\r', QLatin1String("\\r"));
    text.replace(u'\n', QLatin1String("\\n"));
    text.replace(u'\t', QLatin1String("\\t"));
    return text;
}

void warnAboutAnswer(const QString &entry, const MessageBoxRequest &request)
{
    // The run is driven by a script: say why its answer was not taken.
    std::fprintf(stderr, "kest: the answer \"%s\" answers no button of the box \"%s\"; the default button is taken\n",
                 qPrintable(entry), qPrintable(request.caption));
}

MessageBoxResult nextAutomationResult(const MessageBoxRequest &request)
{
    const QStringList answers =
        QString::fromLocal8Bit(qgetenv("KEST_ANSWERS")).split(u',', Qt::SkipEmptyParts);
    // Once the list is used up, each further box takes its default.
    if (g_answersUsed >= answers.size())
        return defaultResult(request);
    // The counter moves before parsing, so an entry that answers nothing still uses up its place.
    const QString entry = answers.at(g_answersUsed++).trimmed();
    if (const std::optional<MessageBoxAnswer> answer = parseAutomationAnswer(entry, request))
        return answeredResult(request, *answer);
    warnAboutAnswer(entry, request);
    return defaultResult(request);
}

void appendToAutomationFile(const QString &automationFile, const MessageBoxRequest &request)
{
    QFile file(automationFile);
    // Append keeps the lines of earlier boxes, one line per box.
    if (file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        file.write(automationLine(request).toUtf8() + '\n');
    } else {
        // The run is driven by a script that reads this file: say why it stays empty.
        std::fprintf(stderr, "kest: cannot write the automation file %s: %s\n",
                     qPrintable(automationFile), qPrintable(file.errorString()));
    }
}

} // namespace

QList<MessageBoxButton> MessageBoxRequest::shownButtons() const
{
    // Named buttons replace the standard set entirely.
    if (hasNamedButtons())
        return namedButtons;
    const MessageBoxButton ok{QStringLiteral("OK"), IdOk};
    const MessageBoxButton yes{QStringLiteral("Yes"), IdYes};
    const MessageBoxButton no{QStringLiteral("No"), IdNo};
    const MessageBoxButton cancel{QStringLiteral("Cancel"), IdCancel};
    switch (buttons) {
    case MsgButtons::Ok:
        return {ok};
    case MsgButtons::YesNo:
        return {yes, no};
    case MsgButtons::OkCancel:
        return {ok, cancel};
    case MsgButtons::YesNoCancel:
        return {yes, no, cancel};
    }
    // Reached only for a buttons value outside the listed sets.
    return {ok};
}

qsizetype MessageBoxRequest::defaultIndex() const
{
    // An out-of-range default index falls back to the first button.
    if (hasNamedButtons())
        return defaultButton >= 0 && defaultButton < namedButtons.size() ? defaultButton : 0;
    // Every standard set starts with OK or Yes.
    return 0;
}

int MessageBoxRequest::defaultAnswer() const
{
    return shownButtons().at(defaultIndex()).code;
}

std::optional<qsizetype> MessageBoxRequest::escapeIndex() const
{
    const QList<MessageBoxButton> buttons = shownButtons();
    // An explicit escape index applies only to named buttons. When it is out of range there is no
    // escape, and no search by text follows.
    if (hasNamedButtons() && escapeButton) {
        if (*escapeButton >= 0 && *escapeButton < buttons.size())
            return *escapeButton;
        return std::nullopt;
    }
    // Cancel is tried before No, so YesNoCancel escapes to Cancel and YesNo to No. Named buttons
    // "Save" and "Discard" with no escapeButton have no escape, while any single button is its own
    // escape.
    for (const QString &text : {QStringLiteral("Cancel"), QStringLiteral("No")}) {
        for (qsizetype i = 0; i < buttons.size(); ++i) {
            if (sameButtonText(buttons.at(i).text, text))
                return i;
        }
    }
    if (buttons.size() == 1)
        return 0;
    return std::nullopt;
}

std::optional<int> MessageBoxRequest::escapeAnswer() const
{
    if (const std::optional<qsizetype> index = escapeIndex())
        return shownButtons().at(*index).code;
    return std::nullopt;
}

MessageBoxResult answeredResult(const MessageBoxRequest &request, const MessageBoxAnswer &answer)
{
    // The check box takes the answer's state when one was given, else it keeps the request's
    // state.
    return {answer.code, answer.checked.value_or(request.checkBoxChecked)};
}

MessageBoxResult defaultResult(const MessageBoxRequest &request)
{
    return {request.defaultAnswer(), request.checkBoxChecked};
}

QString automationLine(const MessageBoxRequest &request)
{
    QString caption = request.caption;
    // Tabs separate the fields, so the caption's breaks and tabs become spaces. The text is
    // escaped instead.
    caption.replace(u'\r', u' ').replace(u'\n', u' ').replace(u'\t', u' ');
    QString line = caption + u'\t' + escaped(request.text);
    // A standard box with no check box writes only the caption and text.
    if (!request.hasNamedButtons() && !request.hasCheckBox())
        return line;

    const QList<MessageBoxButton> buttons = request.shownButtons();
    const qsizetype defaultIndex = request.defaultIndex();
    QStringList shown;
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        // "|" is escaped because it separates buttons. Named "Save" = 1 (the default) and "Quit" =
        // 2 give "*Save=1|Quit=2".
        QString text = escaped(buttons.at(i).text).replace(u'|', QLatin1String("\\|"));
        shown << (i == defaultIndex ? QStringLiteral("*") : QString()) + text + u'=' + QString::number(buttons.at(i).code);
    }
    line += u'\t' + shown.join(u'|');
    if (request.hasCheckBox())
        line += u'\t' + (request.checkBoxChecked ? QStringLiteral("[x] ") : QStringLiteral("[ ] ")) + escaped(request.checkBoxText);
    return line;
}

std::optional<MessageBoxAnswer> parseAutomationAnswer(const QString &entry, const MessageBoxRequest &request)
{
    // A trailing ":1" or ":0" sets the check box, so "Yes:1" answers Yes and checks it.
    static const QRegularExpression withCheckBox(QStringLiteral("^(.*):([01])$"));
    QString button = entry.trimmed();
    std::optional<bool> checked;
    if (const QRegularExpressionMatch match = withCheckBox.match(button); match.hasMatch()) {
        button = match.captured(1).trimmed();
        checked = match.captured(2) == u'1';
    }

    std::optional<int> code;
    bool isNumber = false;
    const int number = button.toInt(&isNumber);
    // With named buttons, a number must equal a shown code. A standard box takes any number from
    // IdOk to IdNo, even for a button it does not show.
    if (isNumber) {
        if (request.hasNamedButtons()) {
            const bool onTheBox = std::any_of(request.namedButtons.begin(), request.namedButtons.end(),
                                              [number](const MessageBoxButton &shown) { return shown.code == number; });
            if (onTheBox)
                code = number;
        } else if (number >= IdOk && number <= IdNo) {
            // A standard box has always taken any of the classic codes.
            code = number;
        }
    } else {
        // A name matches without regard to case or access keys, so "yes" answers "&Yes".
        code = codeOfButton(request.shownButtons(), button);
    }
    if (!code)
        return std::nullopt;
    // The checked state is set only when the entry gave one, so answeredResult can fall back to
    // the request's state.
    return checked ? MessageBoxAnswer(*code, *checked) : MessageBoxAnswer(*code);
}

int messageBox(const QString &caption, const QString &text, int icon, MsgButtons buttons)
{
    return messageBox(MessageBoxRequest{caption, text, icon, buttons}).code;
}

MessageBoxResult messageBox(const MessageBoxRequest &request)
{
    const QString automationFile = QString::fromLocal8Bit(qgetenv("KEST_AUTOMATION"));
    // Automation takes precedence over any presenter. The lock covers both the file write and the
    // counter, so concurrent boxes get their lines and their answers in the same order.
    if (!automationFile.isEmpty()) {
        QMutexLocker lock(&g_mutex);
        appendToAutomationFile(automationFile, request);
        return nextAutomationResult(request);
    }

    MessageBoxPresenter presenter;
    {
        QMutexLocker lock(&g_mutex);
        presenter = g_presenter;
    }
    return presenter ? presenter(request) : consolePresenter(request);
}

MessageBoxPresenter setMessageBoxPresenter(MessageBoxPresenter presenter)
{
    QMutexLocker lock(&g_mutex);
    // Returns the previous presenter so the caller can restore it. An empty presenter sends boxes
    // back to the error stream.
    std::swap(g_presenter, presenter);
    return presenter;
}
