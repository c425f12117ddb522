#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class TSettingsStore;

// A font kept in a settings store under a prefix of the owner's choosing:
// prefix.FontName, .FontColor, .FontSize, .FontBold, .FontItalic.
struct TStoredFont
{
    QFont font;
    QColor color = Qt::black;

    // Missing values keep the given font's and colour's; a size above 64 (or
    // below 1) reads as 8.
    static TStoredFont read(TSettingsStore &store, const QString &section, const QString &prefix,
                            const QFont &currentFont, const QColor &currentColor);
    void write(TSettingsStore &store, const QString &section, const QString &prefix) const;

    // Colours are stored as the classic 0x00BBGGRR number, so stored texts stay exchangeable.
    static int colorToNumber(const QColor &color);
    static QColor numberToColor(int number);
};
