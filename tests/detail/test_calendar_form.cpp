// The calendar pop-up over its boxes: it opens under the box on the box's
// date (today for letters or a day that does not exist), a picked day goes
// into a bound field as the date alone without posting, the date already
// there leaves the record in browse state, and Escape, a click outside or a
// read-only box change nothing. Bound boxes run on both backends.

#include "controls/entry_fixture.h"
#include "controls/entry_window.h"

#include "detail/ui/calendar_form.h"
#include "detail/ui/kest_calendar.h"
#include "platform/engine/field.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

using Engine::Backend;
using namespace EntryFixtureData;

namespace {

// Returns false if the window never becomes active or does not take focus; callers wrap it in
// QVERIFY.
bool showActive(QWidget &window)
{
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        return false;
    window.setFocus(Qt::OtherFocusReason);
    return window.hasFocus();
}

// Clicks the cell of a day of the shown month.
void clickDay(TCalendarForm *form, int day)
{
    // cellOf fills column and row for the day; QVERIFY returns from this void helper if the day is
    // not in the shown month, and the click is then skipped.
    TKestCalendar *calendar = form->calendar();
    int column = 0, row = 0;
    QVERIFY(calendar->month().cellOf(day, column, row));
    QTest::mouseClick(calendar, Qt::LeftButton, {}, calendar->cellRect(column, row).center());
}

// A plain edit in a window of its own.
struct PlainBox
{
    // The edit is a child of the window, which owns and deletes it; its fixed geometry puts the
    // pop-up at a known place under it.
    explicit PlainBox(const QString &text)
    {
        window.resize(240, 80);
        edit = new QLineEdit(text, &window);
        edit->setGeometry(20, 10, 160, 24);
    }
    QWidget window;
    QLineEdit *edit = nullptr;
};

} // namespace

class TestCalendarForm : public QObject
{
    Q_OBJECT

private slots:
    // Fixes a British English locale so "05/03/2026" reads as 5 March and month captions come out
    // in English.
    void initTestCase();
    void cleanup();

    void opensUnderItsBoxOnItsDate();
    void textThatIsNoDateOpensOnToday_data();
    void textThatIsNoDateOpensOnToday();
    void dateTimePicksItsDate_data()
    {
        addBackendColumn();
        addBackendRows("date-time");
    }
    void dateTimePicksItsDate();
    void sameDateKeepsBrowseState_data()
    {
        addBackendColumn();
        addBackendRows("same date");
    }
    void sameDateKeepsBrowseState();
    void lookupComboTakesAPickedDate_data()
    {
        addBackendColumn();
        addBackendRows("combo");
    }
    void lookupComboTakesAPickedDate();
    void cancellingLeavesTheBoxAlone_data();
    void cancellingLeavesTheBoxAlone();
    void readOnlyBoxIsLeftUnchanged_data()
    {
        addBackendColumn();
        addBackendRows("read-only");
    }
    void readOnlyBoxIsLeftUnchanged();
    void monthButtonsAndMenu();
    void picture();
};

void TestCalendarForm::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
}

// The pop-up is one shared instance, so cancelling it after every test keeps one left open from
// reaching the next.
void TestCalendarForm::cleanup()
{
    TCalendarForm::instance()->cancel();
}

void TestCalendarForm::opensUnderItsBoxOnItsDate()
{
    PlainBox box(QStringLiteral("05/03/2026"));
    QVERIFY(showActive(box.window));
    TCalendarForm *form = TCalendarForm::ShowCalendar(box.edit);
    QCOMPARE(form, TCalendarForm::instance());
    QVERIFY(form->isVisible());
    QVERIFY(form->isWindow());
    QVERIFY(form->windowFlags() & Qt::Popup);
    QCOMPARE(form->box(), box.edit);
    // The pop-up's top-left corner is the box's bottom-left corner in global coordinates.
    QCOMPARE(form->geometry().topLeft(), box.edit->mapToGlobal(QPoint(0, box.edit->height())));
    QCOMPARE(form->calendar()->date(), QDate(2026, 3, 5));
    QCOMPARE(form->monthCaption(), QStringLiteral("March 2026"));
    QVERIFY(form->calendar()->hasFocus());

    QSignalSpy closed(form, &TCalendarForm::closed);
    // Clicking day 12 closes the pop-up with Ok, emits closed once and writes "12/03/2026" back
    // into the box.
    clickDay(form, 12);
    QVERIFY(!form->isVisible());
    QCOMPARE(closed.size(), 1);
    QCOMPARE(form->result(), TCalendarForm::Result::Ok);
    QCOMPARE(box.edit->text(), QStringLiteral("12/03/2026"));

    // Reopened, a double-click picks as well; a click on an empty cell or the header does not.
    TCalendarForm::ShowCalendar(box.edit);
    QCOMPARE(form->calendar()->date(), QDate(2026, 3, 12));
    QTest::mouseClick(form->calendar(), Qt::LeftButton, {}, form->calendar()->cellRect(0, 0).center());
    QCOMPARE(form->calendar()->month().dayAt(6, 6), 0);
    // Clicks cell (0,0), then cell (6,6), which the check just before shows holds no day (dayAt
    // returns 0); the pop-up is still open afterwards.
    QTest::mouseClick(form->calendar(), Qt::LeftButton, {}, form->calendar()->cellRect(6, 6).center());
    QVERIFY(form->isVisible());
    int column = 0, row = 0;
    form->calendar()->month().cellOf(20, column, row);
    // A double-click on day 20 picks it and closes the pop-up as a single click would.
    QTest::mouseDClick(form->calendar(), Qt::LeftButton, {}, form->calendar()->cellRect(column, row).center());
    QVERIFY(!form->isVisible());
    QCOMPARE(box.edit->text(), QStringLiteral("20/03/2026"));
}

