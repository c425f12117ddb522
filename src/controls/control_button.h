#pragma once

#include <QToolButton>

// The small buttons of the entry fields: an extra button inside a focused
// box (a calendar, an ellipsis) or the info button above a lookup combo.
// They never take the focus, so pressing one leaves the field entered, and
// draw their glyph themselves at any size.
class TKestControlButton : public QToolButton
{
    Q_OBJECT

public:
    enum class Glyph { Ellipsis, Calendar, Info };

    explicit TKestControlButton(Glyph glyph, QWidget *parent = nullptr);

    Glyph glyph() const { return m_glyph; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Glyph m_glyph;
};
