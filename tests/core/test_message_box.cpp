// The message-box routine: default answers, the presenter hook, and the
// automation file that end-to-end runs read.

#include "core/message_box.h"
#include "support/message_box_recorder.h"

#include <QTemporaryDir>
#include <QtTest>

class TestMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void defaultAnswer_data();
    void defaultAnswer();
    void automationLineEscapesLineBreaks();
    void recorderSeesEveryBoxAndAnswers();
};

void TestMessageBox::defaultAnswer_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("answer");
    QTest::newRow("OK") << int(MsgButtons::Ok) << int(IdOk);
    QTest::newRow("Yes/No") << int(MsgButtons::YesNo) << int(IdYes);
    QTest::newRow("OK/Cancel") << int(MsgButtons::OkCancel) << int(IdOk);
    QTest::newRow("Yes/No/Cancel") << int(MsgButtons::YesNoCancel) << int(IdYes);
}

void TestMessageBox::defaultAnswer()
{
    QFETCH(int, buttons);
    QFETCH(int, answer);
    MessageBoxRequest request{"c", "t", MsgIconQuestion, MsgButtons(buttons)};
    QCOMPARE(request.defaultAnswer(), answer);
}

void TestMessageBox::automationLineEscapesLineBreaks()
{
    const MessageBoxRequest request{"System Shutdown", "first\rsecond\r\nthird\\end", MsgIconInformation,
                                    MsgButtons::Ok};
    QCOMPARE(automationLine(request), QStringLiteral("System Shutdown\tfirst\\rsecond\\r\\nthird\\\\end"));
}

void TestMessageBox::recorderSeesEveryBoxAndAnswers()
{
    MessageBoxRecorder boxes({IdNo});
    QCOMPARE(messageBox("Question", "Go?", MsgIconQuestion, MsgButtons::YesNoCancel), int(IdNo));
    QCOMPARE(messageBox("Question", "Again?", MsgIconQuestion, MsgButtons::YesNo), int(IdYes));
    QCOMPARE(boxes.requests().size(), 2);
    QCOMPARE(boxes.requests().at(0).buttons, MsgButtons::YesNoCancel);
    QCOMPARE(boxes.requests().at(1).text, QStringLiteral("Again?"));
}

QTEST_GUILESS_MAIN(TestMessageBox)
#include "test_message_box.moc"
