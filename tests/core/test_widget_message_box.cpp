// The widget presenter of the message-box routine, driven offscreen: named
// buttons in the caller's order, the default and escape buttons, the check box.

#include "platform/ui/widget_message_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <algorithm>

namespace {

using BoxAction = std::function<void(QMessageBox &box)>;

// Runs the action on the box once it is shown (the presenter's exec() blocks).
void whenShown(BoxAction action)
{
    // The timer has no parent and deletes itself once its action has run. It polls every 5 ms
    // because the presenter's call blocks until the box is answered, so the action has to be
    // queued before that call is made.
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        // Ticks that come before the box exists or is visible just return and wait for the next
        // tick.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // The timer is stopped before the action runs so that it acts once only. Several tests
        // show boxes one after another, and a timer still running would act on the next box as
        // well.
        timer->stop();
        timer->deleteLater();
        action(*box);
    });
    timer->start();
}

// The buttons' texts from left to right.
QStringList buttonTexts(const QMessageBox &box)
{
    // The list's order need not be the layout's order, so the buttons are sorted by their global x
    // position to get the order shown on screen.
    QList<QAbstractButton *> buttons = box.buttons();
    std::sort(buttons.begin(), buttons.end(), [](QAbstractButton *a, QAbstractButton *b) {
        return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
    });
    QStringList texts;
    for (QAbstractButton *button : buttons)
        texts << button->text();
    return texts;
}

// The text must match exactly, including any '&' mnemonic. Returns nullptr if no button has that
// text.
QAbstractButton *buttonWithText(const QMessageBox &box, const QString &text)
{
    for (QAbstractButton *button : box.buttons()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// The key goes to the box itself, so whether Escape answers it depends on how the presenter set up
// its escape button.
void pressEscape(QMessageBox &box)
{
    QTest::keyClick(&box, Qt::Key_Escape);
}

// The codes are deliberately not in button order: Quick Add 2, &Setup 3, Cancel 1, Help 9. The
// final 1 picks &Setup as the default by its index, so the tests can tell a button's position from
// its code. In the tests below, Escape answers with Cancel's code 1.
MessageBoxRequest badValueBox()
{
    MessageBoxRequest request("Status Not Found", "'Parked' is not in the 'Status' list.", MsgIconWarning,
                              {{"Quick Add", 2}, {"&Setup", 3}, {"Cancel", 1}, {"Help", 9}}, 1);
    return request;
}

} // namespace

class TestWidgetMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void namedButtonsInOrderWithTheirDefault();
    void escapeAndCheckBox();
    void boxWithoutWayOutWaitsForAButton();
    void standardSetWithCheckBox();
    void dataShowsAsWritten();
};

