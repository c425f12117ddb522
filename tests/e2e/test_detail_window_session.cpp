// The detail window as a new user meets it, in the client run as kest runs it
// on a demo installation: a double-click opens the row's work request, F9
// and a typed priority and F2 save it (the grid shows the new value, the
// change history has its row), Ins with a title and Esc leave nothing behind,
// Ins with a title and F2 make a new request numbered after the highest, and
// another client's save reaches the browsing window.

#include "controls/kest_db_combo_edit.h"
#include "controls/kest_db_edit.h"
#include "core/changed_records_notice.h"
#include "core/message_box.h"
#include "core/window_message.h"
#include "database/catalog.h"
#include "detail/work_request_editor.h"
#include "detail/ui/prob_form.h"
#include "mainview/ui/tim_form.h"
#include "recordsets/filter_table.h"
#include "recordsets/ui/filter_db_grid.h"
#include "support/kest_client_harness.h"

#include <QAction>
#include <QFileInfo>
#include <QLineEdit>
#include <QTabBar>
#include <QtTest>

using Engine::Backend;

class TestDetailWindowSession : public QObject
{
    Q_OBJECT

private slots:
    void editCreateCancelAndFollow_data() { addBackendColumn(); addBackendRows("ADMIN"); }
    void editCreateCancelAndFollow();
};

namespace {

QString scalar(KestClientHarness &client, const QString &sql, const QVariantList &values = {})
{
    return client.installation().rows(sql, values).value(0);
}

void press(TProbForm *window, int key, Qt::KeyboardModifiers modifiers = {})
{
    QWidget *target = QApplication::focusWidget();
    if (!target || target->window() != window)
        target = window->titleControl();
    QTest::keyClick(target, Qt::Key(key), modifiers);
}

} // namespace

