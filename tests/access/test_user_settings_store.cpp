// The user's settings text goes back into the user's People row: at logout
// and on a change of user, only when it changed, merged section by section
// with what other sessions stored meanwhile, without touching the row's other
// fields; on both backends. And the section merge itself.

#include "access/settings_text_merge.h"
#include "login_fixture.h"
#include "support/message_box_recorder.h"

#include <QRegularExpression>

using namespace Engine;
using Outcome = TLoginSession::Outcome;

namespace {

// Splits on LF alone, so an empty text gives one empty line rather than an empty list.
QStringList lines(const QString &text)
{
    return text.split(u'\n');
}

// Another session on the same database: the administrator editing the user's row.
class OtherSession
{
public:
    // Uses its own Session under the user name ADMINPC, with an alias built from the test
    // database's parameters, and keeps People open so that set and get work on its rows.
    OtherSession(const TestDatabase &db, const TCatalog &catalog) : m_catalog(catalog)
    {
        m_session.setUserName(QStringLiteral("ADMINPC"));
        m_session.addAlias(QStringLiteral("Kest"), db.params());
        m_people = std::make_unique<Table>(m_session.database(QStringLiteral("Kest")),
                                           catalog.tableName(CatalogTable::People));
        m_people->open();
    }

    void set(const QString &userId, const QString &field, const QString &value)
    {
        // If locate fails, QVERIFY marks the test failed and returns from set without editing.
        QVERIFY(m_people->locate({m_catalog.fields().person}, {userId}));
        m_people->edit();
        m_people->fieldByName(field)->setValue(value);
        m_people->post();
    }

    QString get(const QString &userId, const QString &field)
    {
        if (!m_people->locate({m_catalog.fields().person}, {userId}))
            return QStringLiteral("<none>");
        return m_people->fieldByName(field)->asString();
    }

private:
    // Held by reference, so the catalog must outlive this object.
    const TCatalog &m_catalog;
    Session m_session;
    std::unique_ptr<Table> m_people;
};

// The sections of a settings text with their lines, blank lines left out.
QStringList entries(const QString &text)
{
    // Splits on LF or CR LF and drops blank lines, so comparisons ignore line ends and the spacing
    // between sections.
    QStringList result;
    for (const QString &line : text.split(QRegularExpression(QStringLiteral("\r?\n")))) {
        if (!line.trimmed().isEmpty())
            result << line;
    }
    return result;
}

// Returns nullptr when prepare fails or the password check does not give LoggedIn, so callers need
// only QVERIFY the result.
std::unique_ptr<TLoginSession> loggedIn(LoginFixture &f, const QString &userId, const QString &password)
{
    auto login = f.login();
    if (!login->prepare())
        return nullptr;
    login->beginDialog();
    login->setLoginId(userId);
    if (login->validate(password) != Outcome::LoggedIn)
        return nullptr;
    return login;
}

} // namespace

class TestUserSettingsStore : public QObject
{
    Q_OBJECT

private slots:
    void merge_data();
    void merge();
    LOGIN_BACKEND_ROWS(logoutStoresTheChangedSettings)
    void logoutStoresTheChangedSettings();
    LOGIN_BACKEND_ROWS(unchangedSettingsAreNotWritten)
    void unchangedSettingsAreNotWritten();
    LOGIN_BACKEND_ROWS(writeBetweenReadAndPostIsMergedAgain)
    void writeBetweenReadAndPostIsMergedAgain();
    LOGIN_BACKEND_ROWS(changeOfUserStoresTheLeavingUsersSettings)
    void changeOfUserStoresTheLeavingUsersSettings();
    LOGIN_BACKEND_ROWS(vanishedUserIsReported)
    void vanishedUserIsReported();
};

