// The People table as grids show it: the profile text in the place of
// _Inactive, the hidden status number, the private fields hidden.

#include "access/people_fields.h"
#include "login_fixture.h"

using namespace Engine;

// Checks how People rows are shown to grids: the profile text column, the status number, which raw
// fields are hidden, and where the profile text column sits.
class TestPeopleFields : public QObject
{
    Q_OBJECT

private slots:
    LOGIN_BACKEND_ROWS(calculatedFieldsShowProfileAndStatus)
    void calculatedFieldsShowProfileAndStatus();
};

void TestPeopleFields::calculatedFieldsShowProfileAndStatus()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LoginFixture f(*db);
    const QString defaultFile = f.environment.defaultTabSettingsFile;
    TPersonRow admin{"ADMIN", "System"};
    TPersonRow inactive{"GONE", "User"};
    // An inactive row that is not ADMIN gets status number 1; with no profile type set, its
    // profile text is "Default".
    inactive.inactive = 1;
    TPersonRow manager{"MBOSS", "Manager"};
    // Profile type 3 with a file other than the default shows that file as the profile text;
    // Manager is no known group, so MBOSS gets status number 3.
    manager.profile = "/server/Team.ats";
    manager.profileType = 3;
    TPersonRow privateUser{"PRIV", "admin"};
    // Profile type 2 shows "Private"; the group name "admin" is matched without regard to case,
    // giving status number 2.
    privateUser.profileType = 2;
    TPersonRow onDefault{"ONDEF", "Guest"};
    // Type 3 naming the file that the install callback returns is shown as "Default", not as the
    // path.
    onDefault.profile = defaultFile;
    onDefault.profileType = 3;
    // Bit 0x8000 is the notification flag, no part of the profile type.
    TPersonRow notified{"NOTIFIED", "User"};
    // With the flag masked off the type is 2, so NOTIFIED reads "Private" just as an unflagged row
    // would.
    notified.profileType = 0x8000 | 2;
    TPersonRow notifiedTeam{"TEAM", "User"};
    notifiedTeam.profile = "/server/Team.ats";
    notifiedTeam.profileType = 0x8000 | 3;
    f.addPeople({admin, inactive, manager, privateUser, onDefault, notified, notifiedTeam});

    const TFieldNames &names = f.catalog.fields();
    Table people(f.database, f.catalog.tableName(CatalogTable::People));
    int earlierHandler = 0;
    // Counts calls of a handler set before install, to show that install keeps calling it rather
    // than replacing it.
    people.onCalcFields = [&](Dataset &) { ++earlierHandler; };
    // The lambda supplies the default tab settings file that each row's profile is compared
    // against.
    PeopleFields::install(people, f.catalog, f.permission, [&] { return defaultFile; });
    people.open();

    QMap<QString, QPair<QString, int>> shown;
    // Keyed by person id; each value pairs the shown profile text with the status number.
    for (people.first(); !people.eof(); people.next())
        shown.insert(people.fieldByName(names.person)->asString(),
                     {people.fieldByName(names.tabSettings)->asString(), int(people.fieldByName(names.userType)->asInteger())});
    QCOMPARE(shown.value("ADMIN"), qMakePair(QStringLiteral("Default"), 0));
    QCOMPARE(shown.value("GONE"), qMakePair(QStringLiteral("Default"), 1));
    QCOMPARE(shown.value("MBOSS"), qMakePair(QStringLiteral("/server/Team.ats"), 3));
    QCOMPARE(shown.value("PRIV"), qMakePair(QStringLiteral("Private"), 2));
    QCOMPARE(shown.value("ONDEF"), qMakePair(QStringLiteral("Default"), 3));
    QCOMPARE(shown.value("NOTIFIED"), qMakePair(QStringLiteral("Private"), 2));
    QCOMPARE(shown.value("TEAM"), qMakePair(QStringLiteral("/server/Team.ats"), 2));
    QVERIFY(earlierHandler > 0);

    // These fields are still readable, as the status number read above shows, but must not be
    // visible in grids.
    for (const QString &hidden : {names.profile, names.profileInfo, names.profileType, names.settings, names.password,
                                  names.userType})
        QVERIFY2(!people.fieldByName(hidden)->isVisible(), qPrintable(hidden));
    QVERIFY(people.fieldByName(names.tabSettings)->isVisible());
    const int inactivePlace = people.fieldByName(names.inactive)->position();
    // The profile text column is placed directly before _Inactive.
    QCOMPARE(people.fieldByName(names.tabSettings)->position(), inactivePlace - 1);

    // Reopening keeps one column for the profile text.
    people.close();
    // A second open must neither add the calculated column again nor shift _Inactive.
    people.open();
    QCOMPARE(people.fieldByName(names.inactive)->position(), inactivePlace);
    QCOMPARE(people.fieldByName(names.tabSettings)->position(), inactivePlace - 1);
}

QTEST_GUILESS_MAIN(TestPeopleFields)
#include "test_people_fields.moc"