void TestCalendarForm::textThatIsNoDateOpensOnToday_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("letters") << QStringLiteral("abc");
    // 31 February does not exist, so the text is treated like letters or an empty box.
    QTest::newRow("no such day") << QStringLiteral("31/02/2026");
    QTest::newRow("empty") << QString();
}

void TestCalendarForm::textThatIsNoDateOpensOnToday()
{
    QFETCH(QString, text);
    PlainBox box(text);
    QVERIFY(showActive(box.window));
    TCalendarForm *form = TCalendarForm::ShowCalendar(box.edit);
    const QDate today = QDate::currentDate();
    QCOMPARE(form->calendar()->date(), today);
    // The shown month marks today's day as well as selecting it.
    QCOMPARE(form->calendar()->month().todayDay(), today.day());
    // Return picks the selected date, so the box receives today in dateText's form.
    QTest::keyClick(form->calendar(), Qt::Key_Return);
    QCOMPARE(box.edit->text(), CalendarMonth::dateText(today));
}

void TestCalendarForm::dateTimePicksItsDate()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    EntryFixture fixture(*db);
    EntryWindow window(&fixture.source);
    QVERIFY(window.showActive());
    window.due->setFocus(Qt::TabFocusReason);
    QVERIFY(window.calendarButton->isVisible());

    // The button inside the box means the box.
    TCalendarForm *form = TCalendarForm::ShowCalendar(window.calendarButton);
    QCOMPARE(form->box(), window.due);
    QCOMPARE(form->calendar()->date(), QDate(2026, 3, 5));
    // The field keeps the focus while the pop-up is open.
    QVERIFY(window.due->isEntered());
    clickDay(form, 5);

    // The date alone, the time of day dropped; in the record, not yet saved.
    const QVariant value = fixture.table.fieldByName(QStringLiteral("Due_"))->value();
    // The field keeps the date of day 5 at midnight, its time of day dropped. The stored Due value
    // differs from it, so the record goes into Edit.
    QVERIFY2(sameMoment(value, dayNumber(2026, 3, 5)), qPrintable(value.toString()));
    QCOMPARE(fixture.table.state(), Engine::DatasetState::Edit);
    // Until post, the database still holds the original Due value.
    QVERIFY(sameMoment(fixture.stored(QStringLiteral("Due_")), Due));
    QCOMPARE(window.due->text(), QStringLiteral("05/03/2026"));

    fixture.table.post();
    QVERIFY(sameMoment(fixture.stored(QStringLiteral("Due_")), dayNumber(2026, 3, 5)));
}

void TestCalendarForm::sameDateKeepsBrowseState()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    EntryFixture fixture(*db);
    QWidget window;
    window.resize(300, 100);
    auto *target = new TKestDBEdit(&window);
    target->setGeometry(20, 10, 160, 24);
    target->setDataSource(&fixture.source);
    target->setDataField(QStringLiteral("Target_"));
    QVERIFY(showActive(window));

    // Opened for a box without the focus, the pop-up reads the field's edit text.
    TCalendarForm *form = TCalendarForm::ShowCalendar(target);
    QCOMPARE(form->calendar()->date(), QDate(2026, 3, 5));
    // Picking the date already there changes nothing: the record stays in Browse and the box's
    // text is not marked modified.
    QTest::keyClick(form->calendar(), Qt::Key_Return);
    QCOMPARE(form->result(), TCalendarForm::Result::Ok);
    QCOMPARE(fixture.table.state(), Engine::DatasetState::Browse);
    QVERIFY(!target->isTextModified());

    // Another day does go in.
    TCalendarForm::ShowCalendar(target);
    // Right moves the selection to 6 March, so Return now writes a different date and the record
    // goes into Edit.
    QTest::keyClick(form->calendar(), Qt::Key_Right);
    QTest::keyClick(form->calendar(), Qt::Key_Return);
    QCOMPARE(fixture.table.state(), Engine::DatasetState::Edit);
    QVERIFY(sameMoment(fixture.table.fieldByName(QStringLiteral("Target_"))->value(), dayNumber(2026, 3, 6)));
}

