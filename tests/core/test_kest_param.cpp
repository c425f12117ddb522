// The client's command line: canonical switch forms, values, bare settings
// files, and the two boxes a bad command line gets.

#include "core/kest_param.h"
#include "support/message_box_recorder.h"

#include <QtTest>

class TestKestParam : public QObject
{
    Q_OBJECT

private slots:
    void canonicalForm_data();
    void canonicalForm();
    void parse_data();
    void parse();
    void unknownSwitchIsReportedAndSkipped();
    void missingValueEndsTheParse();
};

void TestKestParam::canonicalForm_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("canonical");
    // The first letter is upper-cased and all the others lower-cased, whether or not a slash
    // leads. A lone slash or an empty argument stays as given.
    QTest::newRow("small letters") << "/trace" << "/Trace";
    QTest::newRow("capitals") << "/TRACEFILE" << "/Tracefile";
    QTest::newRow("short") << "/tf" << "/Tf";
    QTest::newRow("no slash") << "other.INI" << "Other.ini";
    QTest::newRow("slash only") << "/" << "/";
    QTest::newRow("empty") << "" << "";
}

void TestKestParam::canonicalForm()
{
    QFETCH(QString, argument);
    QFETCH(QString, canonical);
    QCOMPARE(TKestParam::CanonicalForm(argument), canonical);
}

void TestKestParam::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("settingsFile");
    QTest::addColumn<QString>("serverDirectory");
    QTest::addColumn<bool>("traceWindow");
    QTest::addColumn<bool>("traceFile");
    QTest::addColumn<bool>("sqlMode");
    QTest::addColumn<int>("haltStage");
    QTest::addColumn<bool>("hideSplash");
    QTest::addColumn<bool>("splashNormal");

    QTest::newRow("nothing") << QStringList{} << "" << "" << false << false << false << 0 << false << false;
    // /Trace and /T turn on the trace window and also hide the splash.
    QTest::newRow("/trace hides the splash")
        << QStringList{"/trace"} << "" << "" << true << false << false << 0 << true << false;
    QTest::newRow("/T") << QStringList{"/T"} << "" << "" << true << false << false << 0 << true << false;
    QTest::newRow("/Tf and /Tracefile")
        << QStringList{"/TF", "/tracefile"} << "" << "" << false << true << false << 0 << false << false;
    // /P and /Path take the next argument as the server directory; /F takes it as the settings
    // file.
    QTest::newRow("/P takes the next argument")
        << QStringList{"/p", "/srv/kest"} << "" << "/srv/kest" << false << false << false << 0 << false << false;
    QTest::newRow("/Path") << QStringList{"/PATH", "S:\\Kest"} << "" << "S:\\Kest" << false << false << false << 0
                           << false << false;
    QTest::newRow("/File") << QStringList{"/f", "Other.ini"} << "Other.ini" << "" << false << false << false << 0
                           << false << false;
    // An argument that is no known switch becomes the settings file. A Unix absolute path is not
    // mistaken for a switch despite its leading slash.
    QTest::newRow("Windows bare argument")
        << QStringList{"C:\\Data\\Other.ini"} << "C:\\Data\\Other.ini" << "" << false << false << false << 0
        << false << false;
    QTest::newRow("Unix bare argument is a path, not a switch")
        << QStringList{"/data/Other.ini"} << "/data/Other.ini" << "" << false << false << false << 0 << false
        << false;
    QTest::newRow("/Sql") << QStringList{"/SQL"} << "" << "" << false << false << true << 0 << false << false;
    QTest::newRow("/Halt 5") << QStringList{"/halt", "5"} << "" << "" << false << false << false << 5 << false
                             << false;
    // The non-number is still consumed as /Halt's value, so it does not become the settings file,
    // and the stage stays 0.
    QTest::newRow("/Halt with a non-number has no effect")
        << QStringList{"/Halt", "soon"} << "" << "" << false << false << false << 0 << false << false;
    QTest::newRow("/Hidesplash /Splashnormal")
        << QStringList{"/hidesplash", "/splashNORMAL"} << "" << "" << false << false << false << 0 << true << true;
    // Each settings file, bare or after /F, overwrites the one before.
    QTest::newRow("last settings file wins")
        << QStringList{"a.ini", "/F", "b.ini"} << "b.ini" << "" << false << false << false << 0 << false << false;
}

void TestKestParam::parse()
{
    QFETCH(QStringList, arguments);
    MessageBoxRecorder boxes;
    TKestParam parser;
    // A valid command line parses with no box shown.
    QVERIFY(parser.Parse(arguments));
    QVERIFY(boxes.requests().isEmpty());

    const TKestParams &p = parser.Params();
    QTEST(p.settingsFile, "settingsFile");
    QTEST(p.serverDirectory, "serverDirectory");
    // serverFromCommandLine is set exactly when the arguments gave a server directory.
    QCOMPARE(p.serverFromCommandLine, !p.serverDirectory.isEmpty());
    QTEST(p.traceWindow, "traceWindow");
    QTEST(p.traceFile, "traceFile");
    QTEST(p.sqlMode, "sqlMode");
    QTEST(p.haltStage, "haltStage");
    QTEST(p.hideSplash, "hideSplash");
    QTEST(p.splashNormal, "splashNormal");
}

void TestKestParam::unknownSwitchIsReportedAndSkipped()
{
    MessageBoxRecorder boxes;
    TKestParam parser;
    // Each unknown switch shows one box whose text is the argument, and parsing goes on, so /Sql
    // after /X still applies.
    QVERIFY(parser.Parse({"/X", "/Sql", "/nonsense"}));
    QCOMPARE(boxes.captions(), (QStringList{"Invalid Argument", "Invalid Argument"}));
    QCOMPARE(boxes.requests().at(0).text, QStringLiteral("/X"));
    QCOMPARE(boxes.requests().at(1).text, QStringLiteral("/nonsense"));
    QVERIFY(parser.Params().sqlMode);
}

void TestKestParam::missingValueEndsTheParse()
{
    MessageBoxRecorder boxes;
    TKestParam parser;
    // A value switch at the end shows a stop box and makes Parse return false, even though /Sql
    // before it was valid.
    QVERIFY(!parser.Parse({"/Sql", "/p"}));
    QCOMPARE(boxes.captions(), QStringList{"Required Argument Missing"});
    QCOMPARE(boxes.requests().at(0).text, QStringLiteral("Required argument missing/P"));
    QCOMPARE(boxes.requests().at(0).icon, int(MsgIconStop));
}

QTEST_GUILESS_MAIN(TestKestParam)
#include "test_kest_param.moc"
