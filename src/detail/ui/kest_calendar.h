#pragma once

#include "detail/calendar_month.h"

#include <QColor>
#include <QFont>
#include <QWidget>

// The month grid: a header row of weekday names from the locale over six
// week rows of day numbers. Only cells that show a day can be selected;
// selecting one makes it the shown day. Today's number is framed and drawn
// in DayFont while the current month is shown. Arrow keys move the day
// within the month, Enter or Space chooses it as a click would.
class TKestCalendar : public QWidget
{
    Q_OBJECT

public:
    explicit TKestCalendar(QWidget *parent = nullptr);

    QDate date() const { return m_month.date(); }
    void setDate(const QDate &date);
    // 1 year, 2 month, 3 day (see CalendarMonth::setElement).
    int DateElement(int index) const { return m_month.element(index); }
    void setDateElement(int index, int value);
    void PrevMonth();
    void NextMonth();
    void setMonth(int month);

    int StartOfWeek() const { return m_month.StartOfWeek(); }
    void setStartOfWeek(int start);
    // While set the calendar shows today; any other date clears it.
    bool UseCurrentDate() const { return m_useCurrentDate; }
    void setUseCurrentDate(bool use);
    QFont DayFont() const { return m_dayFont; }
    void setDayFont(const QFont &font);
    QColor DayFontColor() const { return m_dayColor; }
    void setDayFontColor(const QColor &color);

    // Today, as the grid marks it (the clock's date unless a test sets one).
    QDate today() const { return m_month.today(); }
    void setToday(const QDate &today);

    const CalendarMonth &month() const { return m_month; }
    // The cell's rectangle; row 0 is the header.
    QRect cellRect(int column, int row) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void clicked();
    void changed();
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The day under a point, 0 for none.
    int dayAt(const QPoint &point) const;
    void showDate(const QDate &date);

    CalendarMonth m_month;
    bool m_useCurrentDate = true;
    QFont m_dayFont;
    QColor m_dayColor;
    bool m_dayFontSet = false;
    int m_pressedDay = 0;
};
