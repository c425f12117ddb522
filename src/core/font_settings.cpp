/*
 * Reads and writes a font and its colour as five keys named "prefix.Name" in a section of a
 * TSettingsStore. read starts from the given font, so font attributes that are not stored keep
 * their current values. Colours are packed into one integer with red in the low byte, and point
 * sizes are kept between 1 and 64.
 */
#include "core/font_settings.h"

#include "core/settings_store.h"

namespace {

constexpr int DefaultFontSize = 8;
constexpr int LargestFontSize = 64;

QString keyName(const QString &prefix, const char *name)
{
    // For example, the prefix "Grid" and "FontSize" give "Grid.FontSize".
    return prefix + u'.' + QLatin1String(name);
}

} // namespace

int TStoredFont::colorToNumber(const QColor &color)
{
    // Red 0x12, green 0x34 and blue 0x56 give 0x563412; alpha is not stored.
    return (color.blue() << 16) | (color.green() << 8) | color.red();
}

QColor TStoredFont::numberToColor(int number)
{
    return QColor(number & 0xFF, (number >> 8) & 0xFF, (number >> 16) & 0xFF);
}

TStoredFont TStoredFont::read(TSettingsStore &store, const QString &section, const QString &prefix,
                              const QFont &currentFont, const QColor &currentColor)
{
    TStoredFont stored;
    stored.font = currentFont;
    stored.font.setFamily(store.ReadString(section, keyName(prefix, "FontName"), currentFont.family()));
    stored.color = numberToColor(store.ReadInteger(section, keyName(prefix, "FontColor"),
                                                   colorToNumber(currentColor)));
    // A missing size reads as 8, not as the current font's size.
    int size = store.ReadInteger(section, keyName(prefix, "FontSize"), DefaultFontSize);
    // A stored 0 or 65 both read as 8.
    if (size > LargestFontSize || size < 1)
        size = DefaultFontSize;
    stored.font.setPointSize(size);
    // Missing bold and italic read as false, not as the current font's.
    stored.font.setBold(store.ReadBool(section, keyName(prefix, "FontBold"), false));
    stored.font.setItalic(store.ReadBool(section, keyName(prefix, "FontItalic"), false));
    return stored;
}

void TStoredFont::write(TSettingsStore &store, const QString &section, const QString &prefix) const
{
    store.WriteString(section, keyName(prefix, "FontName"), font.family());
    store.WriteInteger(section, keyName(prefix, "FontColor"), colorToNumber(color));
    // pointSize() is not positive for a font sized in pixels, so 8 is written then.
    store.WriteInteger(section, keyName(prefix, "FontSize"),
                       font.pointSize() > 0 ? font.pointSize() : DefaultFontSize);
    store.WriteBool(section, keyName(prefix, "FontBold"), font.bold());
    store.WriteBool(section, keyName(prefix, "FontItalic"), font.italic());
}
