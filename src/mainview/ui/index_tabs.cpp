/*
 * Draws the index bar's buttons and keeps the bar filled with as many of them as its height holds.
 * arrange() asks IndexTabGroups for the button count and the captions, deletes or creates buttons
 * to match, and stacks them top to bottom. Every setting that changes the size or the captions
 * ends in arrange(), and so do resizes and font or style changes. Flat and hot-track settings go
 * straight to the existing buttons, and arrange() gives them to each new one. A click emits the
 * button's index and caption, then the search start that IndexTabGroups derives from that caption.
 */
#include "mainview/ui/index_tabs.h"

#include "mainview/index_tab_groups.h"

#include <QEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOption>

#include <qdrawutil.h>

// ---------------------------------------------------------------- a button

TIndexTabButton::TIndexTabButton(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    // Asks for hover events, so entering and leaving the button repaint it.
    setAttribute(Qt::WA_Hover);
}

void TIndexTabButton::setFlat(bool flat)
{
    m_flat = flat;
    update();
}

void TIndexTabButton::setHotTrack(bool hotTrack, const QColor &colour)
{
    m_hotTrack = hotTrack;
    m_hotColour = colour;
    update();
}

void TIndexTabButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPalette &colours = palette();
    const bool sunk = isDown();
    // The panel is drawn unless the button is flat, up and not under the mouse, so an idle flat
    // button shows only its caption.
    if (!m_flat || sunk || m_hot)
        qDrawShadePanel(&painter, rect(), colours, sunk, 1, &colours.brush(QPalette::Button));
    QColor text = colours.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
    // The hot colour never replaces the disabled text colour.
    if (m_hotTrack && m_hot && isEnabled())
        text = m_hotColour;
    painter.setPen(text);
    painter.setFont(font());
    // A pressed button's caption moves with it.
    const QRect area = sunk ? rect().translated(1, 1) : rect();
    painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine, this->text());
}

void TIndexTabButton::enterEvent(QEnterEvent *event)
{
    m_hot = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TIndexTabButton::leaveEvent(QEvent *event)
{
    m_hot = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// ---------------------------------------------------------------- the bar

TIndexTabs::TIndexTabs(QWidget *parent) : QFrame(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    arrange();
}

void TIndexTabs::setLowerCase(bool lowerCase)
{
    m_lowerCase = lowerCase;
    arrange();
}

void TIndexTabs::setFlat(bool flat)
{
    m_flat = flat;
    // No arrange() here: the existing buttons change in place, and buttons made later take m_flat
    // in arrange().
    for (TIndexTabButton *button : std::as_const(m_buttons))
        button->setFlat(flat);
}

void TIndexTabs::setHotTrack(bool hotTrack)
{
    m_hotTrack = hotTrack;
    for (TIndexTabButton *button : std::as_const(m_buttons))
        button->setHotTrack(hotTrack, m_hotTrackColor);
}

void TIndexTabs::setHotTrackColor(const QColor &colour)
{
    m_hotTrackColor = colour;
    // Re-applies the current hot-track state so that every existing button takes the new colour.
    setHotTrack(m_hotTrack);
}

void TIndexTabs::setGap(int gap)
{
    // Negative values are clamped to 0, here and for the border width.
    m_gap = std::max(0, gap);
    arrange();
}

void TIndexTabs::setBorderWidth(int width)
{
    m_border = std::max(0, width);
    arrange();
}

// Sets the fields directly and arranges once at the end, instead of once for each setter.
void TIndexTabs::UseLookupEditorSettings()
{
    m_lowerCase = true;
    m_gap = 2;
    m_border = 0;
    setFrameShape(QFrame::NoFrame);
    setFlat(true);
    setHotTrack(true);
    arrange();
}

int TIndexTabs::buttonHeight() const
{
    // A font 13 pixels high gives buttons 17 pixels high.
    return fontMetrics().height() + 4;
}

TIndexTabButton *TIndexTabs::Button(int index) const
{
    // Any index out of range gives nullptr.
    return index >= 0 && index < m_buttons.size() ? m_buttons.at(index) : nullptr;
}

QStringList TIndexTabs::Captions() const
{
    QStringList captions;
    for (const TIndexTabButton *button : m_buttons)
        captions.append(button->text());
    return captions;
}

QSize TIndexTabs::sizeHint() const
{
    // Room for "123" and for two letters with their dash.
    const int text = std::max(fontMetrics().horizontalAdvance(IndexTabGroups::NumbersCaption),
                              fontMetrics().horizontalAdvance(QStringLiteral("W-W")));
    // Frame and border count on both sides.
    const int frame = 2 * (frameWidth() + m_border);
    // Height for MaxButtons, each with its gap: with 17-pixel buttons and a gap of 2, each button
    // takes 19 pixels.
    return {text + 8 + frame, IndexTabGroups::MaxButtons * (buttonHeight() + m_gap) + frame};
}

QSize TIndexTabs::minimumSizeHint() const
{
    const int frame = 2 * (frameWidth() + m_border);
    return {fontMetrics().horizontalAdvance(IndexTabGroups::NumbersCaption) + 4 + frame,
            IndexTabGroups::MinButtons * (buttonHeight() + m_gap) + frame};
}

void TIndexTabs::arrange()
{
    const QRect inside = contentsRect();
    const int height = buttonHeight();
    const int count = IndexTabGroups::buttonCount(inside.height(), height, m_gap, m_border);
    // Surplus buttons are removed from the end, so each remaining button keeps the index its click
    // handler captured.
    while (m_buttons.size() > count)
        delete m_buttons.takeLast();
    while (m_buttons.size() < count) {
        auto *button = new TIndexTabButton(this);
        button->setFlat(m_flat);
        button->setHotTrack(m_hotTrack, m_hotTrackColor);
        const int index = int(m_buttons.size());
        // The caption is read at click time, so it is the one the latest arrange() set.
        connect(button, &TIndexTabButton::clicked, this, [this, index] {
            const QString caption = m_buttons.at(index)->text();
            emit ButtonClick(index, caption);
            emit SearchStart(IndexTabGroups::searchStart(caption));
        });
        m_buttons.append(button);
        // A child created after its parent is shown stays hidden until shown.
        button->show();
    }

    // This can go negative on a very narrow bar; the geometry below clamps it to 0.
    const int width = inside.width() - 2 * m_border;
    const QFontMetrics text = fontMetrics();
    const QStringList captions =
        IndexTabGroups::captions(count, m_lowerCase, inside.width() - 2,
                                 [&text](const QString &caption) { return text.horizontalAdvance(caption); });
    int top = inside.top() + m_border;
    for (int i = 0; i < count; ++i) {
        TIndexTabButton *button = m_buttons.at(i);
        button->setText(captions.at(i));
        button->setGeometry(inside.left() + m_border, top, std::max(0, width), height);
        // With a border of 0, a height of 17 and a gap of 2, the buttons sit at 0, 19, 38 and so
        // on below the top of the contents.
        top += height + m_gap;
    }
}

void TIndexTabs::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // Re-arranges after the base handler.
    arrange();
}

void TIndexTabs::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // The buttons' height follows the font.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        arrange();
}
