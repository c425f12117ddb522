// Permission groups: the four fixed groups, names without regard to case,
// the Guest fallback, rights text, the change event, and the People status number.

#include "access/people_fields.h"
#include "access/permission.h"
#include "core/kest_error.h"

#include <QSignalSpy>
#include <QtTest>

class TestPermission : public QObject
{
    Q_OBJECT

private slots:
    void setGroup_data();
    void setGroup();
    void addingATakenNameFails();
    void userType_data();
    void userType();
};

void TestPermission::setGroup_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("rights");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("rightsText");

    // Guest is the fallback: no rights, level -1 and an empty rights text.
    QTest::newRow("Guest") << "Guest" << "Guest" << 0 << -1 << "";
    QTest::newRow("User") << "User" << "User" << 1 << 0 << "Edit Records";
    // Rights are bits, going by these rows: 1 is Edit Records, 2 is Edit Tables and 4 is Edit
    // Rules. The text lists the set bits in that order.
    QTest::newRow("Admin") << "Admin" << "Admin" << 3 << 1 << "Edit Records, Edit Tables";
    QTest::newRow("System") << "System" << "System" << 7 << 2 << "Edit Records, Edit Tables, Edit Rules";
    // Names are matched without regard to case or a trailing blank; groupName returns the group's
    // own spelling.
    QTest::newRow("small letters") << "admin" << "Admin" << 3 << 1 << "Edit Records, Edit Tables";
    QTest::newRow("capitals and a trailing blank") << "SYSTEM " << "System" << 7 << 2
                                                   << "Edit Records, Edit Tables, Edit Rules";
    // An unknown or empty name selects Guest instead of failing.
    QTest::newRow("not a group") << "Manager" << "Guest" << 0 << -1 << "";
    QTest::newRow("empty") << "" << "Guest" << 0 << -1 << "";
}

void TestPermission::setGroup()
{
    QFETCH(QString, name);
    QFETCH(QString, group);
    QFETCH(int, rights);
    QFETCH(int, level);
    QFETCH(QString, rightsText);

    TQuilPermission permission;
    // The spy is made after this first setGroup, so only the calls under test are counted. Each
    // call counts once, even when the group stays the same.
    permission.setGroup("System");
    QSignalSpy changed(&permission, &TQuilPermission::changed);
    permission.setGroup(name);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(permission.groupName(), group);
    QCOMPARE(permission.rights(), rights);
    QCOMPARE(permission.level(), level);
    // levelOf takes the name as given and must agree with the level that setGroup chose.
    QCOMPARE(permission.levelOf(name), level);
    QCOMPARE(permission.rightsText(), rightsText);
    // RightEditRules is the 4 bit, so it is true for System (7) and false for Admin (3).
    QCOMPARE(permission.hasRight(RightEditRules), (rights & 4) != 0);
    // Setting the same group again still tells the listeners.
    permission.setGroup(name);
    QCOMPARE(changed.count(), 2);
}

void TestPermission::addingATakenNameFails()
{
    TQuilPermission permission;
    // A new permission starts in Guest.
    QCOMPARE(permission.groupName(), QStringLiteral("Guest"));
    try {
        // The fixed User group already holds this name, whatever its case, so addGroup throws a
        // KestError quoting the name as given.
        permission.addGroup("user", 1, 0);
        QFAIL("a second User group was added");
    } catch (const KestError &error) {
        QCOMPARE(error.message(), QStringLiteral("Groupname aleady Exists: user"));
    }
    permission.addGroup("Auditor", 0, 0);
    // The four fixed groups plus Auditor make five.
    QCOMPARE(permission.groups().size(), 5);
    QCOMPARE(permission.levelOf("AUDITOR"), 0);
}

void TestPermission::userType_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("inactive");
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("type");

    // ADMIN, in any case, gets 0 whatever its group and even when inactive; any other inactive id
    // gets 1; Guest or a name that is no group gets 3; User and admin get 2.
    QTest::newRow("Admin, any group") << "ADMIN" << false << "Guest" << 0;
    QTest::newRow("Admin, inactive") << "admin" << true << "System" << 0;
    QTest::newRow("inactive user") << "JSMITH" << true << "System" << 1;
    QTest::newRow("guest") << "VISITOR" << false << "Guest" << 3;
    QTest::newRow("not a group") << "MBOSS" << false << "Manager" << 3;
    QTest::newRow("user") << "RPATEL" << false << "User" << 2;
    QTest::newRow("admin group in small letters") << "JSMITH" << false << "admin" << 2;
}

void TestPermission::userType()
{
    QFETCH(QString, id);
    QFETCH(bool, inactive);
    QFETCH(QString, group);
    QFETCH(int, type);
    // userType works from the id, the inactive flag and the group name, given a
    // default-constructed permission.
    const TQuilPermission permission;
    QCOMPARE(PeopleFields::userType(id, inactive, group, permission), type);
}

QTEST_GUILESS_MAIN(TestPermission)
#include "test_permission.moc"
