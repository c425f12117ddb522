#include "core/message_box.h"

#include <QFile>
#include <QMutex>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

namespace {

QMutex g_mutex;
MessageBoxPresenter g_presenter;
int g_answersUsed = 0;

// Without a window system the box goes to the error stream and takes its default.
int consolePresenter(const MessageBoxRequest &request)
{
    QTextStream err(stderr);
    err << request.caption << ": " << QString(request.text).replace(u'\r', u'\n') << Qt::endl;
    return request.defaultAnswer();
}

int nextAutomationAnswer(const MessageBoxRequest &request)
{
    const QStringList answers =
        QString::fromLocal8Bit(qgetenv("KEST_ANSWERS")).split(u',', Qt::SkipEmptyParts);
    if (g_answersUsed < answers.size()) {
        bool ok = false;
        const int code = answers.at(g_answersUsed++).trimmed().toInt(&ok);
        if (ok && code >= IdOk && code <= IdNo)
            return code;
    }
    return request.defaultAnswer();
}

} // namespace

int MessageBoxRequest::defaultAnswer() const
{
    switch (buttons) {
    case MsgButtons::Ok:
    case MsgButtons::OkCancel:
        return IdOk;
    case MsgButtons::YesNo:
    case MsgButtons::YesNoCancel:
        return IdYes;
    }
    return IdOk;
}

QString automationLine(const MessageBoxRequest &request)
{
    QString text = request.text;
    text.replace(u'\\', QLatin1String("\\\\"));
    text.replace(u'\r', QLatin1String("\\r"));
    text.replace(u'\n', QLatin1String("\\n"));
    QString caption = request.caption;
    caption.replace(u'\r', u' ').replace(u'\n', u' ').replace(u'\t', u' ');
    return caption + u'\t' + text;
}

int messageBox(const QString &caption, const QString &text, int icon, MsgButtons buttons)
{
    const MessageBoxRequest request{caption, text, icon, buttons};

    const QString automationFile = QString::fromLocal8Bit(qgetenv("KEST_AUTOMATION"));
    if (!automationFile.isEmpty()) {
        QMutexLocker lock(&g_mutex);
        QFile file(automationFile);
        if (file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
            file.write(automationLine(request).toUtf8() + '\n');
        } else {
            // The run is driven by a script that reads this file: say why it stays empty.
            std::fprintf(stderr, "kest: cannot write the automation file %s: %s\n",
                         qPrintable(automationFile), qPrintable(file.errorString()));
        }
        return nextAutomationAnswer(request);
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
    std::swap(g_presenter, presenter);
    return presenter;
}
