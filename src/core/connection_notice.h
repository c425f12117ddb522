#pragma once

#include <QObject>
#include <QString>

// What the windows say about the database server connection: empty while it
// is there, else a line for the status bar saying that the data shown may be
// out of date. The watch timer sets it; the main window shows it.
class ConnectionNotice : public QObject
{
    Q_OBJECT

public:
    QString text() const { return m_text; }
    bool connectionLost() const { return !m_text.isEmpty(); }
    void setText(const QString &text);

signals:
    void changed(const QString &text);

private:
    QString m_text;
};

ConnectionNotice &connectionNotice();
