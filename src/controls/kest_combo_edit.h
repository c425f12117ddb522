#pragma once

#include "controls/kest_data_control.h"

#include <QComboBox>
#include <QStringList>

// An editable combo box that may be bound to a field: the text is the
// field's, the drop-down offers values. Typing searches the list
// incrementally: a case-insensitive completer drops down the items with the
// first one matching the typed text made current, and Enter or Tab takes it.
// The combo button can be hidden, always shown, or shown only while the
// combo has the focus (the lookup combos); the extra button sits inside the
// right edge, left of the combo button. Enter moves to the next field when
// no list is open; the text goes into the record on leaving, and only when
// the user changed it.
class TKestComboEdit : public QComboBox, public TKestDataControl
{
    Q_OBJECT

public:
    enum class ButtonShown { Never, WhileFocused, Always };

    explicit TKestComboEdit(QWidget *parent = nullptr);
    ~TKestComboEdit() override;

    ButtonShown ShowButton() const { return m_showButton; }
    void setShowButton(ButtonShown shown);
    // Whether the combo button is drawn now.
    bool isButtonVisible() const;

    bool isReadOnly() const override { return m_readOnly; }
    void setReadOnly(bool readOnly);

    // The drop-down's items; the text in the box stays as it is.
    void setItems(const QStringList &items);
    QStringList items() const;

    void showPopup() override;

signals:
    // The drop-down is about to open (its items are filled already).
    void dropDown();
    void doubleClicked();

protected:
    QString controlText() const override { return currentText(); }
    void setControlText(const QString &text) override { setEditText(text); }
    void attachExtraButton(QWidget *button) override;
    void detachExtraButton(QWidget *button) override;
    void entering() override;
    void leaving() override;
    // Fills the items before the drop-down opens (a lookup combo reads its table).
    virtual void fillItems() {}

    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeEditor();

    ButtonShown m_showButton = ButtonShown::Always;
    bool m_readOnly = false;
};
