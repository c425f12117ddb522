// The message-box routine: default and escape answers, named buttons and the
// check box, the presenter hook, and the automation file that end-to-end runs
// read and answer.

#include "core/message_box.h"
#include "support/message_box_recorder.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// The box of a value missing from a lookup list, as the entry controls ask it.
MessageBoxRequest badValueBox()
{
    // Each named button pairs a caption with the code returned when it is chosen; the codes do not
    // follow the positions.
    return MessageBoxRequest("Status Not Found", "'Parked' is not in the 'Status' list.", MsgIconWarning,
                             {{"Quick Add", 2}, {"&Setup", 3}, {"Cancel", 1}, {"Help", 9}});
}

// The replace confirmation, with its check box ticked.
MessageBoxRequest confirmReplaceBox()
{
    // The lone CRs in the text test how automation lines escape line breaks.
    MessageBoxRequest request("Confirm Replace", "Found in record 12.\r\rReplace Status 'Open' with 'Closed'?",
                              MsgIconQuestion, MsgButtons::YesNoCancel);
    request.checkBoxText = "Confirm Each Replacement";
    request.checkBoxChecked = true;
    return request;
}

// Named buttons without a Cancel or No caption and with more than one button, so by default the
// box has no escape answer.
MessageBoxRequest inactiveRowBox()
{
    return MessageBoxRequest("Confirm Delete", "You can make the current record inactive", MsgIconQuestion,
                             {{"Make Inactive", 10}, {"Delete", 11}});
}

} // namespace

class TestMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void defaultAndEscapeAnswers_data();
    void defaultAndEscapeAnswers();
    void automationLines_data();
    void automationLines();
    void automationAnswer_data();
    void automationAnswer();
    void automationFileRecordsAndAnswers();
    void recorderSeesEveryBoxAndAnswers();
};

void TestMessageBox::defaultAndEscapeAnswers_data()
{
    QTest::addColumn<MessageBoxRequest>("request");
    QTest::addColumn<int>("defaultAnswer");
    QTest::addColumn<int>("escapeAnswer");

    // Standard sets default to their first button and escape to Cancel, else to No, else to their
    // only button.
    const auto standard = [](MsgButtons buttons) { return MessageBoxRequest("c", "t", MsgIconQuestion, buttons); };
    QTest::newRow("OK") << standard(MsgButtons::Ok) << int(IdOk) << int(IdOk);
    QTest::newRow("Yes/No") << standard(MsgButtons::YesNo) << int(IdYes) << int(IdNo);
    QTest::newRow("OK/Cancel") << standard(MsgButtons::OkCancel) << int(IdOk) << int(IdCancel);
    QTest::newRow("Yes/No/Cancel") << standard(MsgButtons::YesNoCancel) << int(IdYes) << int(IdCancel);

    // In named sets the default is the first button unless defaultButton picks an index in range.
    // Escape goes to a Cancel caption, else to a No caption ignoring case and '&', else to a lone
    // button, else to nothing.
    QTest::newRow("named: first by default, Cancel escapes") << badValueBox() << 2 << 1;
    MessageBoxRequest setupDefault = badValueBox();
    setupDefault.defaultButton = 1;
    QTest::newRow("named: default given") << setupDefault << 3 << 1;
    MessageBoxRequest outOfRange = badValueBox();
    outOfRange.defaultButton = 7;
    QTest::newRow("named: default out of range is the first") << outOfRange << 2 << 1;
    QTest::newRow("named: No escapes without Cancel")
        << MessageBoxRequest("c", "t", MsgIconQuestion, {{"&Replace", 20}, {"&no", 21}}) << 20 << 21;
    QTest::newRow("named: one button escapes") << MessageBoxRequest("c", "t", MsgIconStop, {{"Close", 5}}) << 5 << 5;
    // With no escape answer, value_or turns the empty optional into -1.
    QTest::newRow("named: no way out but a button") << inactiveRowBox() << 10 << -1;
    MessageBoxRequest escapeGiven = inactiveRowBox();
    // escapeButton is an index, here 0 for Make Inactive.
    escapeGiven.escapeButton = 0;
    QTest::newRow("named: escape given") << escapeGiven << 10 << 10;
}

void TestMessageBox::defaultAndEscapeAnswers()
{
    QFETCH(MessageBoxRequest, request);
    QFETCH(int, defaultAnswer);
    QFETCH(int, escapeAnswer);
    QCOMPARE(request.defaultAnswer(), defaultAnswer);
    QCOMPARE(request.escapeAnswer().value_or(-1), escapeAnswer);
    // defaultResult pairs the default answer with the check-box state as the request gives it.
    QCOMPARE(defaultResult(request), (MessageBoxResult{defaultAnswer, request.checkBoxChecked}));
}

