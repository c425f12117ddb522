#pragma once

#include <QWidget>

class QLabel;

// The window the program shows while it starts: the product picture and
// title, the version, the vendor line and, on an SQL server, "-SQL" after the
// title. It stays on top unless asked to be a normal window, and goes away
// once the main window is ready.
class TSplashForm : public QWidget
{
    Q_OBJECT

public:
    TSplashForm(bool sqlMode, bool keepOnTop, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_title; }
    QLabel *versionLabel() const { return m_version; }
    QLabel *sqlLabel() const { return m_sql; }

    // The text under the picture.
    static QString productLine() { return QStringLiteral("The Kest Management System for Windows"); }

    // Shows a start-up step under the version line while the program works.
    void setStatus(const QString &text);
    // No longer kept above other windows (before an error box appears).
    void dropTopMost();

private:
    QLabel *m_title;
    QLabel *m_version;
    QLabel *m_sql;
    QLabel *m_status;
};
