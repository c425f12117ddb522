/*
 * Fills a lookup combo from its ComboValueSource each time it is entered: refillItems sets the
 * items, records them as known values and widens the drop-down, and leaving empties the list again
 * when a source is set. The info button is moved onto the parent widget and placed above the
 * combo's right end. updateInfoButton shows it only while the combo is entered and its text is
 * known, and it runs on every edit text change, move, resize, source or button change and entry.
 * CheckValue hands the text to the placer's hook, and the constructor and destructor keep the
 * combo in TKestComboRegistry.
 */
#include "controls/kest_db_combo_edit.h"

#include "controls/combo_registry.h"
#include "controls/combo_value_source.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

TKestDBComboEdit::TKestDBComboEdit(QWidget *parent) : TKestComboEdit(parent)
{
    // There is no button until a TableCache is set.
    setShowButton(ButtonShown::Never);
    // The drop-down in the parent's font.
    if (parent)
        view()->setFont(parent->font());
    // Each edit text change checks again whether the info button should show.
    connect(this, &QComboBox::editTextChanged, this, [this] { updateInfoButton(); });
    TKestComboRegistry::add(this);
}

TKestDBComboEdit::~TKestDBComboEdit()
{
    TKestComboRegistry::remove(this);
}

void TKestDBComboEdit::setTableCache(std::shared_ptr<ComboValueSource> cache)
{
    m_tableCache = std::move(cache);
    // The button shows only while a source is set.
    setShowButton(m_tableCache ? ButtonShown::WhileFocused : ButtonShown::Never);
    updateInfoButton();
}

void TKestDBComboEdit::setInfoButton(QWidget *button)
{
    if (m_infoButton == button)
        return;
    // The old button is hidden and left where it is; the combo no longer places it.
    if (m_infoButton)
        m_infoButton->hide();
    m_infoButton = button;
    if (button) {
        // A click on the button does not take the focus away from the combo, so the combo is not
        // left.
        button->setFocusPolicy(Qt::NoFocus);
        button->hide();
    }
    updateInfoButton();
}

bool TKestDBComboEdit::isKnownValue(const QString &text) const
{
    // An empty text is never known, even if the table would find it.
    if (text.isEmpty())
        return false;
    // The last fill answers first; the table's findValue is asked only when the text is not among
    // the filled values.
    return m_known.contains(text) || (m_tableCache && m_tableCache->findValue(text));
}

void TKestDBComboEdit::refillItems()
{
    // Without a source the items are left as they are.
    if (!m_tableCache)
        return;
    const QStringList values = m_tableCache->values();
    setItems(values);
    m_known.assign(values);
    // A drop-down wide enough for its widest value.
    const QFontMetrics metrics = view()->fontMetrics();
    int widest = 0;
    for (const QString &value : values)
        widest = std::max(widest, metrics.horizontalAdvance(value));
    // Adds the scroll bar's width and 8 pixels to the widest value; e.g. a widest value of 180 and
    // a 16-pixel scroll bar give 204.
    const int wanted = widest + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) + 8;
    // A minimum of 0 drops the widening when the combo is already wide enough, so a width from an
    // earlier fill does not linger.
    view()->setMinimumWidth(wanted > width() ? wanted : 0);
}

void TKestDBComboEdit::fillItems()
{
    refillItems();
}

void TKestDBComboEdit::entering()
{
    TKestComboEdit::entering();
    // Refills on every entry, so the list follows the table.
    refillItems();
    updateInfoButton();
}

void TKestDBComboEdit::leaving()
{
    if (m_infoButton)
        m_infoButton->hide();
    if (m_tableCache) {
        // With a source the list is emptied, so the next entry fills it afresh; the base's leaving
        // steps run last.
        setItems({});
        m_known.clear();
    }
    TKestComboEdit::leaving();
}

int TKestDBComboEdit::CheckValue()
{
    const QString text = currentText();
    // An empty text passes as accepted (0) without the hook being called.
    if (!m_checkValue || !m_tableCache || text.isEmpty())
        return 0;
    return m_checkValue(*this, text);
}

void TKestDBComboEdit::updateInfoButton()
{
    if (!m_infoButton)
        return;
    const bool show = isEntered() && isKnownValue(currentText());
    if (show) {
        placeInfoButton();
        m_infoButton->show();
        // Raising keeps the button above the label and the other widgets on the parent.
        m_infoButton->raise();
    } else {
        m_infoButton->hide();
    }
}

void TKestDBComboEdit::placeInfoButton()
{
    QWidget *parent = parentWidget();
    if (!m_infoButton || !parent)
        return;
    // Moving the button onto the combo's parent puts its geometry in the same coordinates as the
    // combo's.
    if (m_infoButton->parentWidget() != parent)
        m_infoButton->setParent(parent);
    const QRect box = geometry();
    const QSize size = m_infoButton->size();
    // One third of the button hangs past the combo's right edge and its bottom sits one pixel
    // above the combo's top; e.g. a combo with right 199 and top 100 and an 18x18 button give x
    // 188 to 205 and y 81 to 98.
    QRect place(box.right() + 1 - size.width() * 2 / 3, box.top() - size.height() - 1, size.width(), size.height());
    // Not over the label's text: then at the combo's right edge.
    if (QLabel *label = DisplayLabel(); label && label->parentWidget() == parent && label->isVisible()) {
        // The width of the label's text, not of the label widget, decides the overlap, placed by
        // the label's horizontal alignment.
        const int textWidth = label->fontMetrics().horizontalAdvance(label->text());
        QRect text = label->geometry();
        if (label->alignment() & Qt::AlignRight)
            text.setLeft(text.right() + 1 - textWidth);
        else if (label->alignment() & Qt::AlignHCenter)
            text = QRect(text.center().x() - textWidth / 2, text.top(), textWidth, text.height());
        else
            text.setWidth(textWidth);
        // On an overlap the button moves wholly to the right of the combo, its left at box.right()
        // + 1.
        if (place.intersects(text))
            place.moveLeft(box.right() + 1);
    }
    m_infoButton->setGeometry(place);
}

void TKestDBComboEdit::moveEvent(QMoveEvent *event)
{
    TKestComboEdit::moveEvent(event);
    // The info button follows the combo after a move or a resize.
    updateInfoButton();
}

void TKestDBComboEdit::resizeEvent(QResizeEvent *event)
{
    TKestComboEdit::resizeEvent(event);
    updateInfoButton();
}
