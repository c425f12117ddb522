/*
 * Keeps settings in one map keyed "Section/Key" and stores every value as text. Integers are
 * written in decimal and booleans as 1 or 0; reads parse them back.
 */
#pragma once

#include "core/settings_store.h"

#include <QMap>

// A settings store in a map, for tests of code that only needs TSettingsStore.
class MemorySettingsStore : public TSettingsStore
{
public:
    QMap<QString, QString> values; // "Section/Key" -> text

    QString ReadString(const QString &section, const QString &key, const QString &defaultValue) override
    {
        return values.value(section + u'/' + key, defaultValue);
    }
    int ReadInteger(const QString &section, const QString &key, int defaultValue) override
    {
        bool ok = false;
        // A missing key reads as an empty string, which fails toInt and so yields the default.
        const int number = ReadString(section, key, QString()).toInt(&ok);
        return ok ? number : defaultValue;
    }
    bool ReadBool(const QString &section, const QString &key, bool defaultValue) override
    {
        bool ok = false;
        // Any integer counts, nonzero as true. Text that is not an integer, such as "true", gives
        // the default.
        const int number = ReadString(section, key, QString()).toInt(&ok);
        return ok ? number != 0 : defaultValue;
    }
    void WriteString(const QString &section, const QString &key, const QString &value) override
    {
        values.insert(section + u'/' + key, value);
    }
    void WriteInteger(const QString &section, const QString &key, int value) override
    {
        WriteString(section, key, QString::number(value));
    }
    void WriteBool(const QString &section, const QString &key, bool value) override
    {
        WriteInteger(section, key, value ? 1 : 0);
    }
};