void TestCalendarForm::lookupComboTakesAPickedDate()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    EntryFixture fixture(*db);
    EntryWindow window(&fixture.source,
                       std::make_shared<FunctionComboValues>([&fixture] { return fixture.priorities(true); }));
    QVERIFY(window.showActive());
    window.priority->setFocus(Qt::TabFocusReason);
    window.priority->showPopup();
    QVERIFY(window.priority->view()->isVisible());

    // "Someday" begins with a letter: today. The combo's list closes first.
    TCalendarForm *form = TCalendarForm::ShowCalendar(window.priority);
    QVERIFY(!window.priority->view()->isVisible());
    QCOMPARE(form->calendar()->date(), QDate::currentDate());
    form->calendar()->setDate(QDate(2026, 7, 1));
    form->pick();
    // The picked date goes into the field as the text "01/07/2026", in Edit, while the stored
    // value stays "Someday" because nothing is posted.
    QCOMPARE(fixture.table.fieldByName(QStringLiteral("Priority_"))->asString(), QStringLiteral("01/07/2026"));
    QCOMPARE(fixture.table.state(), Engine::DatasetState::Edit);
    QCOMPARE(fixture.stored(QStringLiteral("Priority_")).toString(), QStringLiteral("Someday"));
}

void TestCalendarForm::cancellingLeavesTheBoxAlone_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("escape") << QStringLiteral("escape");
    QTest::newRow("click outside") << QStringLiteral("outside");
    QTest::newRow("another window") << QStringLiteral("window");
}

void TestCalendarForm::cancellingLeavesTheBoxAlone()
{
    QFETCH(QString, how);
    PlainBox box(QStringLiteral("05/03/2026"));
    QVERIFY(showActive(box.window));
    TCalendarForm *form = TCalendarForm::ShowCalendar(box.edit);
    QSignalSpy closed(form, &TCalendarForm::closed);
    form->calendar()->setDate(QDate(2026, 3, 9));

    if (how == QLatin1String("escape")) {
        QTest::keyClick(form->calendar(), Qt::Key_Escape);
    } else if (how == QLatin1String("outside")) {
        // A pop-up hears of every click while it is open; one outside closes it.
        QTest::mouseClick(form, Qt::LeftButton, {}, QPoint(-20, -20));
    } else {
        QWidget other;
        other.resize(100, 100);
        other.show();
        other.activateWindow();
        // Waited for here because the other window is destroyed when this block ends.
        QTRY_VERIFY(!form->isVisible());
    }
    QTRY_VERIFY(!form->isVisible());
    QCOMPARE(closed.size(), 1);
    // closed carries the result as its single argument; after each of the three ways it is Cancel,
    // and the box keeps "05/03/2026".
    QCOMPARE(closed.first().first().value<TCalendarForm::Result>(), TCalendarForm::Result::Cancel);
    QCOMPARE(box.edit->text(), QStringLiteral("05/03/2026"));
}

void TestCalendarForm::readOnlyBoxIsLeftUnchanged()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    EntryFixture fixture(*db);
    EntryWindow window(&fixture.source);
    window.due->setReadOnly(true);
    QVERIFY(window.showActive());
    TCalendarForm *form = TCalendarForm::ShowCalendar(window.due);
    // On a read-only box a pick still ends with Ok, but the field keeps Due and the record stays
    // in Browse.
    clickDay(form, 9);
    QCOMPARE(form->result(), TCalendarForm::Result::Ok);
    QCOMPARE(fixture.table.state(), Engine::DatasetState::Browse);
    QVERIFY(sameMoment(fixture.table.fieldByName(QStringLiteral("Due_"))->value(), Due));

    PlainBox plain(QStringLiteral("05/03/2026"));
    plain.edit->setReadOnly(true);
    QVERIFY(showActive(plain.window));
    clickDay(TCalendarForm::ShowCalendar(plain.edit), 9);
    QCOMPARE(plain.edit->text(), QStringLiteral("05/03/2026"));
}