// Clicking Help means the returned 9 can only come from that button's own code. A request without
// checkBoxText must show no check box, and the box must stay on top. Enter then gives &Setup's
// code 3.
void TestWidgetMessageBox::namedButtonsInOrderWithTheirDefault()
{
    QStringList texts;
    QString defaultText;
    whenShown([&](QMessageBox &box) {
        texts = buttonTexts(box);
        // defaultButton can be null, so an empty string is recorded rather than dereferencing it.
        defaultText = box.defaultButton() ? box.defaultButton()->text() : QString();
        QVERIFY(!box.checkBox());
        QVERIFY(box.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        buttonWithText(box, "Help")->click();
    });
    const MessageBoxResult result = showWidgetMessageBox(badValueBox());
    QCOMPARE(texts, (QStringList{"Quick Add", "&Setup", "Cancel", "Help"}));
    QCOMPARE(defaultText, QStringLiteral("&Setup"));
    QCOMPARE(result.code, 9);

    // Enter presses the default button.
    whenShown([](QMessageBox &box) { QTest::keyClick(&box, Qt::Key_Return); });
    QCOMPARE(showWidgetMessageBox(badValueBox()).code, 3);
}

// The box starts checked and is clicked once, so the false in the result proves the state is read
// after the user acts, not copied from the request. Escape gives Cancel's code 1.
void TestWidgetMessageBox::escapeAndCheckBox()
{
    MessageBoxRequest request = badValueBox();
    request.checkBoxText = "Confirm Each Replacement";
    request.checkBoxChecked = true;
    QString checkText;
    whenShown([&](QMessageBox &box) {
        QVERIFY(box.checkBox());
        checkText = box.checkBox()->text();
        QVERIFY(box.checkBox()->isChecked());
        box.checkBox()->click();
        pressEscape(box);
    });
    QCOMPARE(showWidgetMessageBox(request), (MessageBoxResult{1, false}));
    QCOMPARE(checkText, QStringLiteral("Confirm Each Replacement"));

    // An escape button given by the caller.
    request.escapeButton = 0;
    whenShown([](QMessageBox &box) { box.close(); });
    QCOMPARE(showWidgetMessageBox(request), (MessageBoxResult{2, true}));
}

// The request has no Cancel and no escape button. stillShown is read after both Escape and close
// to prove neither one answered the box. Clicking Delete then ends it with code 11.
void TestWidgetMessageBox::boxWithoutWayOutWaitsForAButton()
{
    const MessageBoxRequest request("Confirm Delete", "Make the record inactive or delete it?", MsgIconQuestion,
                                    {{"Make Inactive", 10}, {"Delete", 11}});
    bool stillShown = false;
    whenShown([&](QMessageBox &box) {
        pressEscape(box);
        box.close();
        stillShown = box.isVisible();
        buttonWithText(box, "Delete")->click();
    });
    QCOMPARE(showWidgetMessageBox(request).code, 11);
    QVERIFY2(stillShown, "Escape or closing answered a box that has no Cancel");
}

// A standard set uses QMessageBox's own buttons, so they are found by role. checkBoxChecked is
// left unset, and one click makes the result true.
void TestWidgetMessageBox::standardSetWithCheckBox()
{
    MessageBoxRequest request("Confirm Replace", "Replace Status 'Open' with 'Closed'?", MsgIconQuestion,
                              MsgButtons::YesNoCancel);
    request.checkBoxText = "Confirm Each Replacement";
    whenShown([](QMessageBox &box) {
        box.checkBox()->click();
        box.button(QMessageBox::No)->click();
    });
    QCOMPARE(showWidgetMessageBox(request), (MessageBoxResult{int(IdNo), true}));

    // A Yes/No set has no Cancel, yet Escape still answers, with No. Enter answers with Yes.
    const MessageBoxRequest yesNo("Confirm Delete Tab", "Delete this tab?", MsgIconQuestion, MsgButtons::YesNo);
    whenShown(pressEscape);
    QCOMPARE(showWidgetMessageBox(yesNo), (MessageBoxResult{int(IdNo), false}));
    whenShown([](QMessageBox &box) { QTest::keyClick(&box, Qt::Key_Return); });
    QCOMPARE(showWidgetMessageBox(yesNo).code, int(IdYes));
}

// A message shows data (a title, a file name, a server's error): markup in it
// is shown as the characters it is, never run as rich text.
void TestWidgetMessageBox::dataShowsAsWritten()
{
    // Both the title and the text carry markup. The label is found by its Qt object name.
    const QString text = QStringLiteral("Cannot read: <img src=\"file:///etc/hostname\"><b>bold</b>");
    const MessageBoxRequest request("Corrupt <i>Tab</i> File", text, MsgIconStop, MsgButtons::Ok);
    // format starts as RichText so that the comparison fails, rather than passes, if the label is
    // not found.
    Qt::TextFormat format = Qt::RichText;
    QString shown;
    whenShown([&](QMessageBox &box) {
        if (const auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
            format = label->textFormat();
            shown = label->text();
        }
        box.button(QMessageBox::Ok)->click();
    });
    // The result is not checked here; clicking Ok only ends the box.
    showWidgetMessageBox(request);
    QCOMPARE(format, Qt::PlainText);
    QCOMPARE(shown, text);
}

QTEST_MAIN(TestWidgetMessageBox)
#include "test_widget_message_box.moc"
