// The client: start-up step by step, the login, the main window, the message
// loop, and the orderly end (logout recorded, session closed); KestClient
// holds the steps, so the end-to-end tests run them the same way.

#include "detail/ui/prob_form.h"
#include "mainview/ui/tim_form.h"
#include "startup/termination.h"
#include "startup/ui/kest_application.h"
#include "startup/ui/kest_client.h"

#include <QAction>
#include <QTextStream>
#include <QTimer>

namespace {

// KEST_SCREENSHOT=<file.png>: once the main window is ready, save a picture
// of it and end (the screenshot script and documentation use it).
// KEST_SCREENSHOT_WINDOW=detail pictures the detail window on the first
// row's work request instead.
void saveScreenshotWhenReady(TTimForm &form, const QString &file)
{
    const auto save = [&form, file] {
        const bool detail = qEnvironmentVariable("KEST_SCREENSHOT_WINDOW") == QLatin1String("detail");
        if (detail) {
            if (QAction *open = form.action(QStringLiteral("OpenWorkRequestItem")))
                open->trigger();
        }
        // One more turn of the loop so the grid has painted its first page.
        QTimer::singleShot(300, &form, [&form, file, detail] {
            QWidget *shown = &form;
            if (detail)
                if (QWidget *window = TProbForm::instance())
                    shown = window;
            const bool saved = shown->grab().save(file, "PNG");
            QTextStream(saved ? stdout : stderr)
                << (saved ? QStringLiteral("kest: screenshot saved to ") : QStringLiteral("kest: cannot save the screenshot to "))
                << file << Qt::endl;
            KestTermination::request(saved ? 0 : 1);
        });
    };
    if (form.isReady())
        save();
    else
        QObject::connect(&form, &TTimForm::ready, &form, save);
}

} // namespace

int main(int argc, char *argv[])
{
    KestApplication app(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(KEST_VERSION));
    KestClient::setUpApplication(app);

    KestClient client(app);
    const QString screenshot = qEnvironmentVariable("KEST_SCREENSHOT");
    if (!screenshot.isEmpty())
        client.mainWindowOpened = [screenshot](TTimForm &form) { saveScreenshotWhenReady(form, screenshot); };
    return client.run(QCoreApplication::arguments().mid(1), QCoreApplication::applicationFilePath());
}
