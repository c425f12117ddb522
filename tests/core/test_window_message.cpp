// The private window message: its code and parameter, and broadcasts to the
// windows of a role.

#include "core/window_message.h"

#include <QObject>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// A window as the message sees it: it notes each code and parameter it gets.
class MessageWindow : public QObject
{
public:
    QList<QPair<KestMessage, qint64>> received;
    std::function<void()> onMessage;

    bool event(QEvent *event) override
    {
        if (event->type() != KestMessageEvent::eventType())
            return QObject::event(event);
        const auto *message = static_cast<KestMessageEvent *>(event);
        received.append({message->code(), message->parameter()});
        if (onMessage)
            onMessage();
        return true;
    }
};

using Received = QList<QPair<KestMessage, qint64>>;

} // namespace

class TestWindowMessage : public QObject
{
    Q_OBJECT

private slots:
    void codesKeepTheirNumbers();
    void messageCarriesCodeAndParameter();
    void broadcastReachesTheRolesWindows();
    void broadcastSurvivesWindowsClosedMeanwhile();
};

// Windows of every kind, and behaviour stored outside the program, know the
// codes by number: a renumbering would break them silently.
void TestWindowMessage::codesKeepTheirNumbers()
{
    const QList<QPair<KestMessage, int>> numbers = {
        {KestMessage::ColumnsChanged, 0},      {KestMessage::SortsChanged, 1},      {KestMessage::CrosstabChanged, 2},
        {KestMessage::FilterChanged, 3},       {KestMessage::FieldSetupChanged, 4}, {KestMessage::Reset, 5},
        {KestMessage::RecordsChanged, 6},      {KestMessage::TimeValuesChanged, 7}, {KestMessage::SelectNote, 8},
        {KestMessage::RefreshRecord, 9},       {KestMessage::ChangeStamped, 10},    {KestMessage::HintsChanged, 11},
        {KestMessage::LookupTableChanged, 12}, {KestMessage::CloseChangeTable, 13},
    };
    for (const auto &[code, number] : numbers)
        QCOMPARE(int(code), number);
}

void TestWindowMessage::messageCarriesCodeAndParameter()
{
    MessageWindow detail;
    // The search dialog selects a note (negative identifiers) in the detail window.
    sendKestMessage(&detail, KestMessage::SelectNote, -4711);
    sendKestMessage(&detail, KestMessage::RefreshRecord);
    sendKestMessage(nullptr, KestMessage::RefreshRecord);
    QCOMPARE(detail.received, (Received{{KestMessage::SelectNote, -4711}, {KestMessage::RefreshRecord, 0}}));
}

void TestWindowMessage::broadcastReachesTheRolesWindows()
{
    MessageWindow main;
    MessageWindow detail;
    MessageWindow list;
    MessageWindow chart;
    MessageWindow lookup;
    KestWindows::add(&main, KestWindows::Role::Main);
    KestWindows::add(&detail, KestWindows::Role::Detail);
    KestWindows::add(&list, KestWindows::Role::List);
    KestWindows::add(&chart, KestWindows::Role::Chart);
    KestWindows::add(&lookup, KestWindows::Role::LookupEditor);
    // A window registered twice under one role still gets one message.
    KestWindows::add(&list, KestWindows::Role::List);
    // A list window that also draws a chart is reached once per broadcast.
    KestWindows::add(&list, KestWindows::Role::Chart);

    KestWindows::broadcast(KestWindows::Role::LookupEditor, KestMessage::LookupTableChanged);
    KestWindows::broadcast(
        {KestWindows::Role::Detail, KestWindows::Role::Main, KestWindows::Role::List, KestWindows::Role::Chart},
        KestMessage::FieldSetupChanged);
    const Received fieldSetup{{KestMessage::FieldSetupChanged, 0}};
    QCOMPARE(main.received, fieldSetup);
    QCOMPARE(detail.received, fieldSetup);
    QCOMPARE(list.received, fieldSetup);
    QCOMPARE(chart.received, fieldSetup);
    QCOMPARE(lookup.received, (Received{{KestMessage::LookupTableChanged, 0}}));

    KestWindows::remove(&main);
    KestWindows::broadcast(KestWindows::Role::Main, KestMessage::RecordsChanged, 3);
    QCOMPARE(main.received.size(), 1);
    for (MessageWindow *window : {&detail, &list, &chart, &lookup})
        KestWindows::remove(window);
    QVERIFY(KestWindows::windows(KestWindows::Role::List).isEmpty());
}

void TestWindowMessage::broadcastSurvivesWindowsClosedMeanwhile()
{
    auto first = std::make_unique<MessageWindow>();
    auto second = std::make_unique<MessageWindow>();
    auto gone = std::make_unique<MessageWindow>();
    KestWindows::add(first.get(), KestWindows::Role::List);
    KestWindows::add(gone.get(), KestWindows::Role::List);
    KestWindows::add(second.get(), KestWindows::Role::List);
    gone.reset();
    // The first window to act closes the second one.
    first->onMessage = [&] { second.reset(); };

    KestWindows::broadcast(KestWindows::Role::List, KestMessage::RecordsChanged);
    QCOMPARE(first->received, (Received{{KestMessage::RecordsChanged, 0}}));
    QCOMPARE(KestWindows::windows(KestWindows::Role::List), QList<QObject *>{first.get()});
}

QTEST_GUILESS_MAIN(TestWindowMessage)
#include "test_window_message.moc"