void TestMessageBox::automationLines_data()
{
    QTest::addColumn<MessageBoxRequest>("request");
    QTest::addColumn<QString>("line");

    // Boxes of the standard sets keep the line they always had.
    QTest::newRow("standard box") << MessageBoxRequest("System Shutdown", "first\rsecond\r\nthird\\end")
                                  << "System Shutdown\tfirst\\rsecond\\r\\nthird\\\\end";
    // A line is the caption and text joined by a tab. Inside them, CR, LF, tab and backslash are
    // written as backslash escapes.
    QTest::newRow("tab in the text") << MessageBoxRequest("Columns", "Name\tWidth", MsgIconQuestion, MsgButtons::YesNo)
                                     << "Columns\tName\\tWidth";
    // Named or check-box boxes add a field of caption=code pairs split by '|', with the default
    // marked '*', then a field of '[x]' or '[ ]' followed by the check-box text.
    QTest::newRow("named buttons")
        << badValueBox() << "Status Not Found\t'Parked' is not in the 'Status' list.\t*Quick Add=2|&Setup=3|Cancel=1|Help=9";
    // A standard set with a check box lists its buttons with their classic codes.
    QTest::newRow("check box")
        << confirmReplaceBox()
        << "Confirm Replace\tFound in record 12.\\r\\rReplace Status 'Open' with 'Closed'?\t*Yes=6|No=7|Cancel=2"
           "\t[x] Confirm Each Replacement";
    // Default index 1 marks No, and a '|' inside a caption is escaped with a backslash the way a
    // tab is.
    MessageBoxRequest unticked("Confirm Replace", "Replace?", MsgIconQuestion, {{"Yes|All", 6}, {"No", 7}}, 1);
    unticked.checkBoxText = "Confirm\tEach";
    QTest::newRow("unticked, marks in the texts") << unticked << "Confirm Replace\tReplace?\tYes\\|All=6|*No=7\t[ ] Confirm\\tEach";
}

void TestMessageBox::automationLines()
{
    QFETCH(MessageBoxRequest, request);
    QFETCH(QString, line);
    QCOMPARE(automationLine(request), line);
}

void TestMessageBox::automationAnswer_data()
{
    QTest::addColumn<MessageBoxRequest>("request");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("checked");

    const MessageBoxRequest ok("c", "t");
    // An answer is a button code or caption, optionally followed by ':0' or ':1' to set the check
    // box.
    QTest::newRow("classic code") << ok << "1" << true << int(IdOk) << false;
    // Scripts have always answered standard boxes with any classic code.
    QTest::newRow("classic code of another set") << ok << " 7 " << true << int(IdNo) << false;
    QTest::newRow("no classic code") << ok << "9" << false << 0 << false;
    QTest::newRow("not an answer") << ok << "maybe" << false << 0 << false;
    QTest::newRow("standard button by text") << MessageBoxRequest("c", "t", MsgIconQuestion, MsgButtons::OkCancel)
                                             << "cancel" << true << int(IdCancel) << false;

    // For named buttons only the codes of the box's own buttons count, while standard boxes accept
    // any classic code.
    QTest::newRow("named button by code") << badValueBox() << "3" << true << 3 << false;
    QTest::newRow("code of no button of the box") << badValueBox() << "6" << false << 0 << false;
    QTest::newRow("named button by text") << badValueBox() << "Quick Add" << true << 2 << false;
    // Caption matching ignores case and the '&' access-key marker.
    QTest::newRow("text without case or access key") << badValueBox() << "SETUP" << true << 3 << false;
    QTest::newRow("text of no button") << badValueBox() << "Make Active" << false << 0 << false;

    QTest::newRow("check box kept") << confirmReplaceBox() << "6" << true << int(IdYes) << true;
    QTest::newRow("check box cleared") << confirmReplaceBox() << "6:0" << true << int(IdYes) << false;
    QTest::newRow("check box cleared by text") << confirmReplaceBox() << "Yes:0" << true << int(IdYes) << false;
    MessageBoxRequest unticked = confirmReplaceBox();
    unticked.checkBoxChecked = false;
    QTest::newRow("check box ticked") << unticked << "Cancel:1" << true << int(IdCancel) << true;
    // A check-box state other than 0 or 1 rejects the whole entry.
    QTest::newRow("bad check box state") << confirmReplaceBox() << "6:2" << false << 0 << false;
}