void TestDetailWindowSession::editCreateCancelAndFollow()
{
    QFETCH(Backend, backend);
    KEST_CLIENT_HARNESS(client, backend);
    QVERIFY(client->start("ADMIN"));
    TTimForm *main = client->mainWindow();
    const QString id = client->selectFirstOfAllRequests();
    TFilterDBGrid *grid = main->grid();
    QVERIFY(!id.isEmpty());
    const TFieldNames &f = catalog().fields();
    const QString log = catalog().tableName(CatalogTable::Log);
    const QString changes = catalog().tableName(CatalogTable::LogChg);
    const auto changeRows = [&](const QString &of) {
        return scalar(*client, "SELECT COUNT(*) FROM " + changes + " WHERE " + f.id + " = " + of).toInt();
    };

    // A double-click opens the row's work request.
    emit grid->doubleClicked();
    auto *window = qobject_cast<TProbForm *>(client->waitForWindow("DetailView"));
    QVERIFY(window);
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QCOMPARE(window->windowTitle(), "Work Request " + id);
    QCOMPARE(window->shownId(), id);
    QCOMPARE(window->modeText(), QStringLiteral("View"));
    QVERIFY(window->pages()->tabText(0).contains("Work Request " + id));
    // The three markers say what they show, each with its long hint ending in "|".
    for (int marker = 0; marker < 3; ++marker)
        QVERIFY2(window->markerHint(marker).endsWith('|'), qPrintable(window->markerHint(marker)));
    QVERIFY(QStringList({"Not Flagged|"}).contains(window->markerHint(0)) || window->markerHint(0).startsWith("Flagged by "));
    QVERIFY(QFileInfo(client->grab(window, "detail-window")).size() > 0);

    // F9, a priority typed, F2: saved with its change row; the grid shows it.
    const QString oldPriority = scalar(*client, "SELECT " + f.priority + " FROM " + log + " WHERE " + f.id + " = " + id);
    const QString newPriority = oldPriority == "1-Urgent" ? "4-Low" : "1-Urgent";
    const int changesBefore = changeRows(id);
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTRY_COMPARE(QApplication::activeWindow(), window);
    press(window, Qt::Key_F9);
    QCOMPARE(window->modeText(), QStringLiteral("Edit"));
    auto *priority = window->findChild<TKestDBComboEdit *>("PriorityCombo");
    QVERIFY(priority);
    priority->setFocus();
    QVERIFY(priority->enterText(newPriority));
    press(window, Qt::Key_F2);
    QCOMPARE(client->boxCaptions(), QStringList());
    QCOMPARE(window->modeText(), QStringLiteral("View"));
    QCOMPARE(scalar(*client, "SELECT " + f.priority + " FROM " + log + " WHERE " + f.id + " = " + id), newPriority);
    QCOMPARE(changeRows(id), changesBefore + 1);
    const QString lastChange = scalar(*client, "SELECT " + f.changeInfo + " FROM " + changes + " WHERE " + f.id + " = "
                                                   + id + " ORDER BY " + f.changeId + " DESC");
    QVERIFY2(lastChange.contains(newPriority), qPrintable(lastChange));
    QTRY_COMPARE(main->currentTable()->fieldByName(f.priority)->asString(), newPriority);

    // Ins, a title, Esc with Yes: nothing is written.
    const QString countSql = "SELECT COUNT(*) FROM " + log;
    const int requests = scalar(*client, countSql).toInt();
    press(window, Qt::Key_Insert);
    QCOMPARE(window->modeText(), QStringLiteral("Insert"));
    QCOMPARE(window->windowTitle(), QStringLiteral("New Work Request"));
    auto *title = qobject_cast<TKestDBEdit *>(window->titleControl());
    title->setFocus();
    QTest::keyClicks(title, "Not to be kept");
    client->answerBoxes({IdYes});
    press(window, Qt::Key_Escape);
    QCOMPARE(client->boxCaptions(), QStringList{"Confirm Cancel Changes"});
    QCOMPARE(window->modeText(), QStringLiteral("View"));
    QCOMPARE(scalar(*client, countSql).toInt(), requests);

    // Ins, a title, F2: a new request after the highest number, with its change row.
    const qint64 highest = scalar(*client, "SELECT MAX(" + f.id + ") FROM " + log).toLongLong();
    press(window, Qt::Key_Insert);
    title->setFocus();
    QTest::keyClicks(title, "Written in the detail window");
    priority->setFocus();
    QVERIFY(priority->enterText("3-Medium"));
    press(window, Qt::Key_F2);
    QCOMPARE(client->boxCaptions(), QStringList{"Confirm Cancel Changes"});
    QCOMPARE(window->modeText(), QStringLiteral("View"));
    const QString created = QString::number(highest + 1);
    QCOMPARE(window->shownId(), created);
    QCOMPARE(scalar(*client, "SELECT " + f.title + " FROM " + log + " WHERE " + f.id + " = " + created),
             QStringLiteral("Written in the detail window"));
    QCOMPARE(scalar(*client, "SELECT " + f.author + " FROM " + log + " WHERE " + f.id + " = " + created),
             QStringLiteral("ADMIN"));
    QCOMPARE(changeRows(created), 1);
    QCOMPARE(window->windowTitle(), "Work Request " + created);

    // Another client's save reaches the browsing window through the watch timer's message.
    client->installation().execute("UPDATE " + log + " SET " + f.title + " = ? WHERE " + f.id + " = " + created,
                                   {QStringLiteral("Changed by another client")});
    changedRecordsNotice().add({created.toLongLong()});
    sendKestMessage(window, KestMessage::RecordsChanged);
    QCOMPARE(title->text(), QStringLiteral("Changed by another client"));

    // Duplicate as Child (Alt+Ins), F2: the copy is a child of the request it came from.
    const QString relations = catalog().tableName(CatalogTable::LogRel);
    press(window, Qt::Key_Insert, Qt::AltModifier);
    QCOMPARE(window->windowTitle(), "Child of " + created + " - Changed by another client");
    press(window, Qt::Key_F2);
    QCOMPARE(client->boxCaptions(), QStringList{"Confirm Cancel Changes"});
    const QString copy = QString::number(highest + 2);
    QCOMPARE(window->shownId(), copy);
    QCOMPARE(scalar(*client, "SELECT " + f.title + " FROM " + log + " WHERE " + f.id + " = " + copy),
             QStringLiteral("Changed by another client"));
    QCOMPARE(scalar(*client, "SELECT COUNT(*) FROM " + relations + " WHERE (" + f.id + " = " + copy + " AND "
                                 + f.otherId + " = " + created + ") OR (" + f.id + " = " + created + " AND " + f.otherId
                                 + " = " + copy + ")"),
             QStringLiteral("2"));

    // Delete, both questions answered Yes: the copy, its relation pair and its
    // history go; one "Deleted" row is left; the grid no longer lists it.
    client->answerBoxes({IdYes, IdYes});
    QVERIFY(window->trigger("DeleteItem"));
    QCOMPARE(client->boxes().at(client->boxes().size() - 2).caption, QStringLiteral("Confirm Delete Work Request"));
    QCOMPARE(client->boxes().last().caption, QStringLiteral("Confirm Work Request Delete"));
    QCOMPARE(scalar(*client, "SELECT COUNT(*) FROM " + log + " WHERE " + f.id + " = " + copy), QStringLiteral("0"));
    QCOMPARE(scalar(*client, "SELECT COUNT(*) FROM " + relations + " WHERE " + f.otherId + " = " + copy),
             QStringLiteral("0"));
    QCOMPARE(scalar(*client, "SELECT " + f.changeInfo + " FROM " + changes + " WHERE " + f.id + " = " + copy),
             QStringLiteral("Deleted"));
    QCOMPARE(changeRows(copy), 1);
    QVERIFY(window->shownId() != copy);

    // Goto: a text that is no ID, then the first request again.
    window->gotoBox()->setText("12a");
    QTest::keyClick(window->gotoBox(), Qt::Key_Return);
    QCOMPARE(client->boxes().last().text, QStringLiteral("12a is not a valid ID"));
    window->gotoBox()->setText(id);
    QTest::keyClick(window->gotoBox(), Qt::Key_Return);
    QCOMPARE(window->shownId(), id);

    // Closing the main window asks the detail window first: Cancel keeps both open.
    press(window, Qt::Key_F9);
    title->setFocus();
    QTest::keyClicks(title, " (pending)");
    client->answerBoxes({IdCancel});
    main->close();
    QCOMPARE(client->boxes().last().caption, QStringLiteral("Save Work Request"));
    QVERIFY(window->isVisible());
    QVERIFY(main->isVisible());
    client->answerBoxes({IdYes});
    press(window, Qt::Key_Escape);
    QCOMPARE(client->boxes().last().caption, QStringLiteral("Confirm Cancel Changes"));
    QCOMPARE(window->modeText(), QStringLiteral("View"));

    // Closing with a pending edit asks; Cancel keeps the window, No drops the edit.
    press(window, Qt::Key_F9);
    title->setFocus();
    QTest::keyClicks(title, " (draft)");
    client->answerBoxes({IdCancel});
    window->close();
    QCOMPARE(client->boxes().last().caption, QStringLiteral("Save Work Request"));
    QCOMPARE(client->boxes().last().text, "Do you want to save the changes you made to Work Request " + id + "?");
    QVERIFY(window->isVisible());
    client->answerBoxes({IdNo});
    window->close();
    QVERIFY(!window->isVisible());
    QVERIFY(!scalar(*client, "SELECT " + f.title + " FROM " + log + " WHERE " + f.id + " = " + id).endsWith("(draft)"));
    QVERIFY(client->logOut());
}

KEST_CLIENT_TEST_MAIN(TestDetailWindowSession)
#include "test_detail_window_session.moc"
