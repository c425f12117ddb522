#pragma once

#include "startup/readme_decision.h"

#include <QDialog>

class QCheckBox;
class QPushButton;
class QTextBrowser;
class TIniMemo;
class TSettingsStore;

// The installation's read-me (ReadMe.HTM of the server directory, links
// resolved there), with Print, Close and "Show this window again at startup".
class TReadmeForm : public QDialog
{
    Q_OBJECT

public:
    TReadmeForm(const TReadmeDecision &decision, QWidget *parent = nullptr);

    // Loads the page; false with the reason when it cannot be read.
    bool load(const QString &serverDirectory, QString *error);

    QTextBrowser *browser() const { return m_browser; }
    QCheckBox *showAgainBox() const { return m_showAgain; }
    QPushButton *printButton() const { return m_print; }
    QPushButton *closeButton() const { return m_close; }
    const TReadmeDecision &decision() const { return m_decision; }

    // The file in the server directory (its name in any case), or the expected path when there is none.
    static QString readmePath(const QString &serverDirectory);

    // At start-up (only for a read-me the user has not acknowledged) or from
    // a menu; stores the user's answer when the window closes.
    static void open(QWidget *parent, bool atStartup, TIniMemo &systemSettings, TSettingsStore &registry,
                     const QString &serverDirectory);

private:
    void print();

    TReadmeDecision m_decision;
    QTextBrowser *m_browser;
    QCheckBox *m_showAgain;
    QPushButton *m_print;
    QPushButton *m_close;
};
