#pragma once

#include <QApplication>

#include <exception>
#include <functional>

struct TInstallAdvice;

// The client's application object: every error that escapes an event
// handler ends here instead of ending the process unreported. It is reported
// (ErrorReaction); while start-up runs, and for a missing driver, the
// program then ends.
class KestApplication : public QApplication
{
    Q_OBJECT

public:
    KestApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // Reports an error the program caught itself (start-up runs its steps
    // outside the event loop); true when the program must end, and then the
    // end is already requested.
    bool reportError(const std::exception &error);
    bool reportUnknownError();

    // Runs before a report (the splash window stops covering the box).
    std::function<void()> beforeReport;
    // Shows the install advice; without it the advice is a message box.
    std::function<void(const TInstallAdvice &)> showInstallAdvice;

    static KestApplication *instance();

private:
    template<typename Report>
    bool report(Report &&run);
};