void TestUserSettingsStore::merge_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("ours");
    QTest::addColumn<QString>("theirs");
    QTest::addColumn<QString>("merged");

    // Two sections, A and B; each row gives the base, our text, their text and the expected merge.
    const QString base = "[A]\na=1\n\n[B]\nb=1";
    QTest::newRow("nobody changed anything") << base << base << base << base;
    QTest::newRow("only we changed") << base << "[A]\na=2\n\n[B]\nb=1" << base << "[A]\na=2\n\n[B]\nb=1";
    QTest::newRow("only they changed") << base << base << "[A]\na=1\n\n[B]\nb=9" << "[A]\na=1\n\n[B]\nb=9";
    QTest::newRow("each a section of their own") << base << "[A]\na=2\n\n[B]\nb=1" << "[A]\na=1\n\n[B]\nb=9"
                                                << "[A]\na=2\n\n[B]\nb=9";
    // Both sides changed A, and our version is kept.
    QTest::newRow("the same section: ours wins") << base << "[A]\na=2\n\n[B]\nb=1" << "[A]\na=3\n\n[B]\nb=1"
                                                << "[A]\na=2\n\n[B]\nb=1";
    // Sections new on both sides are all kept, ours first, then theirs.
    QTest::newRow("we added, they added") << base << base + "\n\n[C]\nc=1" << base + "\n\n[D]\nd=1"
                                         << base + "\n\n[C]\nc=1\n\n[D]\nd=1";
    // We dropped A, which they left unchanged, so A stays dropped while their change to B comes
    // through.
    QTest::newRow("we erased a section") << base << "[B]\nb=1" << "[A]\na=1\n\n[B]\nb=9" << "[B]\nb=9";
    // They dropped B, which we left unchanged, so B is dropped and our A is kept.
    QTest::newRow("they erased a section") << base << "[A]\na=2\n\n[B]\nb=1" << "[A]\na=1" << "[A]\na=2";
    // Each section keeps the header spelling of the side whose version wins: [a] from us, [b] from
    // them.
    QTest::newRow("section names without regard to case") << base << "[a]\na=2\n\n[B]\nb=1" << "[A]\na=1\n\n[b]\nb=9"
                                                          << "[a]\na=2\n\n[b]\nb=9";
    // Our extra blank lines count as no change to A or B, so only their change to B shows, and the
    // result equals their text.
    QTest::newRow("blank lines are no change") << base << "[A]\na=1\n\n\n[B]\nb=1\n\n" << "[A]\na=1\n\n[B]\nb=9"
                                              << "[A]\na=1\n\n[B]\nb=9";
    // Lines before the first header act as a section of their own; the output puts a blank line
    // between sections.
    QTest::newRow("lines before the first header") << "x=1\n[A]\na=1" << "x=2\n[A]\na=1" << "x=1\n[A]\na=3"
                                                  << "x=2\n\n[A]\na=3";
    // With an empty base, every section on either side counts as added.
    QTest::newRow("from an empty text") << "" << "[A]\na=1" << "[B]\nb=1" << "[A]\na=1\n\n[B]\nb=1";
}

void TestUserSettingsStore::merge()
{
    QFETCH(QString, base);
    QFETCH(QString, ours);
    QFETCH(QString, theirs);
    QFETCH(QString, merged);
    const QStringList result = SettingsTextMerge::merge(lines(base), lines(ours), lines(theirs));
    QCOMPARE(result.join(u'\n'), merged);
    // sameSections must treat the blank lines appended here as no difference.
    QVERIFY(SettingsTextMerge::sameSections(result, lines(merged + "\n\n")));
}

void TestUserSettingsStore::logoutStoresTheChangedSettings()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LoginFixture f(*db);
    const TFieldNames &names = f.catalog.fields();
    TPersonRow jane{"JSMITH", "User", "pw"};
    jane.settings = "[Settings]\r\nToolBarHints=0\r\n\r\n[Restriction]\r\nOWNER_.1=JSMITH\r\n";
    f.addPeople({jane});
    auto login = loggedIn(f, "JSMITH", "pw");
    QVERIFY(login);
    // One Login row exists while the session is open; logout must remove it.
    QCOMPARE(f.count(CatalogTable::Login), 1);

    // Meanwhile the administrator changes the user's address and restriction.
    OtherSession admin(*db, f.catalog);
    admin.set("JSMITH", names.email, "jane@example.org");
    // Their change: Restriction now names RPATEL, and a Notify section is added.
    admin.set("JSMITH", names.settings,
              "[Settings]\r\nToolBarHints=0\r\n\r\n[Restriction]\r\nOWNER_.1=RPATEL\r\n\r\n[Notify]\r\n7=1\r\n");

    f.userSettings.WriteBool("Settings", "FieldHints", false);
    // Our change: FieldHints in Settings, and a new Log:DefaultColumns section.
    f.userSettings.WriteInteger("Log:DefaultColumns", "Title_", 120);
    // Records message boxes instead of showing them; a clean logout must raise none.
    MessageBoxRecorder boxes;
    login->logout();
    QVERIFY2(boxes.requests().isEmpty(), qPrintable(boxes.captions().join(", ")));

    // Ours where this session changed a section, theirs everywhere else.
    const QString stored = admin.get("JSMITH", names.settings);
    // Settings and Log:DefaultColumns come from us, Restriction and Notify from them; our sections
    // come first, then the ones only they added.
    QCOMPARE(entries(stored), (QStringList{"[Settings]", "ToolBarHints=0", "FieldHints=0", "[Restriction]",
                                           "OWNER_.1=RPATEL", "[Log:DefaultColumns]", "Title_=120", "[Notify]", "7=1"}));
    QVERIFY2(stored.contains("\r\n"), "memo texts keep their CR LF line ends");
    // Only the settings field is written back, so the address the administrator set survives.
    QCOMPARE(admin.get("JSMITH", names.email), QStringLiteral("jane@example.org"));
    QCOMPARE(f.count(CatalogTable::Login), 0);
}

