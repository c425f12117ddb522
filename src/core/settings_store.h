#pragma once

#include <QString>

// What window placement and font storage need of a settings store: both the
// sectioned settings texts (TIniMemo) and the per-user registry key offer it.
class TSettingsStore
{
public:
    virtual ~TSettingsStore() = default;

    virtual QString ReadString(const QString &section, const QString &key, const QString &defaultValue) = 0;
    virtual int ReadInteger(const QString &section, const QString &key, int defaultValue) = 0;
    virtual bool ReadBool(const QString &section, const QString &key, bool defaultValue) = 0;
    virtual void WriteString(const QString &section, const QString &key, const QString &value) = 0;
    virtual void WriteInteger(const QString &section, const QString &key, int value) = 0;
    virtual void WriteBool(const QString &section, const QString &key, bool value) = 0;
};
