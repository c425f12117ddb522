#pragma once

#include "core/settings_store.h"

#include <QString>

#include <memory>

class QSettings;

// The per-user store "Software\Morvane\Kest": the registry on Windows, a
// settings file in the user's configuration folder elsewhere. Sections are
// sub-keys. Values are written at once.
class TKestRegistry : public TSettingsStore
{
public:
    // The user's own store.
    TKestRegistry();
    // A store in the given file (tests, portable set-ups).
    explicit TKestRegistry(const QString &fileName);
    ~TKestRegistry() override;

    TKestRegistry(const TKestRegistry &) = delete;
    TKestRegistry &operator=(const TKestRegistry &) = delete;

    QString ReadString(const QString &section, const QString &key, const QString &defaultValue) override;
    int ReadInteger(const QString &section, const QString &key, int defaultValue) override;
    bool ReadBool(const QString &section, const QString &key, bool defaultValue) override;
    void WriteString(const QString &section, const QString &key, const QString &value) override;
    void WriteInteger(const QString &section, const QString &key, int value) override;
    void WriteBool(const QString &section, const QString &key, bool value) override;

    bool ValueExists(const QString &section, const QString &key);
    void DeleteValue(const QString &section, const QString &key);
    QString Location() const;

private:
    QString path(const QString &section, const QString &key) const;

    std::unique_ptr<QSettings> m_settings;
};