void TestUserSettingsStore::unchangedSettingsAreNotWritten()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LoginFixture f(*db);
    TPersonRow jane{"JSMITH", "User", "pw"};
    jane.settings = "[Settings]\r\nToolBarHints=0\r\n";
    f.addPeople({jane});
    auto login = loggedIn(f, "JSMITH", "pw");
    QVERIFY(login);
    OtherSession admin(*db, f.catalog);
    // Nothing changed here: what another session stored meanwhile stays as it is.
    const QString theirs = "[Settings]\r\nToolBarHints=-1\r\n";
    admin.set("JSMITH", f.catalog.fields().settings, theirs);
    bool edited = false;
    // Any edit of the People row by the store would set this flag.
    login->peopleTable()->afterEdit = [&edited](Dataset &) { edited = true; };
    // storeUserSettings reports success even when it finds nothing to write.
    QVERIFY(login->storeUserSettings());
    login->logout();
    QVERIFY(!edited);
    QCOMPARE(admin.get("JSMITH", f.catalog.fields().settings), theirs);
}

void TestUserSettingsStore::writeBetweenReadAndPostIsMergedAgain()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LoginFixture f(*db);
    const QString settingsField = f.catalog.fields().settings;
    TPersonRow jane{"JSMITH", "User", "pw"};
    jane.settings = "[Settings]\r\nToolBarHints=0\r\n";
    f.addPeople({jane});
    auto login = loggedIn(f, "JSMITH", "pw");
    QVERIFY(login);
    OtherSession admin(*db, f.catalog);

    // The administrator writes the field after this session read the row and before it posts.
    int edits = 0;
    // The first edit triggers the administrator's write. A second edit, making 2 in all, shows
    // that the store saw the changed row and merged against it again before posting.
    login->peopleTable()->afterEdit = [&](Dataset &) {
        if (++edits == 1)
            admin.set("JSMITH", settingsField, "[Settings]\r\nToolBarHints=0\r\n\r\n[Restriction]\r\nOWNER_.1=X\r\n");
    };
    f.userSettings.WriteBool("Settings", "LongHints", false);
    MessageBoxRecorder boxes;
    QVERIFY(login->storeUserSettings());
    QVERIFY(boxes.requests().isEmpty());
    QCOMPARE(edits, 2);
    QCOMPARE(entries(admin.get("JSMITH", settingsField)),
             (QStringList{"[Settings]", "ToolBarHints=0", "LongHints=0", "[Restriction]", "OWNER_.1=X"}));
    // The session now holds what it stored.
    QCOMPARE(f.userSettings.ReadString("Restriction", "OWNER_.1", ""), QStringLiteral("X"));
}

void TestUserSettingsStore::changeOfUserStoresTheLeavingUsersSettings()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LoginFixture f(*db);
    f.addPeople({{"JSMITH", "User", "pw"}, {"RPATEL", "User", "pw2"}});
    auto login = loggedIn(f, "JSMITH", "pw");
    QVERIFY(login);
    f.userSettings.WriteBool("Settings", "FieldHints", false);
    // The callback plays the new login dialog and returns 1 on success and 2 otherwise; changeUser
    // must return that 1 here.
    const int result = login->changeUser([&] {
        login->beginDialog();
        login->setLoginId("RPATEL");
        return login->validate("pw2") == Outcome::LoggedIn ? 1 : 2;
    });
    QCOMPARE(result, 1);
    QCOMPARE(f.info.userId, QStringLiteral("RPATEL"));
    OtherSession admin(*db, f.catalog);
    // The leaving user's FieldHints change was stored in their own row.
    QVERIFY(admin.get("JSMITH", f.catalog.fields().settings).contains("FieldHints=0"));
    // The new user's settings are their own.
    QVERIFY(f.userSettings.ReadBool("Settings", "FieldHints", true));
    QVERIFY(!admin.get("RPATEL", f.catalog.fields().settings).contains("FieldHints"));
}

void TestUserSettingsStore::vanishedUserIsReported()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LoginFixture f(*db);
    f.addPeople({{"JSMITH", "User", "pw"}, {"ADMIN", "System", "pw"}});
    auto login = loggedIn(f, "JSMITH", "pw");
    QVERIFY(login);
    // Deletes the user's row with plain SQL, outside the logged-in session.
    f.database->connection().execute(QStringLiteral("DELETE FROM %1 WHERE %2 = 'JSMITH'")
                                         .arg(f.catalog.tableName(CatalogTable::People), f.catalog.fields().person));
    f.userSettings.WriteBool("Settings", "FieldHints", false);
    MessageBoxRecorder boxes;
    // Storing for a row that no longer exists fails, with one box whose text names the user.
    QVERIFY(!login->storeUserSettings());
    QCOMPARE(boxes.captions(), QStringList{"Cannot Save User Settings"});
    QVERIFY(boxes.requests().first().text.contains("JSMITH"));
    // Only ADMIN remains, so the store did not create the row again.
    QCOMPARE(f.count(CatalogTable::People), 1);
}

QTEST_GUILESS_MAIN(TestUserSettingsStore)
#include "test_user_settings_store.moc"
