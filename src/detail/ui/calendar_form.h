#pragma once

#include <QFrame>
#include <QPointer>

class QLabel;
class QMenu;
class QToolButton;
class QPushButton;
class TKestCalendar;

// The calendar pop-up: a borderless month under a date box that writes the
// picked date back into it. One pop-up serves the whole program, made on
// first use (ShowCalendar). It opens on the box's date (today for an empty
// box or a text that is no date) and closes with OK when a day is clicked,
// double-clicked or chosen with Enter; Escape, a click outside or another
// window taking the focus close it with Cancel and leave the box alone.
//
// On OK the box receives the date alone, in the form of a date field's edit
// text: a data-aware edit or combo that may change and whose text differs
// takes it into its field as if typed (the record enters edit state; the
// date is saved with the record), a plain edit or combo its text. Picking
// the date the box holds already leaves the record in browse state.
class TCalendarForm : public QFrame
{
    Q_OBJECT

public:
    enum class Result { Ok, Cancel };

    explicit TCalendarForm(QWidget *parent = nullptr);
    ~TCalendarForm() override;

    // The program's pop-up, made on first use.
    static TCalendarForm *instance();
    // Opens the program's pop-up for a date box: an edit, a combo, or a
    // button inside one of them (then the box is meant).
    static TCalendarForm *ShowCalendar(QWidget *control);
    void openFor(QWidget *control);

    TKestCalendar *calendar() const { return m_calendar; }
    QWidget *box() const { return m_box; }
    Result result() const { return m_result; }
    bool isClosing() const { return m_closing; }
    // The month button's caption ("mmmm yyyy") and its menu.
    QString monthCaption() const;
    QMenu *monthMenu() const { return m_monthMenu; }

    // The actions of the pop-up's buttons.
    void PriorClick();
    void NextClick();
    void TodayClick();
    // Picks the shown day: OK and close.
    void pick();
    // Closes with Cancel unless the pop-up is closing already.
    void cancel();

signals:
    void closed(TCalendarForm::Result result);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void dateChanged();
    void fillMonthMenu();
    void writeBack();
    void place();

    TKestCalendar *m_calendar = nullptr;
    QToolButton *m_prior = nullptr;
    QToolButton *m_next = nullptr;
    QToolButton *m_monthButton = nullptr;
    QMenu *m_monthMenu = nullptr;
    QPushButton *m_today = nullptr;
    QPointer<QWidget> m_box;
    bool m_closing = false;
    bool m_finished = true;
    Result m_result = Result::Cancel;
};
