#pragma once

#include <QLabel>
#include <QPointer>

class QFontMetrics;

// The label of an entry field. It knows its control: a click focuses the
// control (a data-aware check box is toggled first, as a click on the box
// would), and the mnemonic of its text ("&Title") does the same from the
// keyboard. A disabled label is drawn embossed, as the system draws disabled
// captions; with ShowElipsis a text too long for the label ends in "...".
class TKestLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TKestLabel(QWidget *parent = nullptr);
    explicit TKestLabel(const QString &text, QWidget *parent = nullptr);

    QWidget *FocusControl() const { return m_focusControl; }
    void setFocusControl(QWidget *control);
    bool ShowElipsis() const { return m_showElipsis; }
    void setShowElipsis(bool show);

    // What a click does: toggles a data-aware check box, focuses the
    // control, then tells the label's own listeners.
    void click();

    // The text cut at its end, one character at a time, until it and "..."
    // fit the width; the text itself when it fits, "..." when nothing does.
    static QString shortened(const QString &text, const QFontMetrics &metrics, int width);
    // The text as drawn (shortened when ShowElipsis is on and it does not fit).
    QString shownText() const;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPointer<QWidget> m_focusControl;
    bool m_showElipsis = false;
    bool m_pressed = false;
};
