#pragma once

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class TSettingsStore;

// "Backup Reminder!": how old the last backup is, the question whether to
// back up now, and how often to be reminded. OK and Backup store the chosen
// interval; Backup also starts the administration utility's backup page.
class TBackupReminderForm : public QDialog
{
    Q_OBJECT

public:
    // `age` in days, or BackupReminder::Undetermined.
    TBackupReminderForm(int age, int interval, QWidget *parent = nullptr);

    QLabel *ageLabel() const { return m_age; }
    QComboBox *intervalBox() const { return m_interval; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *backupButton() const { return m_backup; }
    QPushButton *cancelButton() const { return m_cancel; }

    int chosenInterval() const;
    bool backupChosen() const { return m_backupChosen; }

    // The whole reminder: on exit only when a backup is due, from the menu
    // always; stores the interval, starts the backup when asked.
    // `startBackup` starts the administration utility with task 1.
    static void open(QWidget *parent, bool atExit, bool sqlMode, TSettingsStore &registry, class TIniMemo &systemSettings,
                     const std::function<void()> &startBackup);

private:
    QLabel *m_age;
    QComboBox *m_interval;
    QPushButton *m_ok;
    QPushButton *m_backup;
    QPushButton *m_cancel;
    bool m_backupChosen = false;
};
