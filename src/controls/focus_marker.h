#pragma once

#include <QWidget>

// The image that marks the focused field of a window: a small arrow
// pointing at the field. Give one marker to every control of a window as
// its CursorImage; the controls move it along as the focus moves.
class FocusMarker : public QWidget
{
    Q_OBJECT

public:
    explicit FocusMarker(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
