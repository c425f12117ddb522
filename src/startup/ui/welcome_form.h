#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QPushButton;
class QTextBrowser;
class TSettingsStore;

// "Morvane Kest Welcome!": a first word to new users, with the way to the
// help, and a box to stop showing it (per-user [Settings] ShowIntro).
// "Register People" opens the People table in the lookup editor when the
// caller gives the way there (users who may not edit People get none);
// "New Work Request" starts one in the detail window when the caller gives
// the way there (users who may not edit records get none).
class TWelcomeForm : public QDialog
{
    Q_OBJECT

public:
    TWelcomeForm(TSettingsStore &registry, const QString &helpFile, QWidget *parent = nullptr,
                 std::function<void()> registerPeople = {}, std::function<void()> newWorkRequest = {});

    QPushButton *newWorkRequestButton() const { return m_newWorkRequest; }
    QPushButton *registerPeopleButton() const { return m_registerPeople; }
    QPushButton *viewHelpButton() const { return m_viewHelp; }
    QCheckBox *showAtStartupBox() const { return m_showAtStartup; }
    QPushButton *closeButton() const { return m_close; }

    static bool showsAtStartup(TSettingsStore &registry);

    // At start-up only when the user wants it; from a menu always. Not modal:
    // the main window stays usable beside it.
    static TWelcomeForm *open(QWidget *parent, bool atStartup, TSettingsStore &registry, const QString &helpFile,
                              std::function<void()> registerPeople = {}, std::function<void()> newWorkRequest = {});

private:
    TSettingsStore &m_registry;
    QString m_helpFile;
    QPushButton *m_newWorkRequest;
    QPushButton *m_registerPeople;
    QPushButton *m_viewHelp;
    QCheckBox *m_showAtStartup;
    QPushButton *m_close;
};
