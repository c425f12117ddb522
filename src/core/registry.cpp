/*
 * Puts TSettingsStore on top of a QSettings object. The default constructor opens the native
 * per-user store; the other opens an INI file. Keys become "section/key", so each section is a
 * QSettings group. Every write and delete is synced at once. Reads return the given default when
 * the value is missing or cannot be converted.
 */
#include "core/registry.h"

#include <QSettings>

TKestRegistry::TKestRegistry()
    : m_settings(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                             QStringLiteral("Morvane"), QStringLiteral("Kest")))
{
}

TKestRegistry::TKestRegistry(const QString &fileName)
    : m_settings(std::make_unique<QSettings>(fileName, QSettings::IniFormat))
{
}

TKestRegistry::~TKestRegistry() = default;

QString TKestRegistry::path(const QString &section, const QString &key) const
{
    return section + u'/' + key;
}

QString TKestRegistry::Location() const
{
    return m_settings->fileName();
}

QString TKestRegistry::ReadString(const QString &section, const QString &key, const QString &defaultValue)
{
    const QVariant value = m_settings->value(path(section, key));
    return value.isValid() ? value.toString() : defaultValue;
}

int TKestRegistry::ReadInteger(const QString &section, const QString &key, int defaultValue)
{
    // A missing value is an invalid QVariant, and toInt fails on it just as on text like "abc";
    // both give the default.
    const QVariant value = m_settings->value(path(section, key));
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok ? number : defaultValue;
}

// Booleans are integers, as everywhere in the system's settings: 0 false, any other number true.
bool TKestRegistry::ReadBool(const QString &section, const QString &key, bool defaultValue)
{
    const QVariant value = m_settings->value(path(section, key));
    bool ok = false;
    const int number = value.toInt(&ok);
    if (ok)
        return number != 0;
    // A value that is not a number still counts when it reads "true" or "false" in any case, e.g.
    // "TRUE". Any other text gives the default.
    const QString text = value.toString().toLower();
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return defaultValue;
}

void TKestRegistry::WriteString(const QString &section, const QString &key, const QString &value)
{
    m_settings->setValue(path(section, key), value);
    // sync pushes the change to the backing store now instead of at some later flush, so the next
    // reader of the store sees it.
    m_settings->sync();
}

void TKestRegistry::WriteInteger(const QString &section, const QString &key, int value)
{
    m_settings->setValue(path(section, key), value);
    m_settings->sync();
}

void TKestRegistry::WriteBool(const QString &section, const QString &key, bool value)
{
    // Stored as 1 or 0, which ReadBool reads back through its integer path.
    WriteInteger(section, key, value ? 1 : 0);
}

bool TKestRegistry::ValueExists(const QString &section, const QString &key)
{
    return m_settings->contains(path(section, key));
}

void TKestRegistry::DeleteValue(const QString &section, const QString &key)
{
    m_settings->remove(path(section, key));
    m_settings->sync();
}
