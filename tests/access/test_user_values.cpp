// Values that depend on the user: the "[$Current User]" variable, and the
// profile a login takes and the People grid shows.

#include "access/login_info.h"
#include "access/user_profile.h"
#include "access/user_variable.h"

#include <QtTest>

// Each slot ending in _data fills a table of rows, and Qt Test runs the slot of the same name
// without the suffix once for each row.
class TestUserValues : public QObject
{
    Q_OBJECT

private slots:
    void substitute_data();
    void substitute();
    void profile_data();
    void profile();
    void storedProfileTypeKeepsTheNotificationFlag_data();
    void storedProfileTypeKeepsTheNotificationFlag();
};

void TestUserValues::substitute_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("current user") << "[$Current User]" << "RPATEL";
    // The variable name is matched without regard to case, so the lower-case spelling gives the
    // same user.
    QTest::newRow("name in other case") << "[$current user]" << "RPATEL";
    QTest::newRow("plain value") << "JSMITH" << "JSMITH";
    QTest::newRow("empty") << "" << "";
    // Only the current-user variable is replaced; another bracketed variable comes back exactly as
    // written.
    QTest::newRow("unknown variable stays") << "[$Today]" << "[$Today]";
    // The variable must be the whole value: any text before it leaves the value untouched.
    QTest::newRow("not the whole value") << "x[$Current User]" << "x[$Current User]";
    QTest::newRow("unclosed") << "[$Current User" << "[$Current User";
}

void TestUserValues::substitute()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    // The two-argument form takes the user id directly.
    QCOMPARE(UserVariable::substitute(value, "RPATEL"), expected);
    // isVariable is expected to follow the bracket shape alone: "[$Today]" counts as a variable
    // although substitute leaves it, while "x[$Current User]", the unclosed value and the empty
    // value do not.
    QCOMPARE(UserVariable::isVariable(value), value.startsWith("[$") && value.endsWith("]"));
    // The one-argument form reads the user from loginInfo(), so the id is set there first and must
    // give the same result as passing "RPATEL".
    loginInfo().userId = "RPATEL";
    QCOMPARE(UserVariable::substitute(value), expected);
}

void TestUserValues::profile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("loginFile");
    QTest::addColumn<int>("loginType");
    QTest::addColumn<QString>("display");

    const QString def = "/srv/kest/Default.ats";
    // Type 0 comes out as type 1 with the shared default path.
    QTest::newRow("type 0 counts as default") << "" << 0 << def << 1 << "Default";
    QTest::newRow("default without file") << "" << 1 << def << 1 << "Default";
    // A private profile keeps its empty file, and the grid shows the word "Private" rather than a
    // path.
    QTest::newRow("private without file") << "" << 2 << "" << 2 << "Private";
    QTest::newRow("private with file") << "/srv/kest/Mine.ats" << 2 << "/srv/kest/Mine.ats" << 2 << "Private";
    // A named profile (type 3) keeps its file, and the grid shows that path.
    QTest::newRow("named file") << "/srv/kest/Team.ats" << 3 << "/srv/kest/Team.ats" << 3 << "/srv/kest/Team.ats";
    // Type 3 with no file falls back to the default profile.
    QTest::newRow("named type without file") << "" << 3 << def << 1 << "Default";
    // A named file that is the shared default is the default profile, so saving never writes over it.
    QTest::newRow("the default file under another type") << "/srv/kest/./Default.ats" << 3 << def << 1 << "Default";
    // A bare file name equal to the default's file name is also taken as the default.
    QTest::newRow("the default file by its bare name") << "Default.ats" << 3 << def << 1 << "Default";
    // Another bare name is kept as given; it is not turned into a path in the default's folder.
    QTest::newRow("another file in the default's folder") << "Team.ats" << 3 << "Team.ats" << 3 << "Team.ats";
    // Bit 0x8000 (the notification flag) is no part of the type.
    QTest::newRow("notification flag alone") << "" << 0x8000 << def << 1 << "Default";
    // The flag is masked off before the type is read, so 0x8002 acts as type 2.
    QTest::newRow("notification flag, private") << "" << 0x8002 << "" << 2 << "Private";
    QTest::newRow("notification flag, named file") << "/srv/kest/Team.ats" << 0x8003 << "/srv/kest/Team.ats" << 3
                                                   << "/srv/kest/Team.ats";
}

void TestUserValues::profile()
{
    QFETCH(QString, file);
    QFETCH(int, type);
    QFETCH(QString, loginFile);
    QFETCH(int, loginType);
    QFETCH(QString, display);
    const QString def = "/srv/kest/Default.ats";
    // fromRow's result is compared member by member with a TUserProfile built from the expected
    // file and type.
    QCOMPARE(UserProfile::fromRow(file, type, def), (TUserProfile{loginFile, loginType}));
    QCOMPARE(UserProfile::display(file, type, def), display);
}

void TestUserValues::storedProfileTypeKeepsTheNotificationFlag_data()
{
    QTest::addColumn<int>("old");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("stored");
    QTest::newRow("no flag") << 1 << 2 << 2;
    // Only the flag bit of old survives: 0x8001 & 0x8000 = 0x8000, and adding type 2 gives 0x8002.
    QTest::newRow("flag kept") << 0x8001 << 2 << 0x8002;
    // The flag bit carried by the new type is dropped (0x8002 & 0x7FFF = 2), and old value 3 has
    // no flag to keep.
    QTest::newRow("flag not set by the type") << 3 << 0x8002 << 2;
    // From 0x8003 only 0x8000 is kept, so with type 1 the stored value is 0x8001.
    QTest::newRow("other bits of the old value go") << 0x8003 << 1 << 0x8001;
}

void TestUserValues::storedProfileTypeKeepsTheNotificationFlag()
{
    QFETCH(int, old);
    QFETCH(int, type);
    QFETCH(int, stored);
    QCOMPARE(UserProfile::storedType(old, type), stored);
    // typeOf removes the flag again, so it must give back the type without bit 0x8000; for
    // example, stored 0x8002 gives 2.
    QCOMPARE(UserProfile::typeOf(stored), type & 0x7FFF);
}

// Builds main around a QCoreApplication, since no widgets are involved.
QTEST_GUILESS_MAIN(TestUserValues)
#include "test_user_values.moc"
