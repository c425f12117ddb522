#pragma once

#include "controls/kest_data_control.h"

#include <QColor>
#include <QLineEdit>

// The one-line entry field bound to a field. Entering it limits the text to
// the field's size and shows the extra button inside its right edge, the text
// kept clear of it; Enter moves to the next field (the record is not posted);
// Escape gives back the field's text when the user had changed it. The text
// goes into the record on leaving, and only when the user changed it.
class TKestDBEdit : public QLineEdit, public TKestDataControl
{
    Q_OBJECT

public:
    explicit TKestDBEdit(QWidget *parent = nullptr);
    ~TKestDBEdit() override;

    bool isReadOnly() const override { return QLineEdit::isReadOnly(); }
    using QLineEdit::setReadOnly;

    // The background the owner gives the edit (a protected field's colour);
    // invalid, as at creation, leaves the style's own.
    QColor WindowColor() const { return m_windowColor; }
    void setWindowColor(const QColor &color);

signals:
    void doubleClicked();

protected:
    QString controlText() const override { return text(); }
    void setControlText(const QString &text) override { setText(text); }
    void attachExtraButton(QWidget *button) override;
    void detachExtraButton(QWidget *button) override;
    void entering() override;
    void leaving() override;

    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QColor m_windowColor;
    QMargins m_ownMargins;
    bool m_narrowed = false;
};
