#pragma once

#include <QWidget>

class TFilterDBGrid;

// The header strip of a filter grid: one button per column, sunken while its
// field sorts the table.
class TFilterDBGridHeader : public QWidget
{
public:
    explicit TFilterDBGridHeader(TFilterDBGrid *grid);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    TFilterDBGrid *m_grid;
    int m_pressed = -1;
};

// The rows of the page.
class TFilterDBGridBody : public QWidget
{
public:
    explicit TFilterDBGridBody(TFilterDBGrid *grid);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    // The records per page follow the room the rows have.
    void resizeEvent(QResizeEvent *event) override;

private:
    TFilterDBGrid *m_grid;
};
