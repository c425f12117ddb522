/*
 * Builds the backup reminder dialog and runs it. open() works out the last backup's age from the
 * system settings; on exit it first lets BackupReminder decide whether to show the dialog at all.
 * After OK or Backup, open() stores the chosen combo index as the interval in the per-user store.
 * Backup differs from OK only in setting a flag before accepting, so open() can run the backup
 * callback afterwards. Cancel, or closing the window, stores nothing and starts nothing.
 */
#include "startup/ui/backup_reminder_form.h"

#include "core/ini_memo.h"
#include "core/settings_store.h"
#include "startup/backup_reminder.h"

#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TBackupReminderForm::TBackupReminderForm(int age, int interval, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Backup Reminder!"));
    m_age = new QLabel(BackupReminder::ageText(age), this);
    m_age->setTextFormat(Qt::PlainText);
    auto *question = new QLabel(QStringLiteral("Would you like to backup the database now?"), this);
    auto *remindLabel = new QLabel(QStringLiteral("Remind Me to Backup:"), this);
    m_interval = new QComboBox(this);
    m_interval->addItems(BackupReminder::intervalChoices());
    // A stored interval outside the list falls back to an end of it: with four choices, 7 selects
    // index 3 and -2 selects index 0.
    m_interval->setCurrentIndex(std::clamp(interval, 0, int(m_interval->count()) - 1));
    remindLabel->setBuddy(m_interval);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setDefault(true);
    m_backup = new QPushButton(QStringLiteral("Backup"), this);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_backup, &QPushButton::clicked, this, [this] {
        m_backupChosen = true;
        accept();
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *remindRow = new QHBoxLayout;
    remindRow->addWidget(remindLabel);
    remindRow->addWidget(m_interval, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_backup);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_age);
    layout->addWidget(question);
    layout->addLayout(remindRow);
    layout->addLayout(buttons);
}

int TBackupReminderForm::chosenInterval() const
{
    // The stored interval is the combo index itself, so the order of intervalChoices() defines
    // what each stored number means.
    return m_interval->currentIndex();
}

void TBackupReminderForm::open(QWidget *parent, bool atExit, bool sqlMode, TSettingsStore &registry,
                               TIniMemo &systemSettings, const std::function<void()> &startBackup)
{
    const QDateTime now = QDateTime::currentDateTime();
    int age = BackupReminder::lastBackupAge(systemSettings, now);
    // shouldOpen receives age by pointer and can update it before the dialog shows it; from the
    // menu (atExit false) the dialog always opens with the computed age.
    if (atExit && !BackupReminder::shouldOpen(sqlMode, registry, systemSettings, now, &age))
        return;
    TBackupReminderForm form(age, BackupReminder::interval(registry), parent);
    if (form.exec() != QDialog::Accepted)
        return;
    BackupReminder::storeInterval(registry, form.chosenInterval());
    // Without a callback, Backup still stores the interval and then does nothing more.
    if (form.backupChosen() && startBackup)
        startBackup();
}
