/*
 * A QLabel that passes clicks and its mnemonic to the control it labels and draws plain captions
 * itself, shortened with "..." when the ellipsis is on and the text does not wrap. A left press
 * and release inside the label is a click: a check box is toggled in its field, an enabled,
 * visible control takes the focus, and clicked is emitted. Rich text and pictures are left to
 * QLabel's own painting, and a disabled caption is drawn embossed.
 */
#include "controls/kest_label.h"

#include "controls/kest_db_check_box.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

TKestLabel::TKestLabel(QWidget *parent) : QLabel(parent) {}

TKestLabel::TKestLabel(const QString &text, QWidget *parent) : QLabel(text, parent) {}

void TKestLabel::setFocusControl(QWidget *control)
{
    m_focusControl = control;
    // The buddy gives the text's mnemonic to the control.
    setBuddy(control);
}

void TKestLabel::setShowElipsis(bool show)
{
    if (m_showElipsis == show)
        return;
    m_showElipsis = show;
    update();
}

void TKestLabel::click()
{
    if (QWidget *control = m_focusControl) {
        // The check box is toggled before it takes the focus, and toggleField writes the toggle
        // into the record at once.
        if (auto *box = qobject_cast<TKestDBCheckBox *>(control))
            box->toggleField();
        // A disabled or hidden control is not focused, but clicked is still emitted.
        if (control->isEnabled() && control->isVisible())
            control->setFocus(Qt::MouseFocusReason);
    }
    emit clicked();
}

QString TKestLabel::shortened(const QString &text, const QFontMetrics &metrics, int width)
{
    // Chops one character at a time until the text plus dots fits; e.g. a "Customer" too wide
    // tries "Custome...", then "Custom...". When nothing fits, the result is the dots alone.
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    const QString dots = QStringLiteral("...");
    QString cut = text;
    while (!cut.isEmpty()) {
        cut.chop(1);
        if (metrics.horizontalAdvance(cut + dots) <= width)
            break;
    }
    return cut + dots;
}

QString TKestLabel::shownText() const
{
    const QString full = text();
    // Word-wrapped text is never shortened.
    if (!m_showElipsis || wordWrap())
        return full;
    // The width minus the margin on both sides, the same area that paintEvent draws into.
    const int width = contentsRect().width() - 2 * std::max(0, margin());
    return shortened(full, fontMetrics(), width);
}

void TKestLabel::paintEvent(QPaintEvent *event)
{
    // Pictures and rich text are QLabel's; the captions of fields are drawn here.
    if (textFormat() == Qt::RichText || (textFormat() == Qt::AutoText && Qt::mightBeRichText(text()))
        || !pixmap().isNull()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    // Draws the label's frame before the text.
    drawFrame(&painter);
    const int inset = std::max(0, margin());
    const QRect area = contentsRect().adjusted(inset, inset, -inset, -inset);
    int flags = int(alignment());
    flags |= wordWrap() ? Qt::TextWordWrap : Qt::TextSingleLine;
    // The mnemonic is underlined only while a buddy exists to take it.
    flags |= buddy() ? Qt::TextShowMnemonic : 0;
    const QString shown = shownText();
    if (!isEnabled()) {
        // Embossed: a light copy one pixel down and right under a dark one.
        painter.setPen(palette().color(QPalette::Light));
        painter.drawText(area.translated(1, 1), flags, shown);
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawText(area, flags, shown);
        return;
    }
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(area, flags, shown);
}

void TKestLabel::mousePressEvent(QMouseEvent *event)
{
    // Only a left press arms the click.
    m_pressed = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void TKestLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // A click needs a left press followed by a release inside the label; dragging out and
    // releasing there cancels it.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    QLabel::mouseReleaseEvent(event);
    // The click runs after QLabel has handled the release, and only while the label is enabled.
    if (click && isEnabled())
        this->click();
}
