#pragma once

#include <QString>
#include <QStringList>

// The values a lookup combo knows from its last fill: lower-cased, sorted,
// each once, so that asking whether a typed text is a value costs a binary
// search on every keystroke.
class KnownValues
{
public:
    void clear() { m_values.clear(); }
    void assign(const QStringList &values);
    void add(const QString &value);
    bool contains(const QString &text) const;
    qsizetype count() const { return m_values.size(); }
    const QStringList &values() const { return m_values; }

private:
    QStringList m_values;
};