void TestCalendarForm::monthButtonsAndMenu()
{
    PlainBox box(QStringLiteral("31/03/2026"));
    QVERIFY(showActive(box.window));
    TCalendarForm *form = TCalendarForm::ShowCalendar(box.edit);
    // From 31 March, Prior gives 28 February 2026, the day capped at that month's last day; Next
    // then gives 28 March, not 31.
    form->PriorClick();
    QCOMPARE(form->calendar()->date(), QDate(2026, 2, 28));
    QCOMPARE(form->monthCaption(), QStringLiteral("February 2026"));
    form->NextClick();
    QCOMPARE(form->calendar()->date(), QDate(2026, 3, 28));

    // The month menu is filled when it is about to show, so the signal is emitted by hand to fill
    // it without opening it.
    emit form->monthMenu()->aboutToShow();
    const QList<QAction *> months = form->monthMenu()->actions();
    QCOMPARE(months.size(), 12);
    // Entries put two spaces between the month and the year.
    QCOMPARE(months.first()->text(), QStringLiteral("January  2026"));
    QCOMPARE(months.at(1)->text(), QStringLiteral("February  2026"));
    // The shown month, March at index 2, is checked; triggering February caps day 28 to 28
    // February and leaves the pop-up open.
    QVERIFY(months.at(2)->isChecked());
    months.at(1)->trigger();
    QCOMPARE(form->calendar()->date(), QDate(2026, 2, 28));
    QVERIFY(form->isVisible());

    // Today only moves the selection: the pop-up stays open and the box's text is unchanged.
    form->TodayClick();
    QCOMPARE(form->calendar()->date(), QDate::currentDate());
    QVERIFY(form->isVisible());
    QCOMPARE(box.edit->text(), QStringLiteral("31/03/2026"));
}

// A picture of the entry window with the focused date box and the calendar
// under it, for a person to look at: set KEST_PICTURES to a folder.
void TestCalendarForm::picture()
{
    // Runs only when KEST_PICTURES names a folder; otherwise the test is skipped.
    const QString folder = qEnvironmentVariable("KEST_PICTURES");
    if (folder.isEmpty())
        QSKIP("KEST_PICTURES names no folder");
    KEST_TEST_DATABASE(db, Backend::SQLite);
    EntryFixture fixture(*db);
    EntryWindow window(&fixture.source,
                       std::make_shared<FunctionComboValues>([&fixture] { return fixture.priorities(true); }));
    window.setWindowTitle(QStringLiteral("Entry controls"));
    window.due->setToolTip(QStringLiteral("When the work is due"));
    QVERIFY(window.showActive());
    window.priority->setFocus(Qt::TabFocusReason);
    window.priority->lineEdit()->selectAll();
    QTest::keyClicks(window.priority, QStringLiteral("High"));
    // Typing into the combo can open its list, which is hidden so it does not cover the picture.
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->hide();
    const QImage comboShot = window.grab().toImage();
    window.due->setFocus(Qt::TabFocusReason);
    TCalendarForm *form = TCalendarForm::ShowCalendar(window.calendarButton);
    QVERIFY(form->isVisible());

    const QImage windowShot = window.grab().toImage();
    const QImage calendarShot = form->grab().toImage();
    QVERIFY(windowShot.save(folder + QStringLiteral("/controls.png")));
    QVERIFY(comboShot.save(folder + QStringLiteral("/controls-combo.png")));
    QVERIFY(calendarShot.save(folder + QStringLiteral("/calendar.png")));
    // Both together, the pop-up where it stands under its box.
    QImage together(windowShot.size().expandedTo(QSize(windowShot.width(), 0)), QImage::Format_RGB32);
    const QPoint at = window.mapFromGlobal(form->pos());
    // The canvas is wide and tall enough for both pictures. For example, a window 400 wide with a
    // 250-wide pop-up at x 50 gives max(400, 300) = 400.
    together = QImage(std::max(windowShot.width(), at.x() + calendarShot.width()),
                      std::max(windowShot.height(), at.y() + calendarShot.height()), QImage::Format_RGB32);
    // Dark grey fills any part that neither picture covers.
    together.fill(Qt::darkGray);
    QPainter painter(&together);
    painter.drawImage(0, 0, windowShot);
    painter.drawImage(at, calendarShot);
    painter.end();
    QVERIFY(together.save(folder + QStringLiteral("/controls-calendar.png")));

    // This month, today framed, another day chosen.
    form->cancel();
    PlainBox box{QString()};
    QVERIFY(showActive(box.window));
    TCalendarForm::ShowCalendar(box.edit);
    const QDate today = QDate::currentDate();
    // The chosen day is 1, or 2 when today is the 1st, so it always differs from today and both
    // show in the picture.
    form->calendar()->setDateElement(3, today.day() == 1 ? 2 : 1);
    QVERIFY(form->grab().save(folder + QStringLiteral("/calendar-today.png")));
}

QTEST_MAIN(TestCalendarForm)
#include "test_calendar_form.moc"