void TestMessageBox::automationAnswer()
{
    QFETCH(MessageBoxRequest, request);
    QFETCH(QString, entry);
    QFETCH(bool, taken);
    QFETCH(int, code);
    QFETCH(bool, checked);

    // A rejected entry gives no answer; only a taken one is turned into a result.
    const std::optional<MessageBoxAnswer> answer = parseAutomationAnswer(entry, request);
    QCOMPARE(answer.has_value(), taken);
    if (taken)
        QCOMPARE(answeredResult(request, *answer), (MessageBoxResult{code, checked}));
}

// A run with KEST_AUTOMATION set shows no box: each is a line of the file and
// takes the next answer of KEST_ANSWERS; an answer that fits no button of its
// box, or none left, gives the default button.
void TestMessageBox::automationFileRecordsAndAnswers()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("boxes.txt");
    qputenv("KEST_AUTOMATION", file.toLocal8Bit());
    // Answers are used in order, one per box, with blanks trimmed. Setup picks 3. '7:0' gives No
    // and clears the check box. 6 fits no named button, so default 2 applies. Delete picks 11. 2
    // answers the Yes/No box with Cancel's classic code. With no answers left, the last box takes
    // its default, Yes, still ticked.
    qputenv("KEST_ANSWERS", "Setup, 7:0,6,Delete,2");
    // A presenter that is never asked while the automation file is set.
    MessageBoxRecorder presenter;

    QCOMPARE(messageBox(badValueBox()), (MessageBoxResult{3, false}));
    QCOMPARE(messageBox(confirmReplaceBox()), (MessageBoxResult{int(IdNo), false}));
    QCOMPARE(messageBox(badValueBox()), (MessageBoxResult{2, false}));
    QCOMPARE(messageBox(inactiveRowBox()), (MessageBoxResult{11, false}));
    QCOMPARE(messageBox("Confirm Delete Tab", "Delete this tab?", MsgIconQuestion, MsgButtons::YesNo), int(IdCancel));
    QCOMPARE(messageBox(confirmReplaceBox()), (MessageBoxResult{int(IdYes), true}));
    qunsetenv("KEST_AUTOMATION");
    qunsetenv("KEST_ANSWERS");

    // In automation mode the presenter is never asked.
    QVERIFY(presenter.requests().isEmpty());
    QFile lines(file);
    QVERIFY(lines.open(QIODevice::ReadOnly));
    // Each box wrote one line, and the empty piece after the final line end is skipped.
    const QStringList recorded = QString::fromUtf8(lines.readAll()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(recorded.size(), 6);
    QCOMPARE(recorded.at(0), automationLine(badValueBox()));
    QCOMPARE(recorded.at(1), automationLine(confirmReplaceBox()));
    // A plain Yes/No box records only its caption and text, with no button field.
    QCOMPARE(recorded.at(4), QStringLiteral("Confirm Delete Tab\tDelete this tab?"));
}

void TestMessageBox::recorderSeesEveryBoxAndAnswers()
{
    // The recorder answers boxes in turn from its list, each entry a code or a code with a
    // check-box state. Once the list runs out, each box takes its default.
    MessageBoxRecorder boxes({IdNo, {IdYes, false}});
    QCOMPARE(messageBox("Question", "Go?", MsgIconQuestion, MsgButtons::YesNoCancel), int(IdNo));
    QCOMPARE(messageBox(confirmReplaceBox()), (MessageBoxResult{int(IdYes), false}));
    QCOMPARE(messageBox("Question", "Again?", MsgIconQuestion, MsgButtons::YesNo), int(IdYes));
    QCOMPARE(messageBox(badValueBox()), (MessageBoxResult{2, false}));
    QCOMPARE(boxes.requests().size(), 4);
    // The recorded requests keep every field the box was asked with.
    QCOMPARE(boxes.requests().at(0).buttons, MsgButtons::YesNoCancel);
    QCOMPARE(boxes.requests().at(1).checkBoxText, QStringLiteral("Confirm Each Replacement"));
    QCOMPARE(boxes.requests().at(2).text, QStringLiteral("Again?"));
    QCOMPARE(boxes.requests().at(3).namedButtons.at(1), (MessageBoxButton{"&Setup", 3}));
}

QTEST_GUILESS_MAIN(TestMessageBox)
#include "test_message_box.moc"
