// The per-user temporary folder refuses what would let another user read the
// trace or redirect it.

#include "core/kest_error.h"
#include "core/private_temp_dir.h"

#include <QTemporaryDir>
#include <QtTest>

class TestPrivateTempDir : public QObject
{
    Q_OBJECT

private slots:
    void createsAFolderOnlyTheUserCanOpen();
    void closesAnOpenFolderOfTheUser();
    void refusesALinkOrAFile();
};

void TestPrivateTempDir::createsAFolderOnlyTheUserCanOpen()
{
    QTemporaryDir base;
    const QString path = ensurePrivateDirectory(base.filePath("kest-test"));
    const QFileInfo info(path);
    QVERIFY(info.isDir());
    QCOMPARE(info.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
             QFile::Permissions());
    QCOMPARE(ensurePrivateDirectory(path), path); // a second call accepts it
}

void TestPrivateTempDir::closesAnOpenFolderOfTheUser()
{
    QTemporaryDir base;
    const QString path = base.filePath("open");
    QVERIFY(QDir().mkdir(path));
    QFile::setPermissions(path, QFile::Permissions(0x7777));
    ensurePrivateDirectory(path);
    QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::WriteOther), QFile::Permissions());
}

void TestPrivateTempDir::refusesALinkOrAFile()
{
    QTemporaryDir base;
    const QString target = base.filePath("elsewhere");
    QVERIFY(QDir().mkdir(target));
    const QString link = base.filePath("planted");
    QVERIFY(QFile::link(target, link));
    QVERIFY_THROWS_EXCEPTION(KestError, ensurePrivateDirectory(link));

    const QString file = base.filePath("afile");
    QFile(file).open(QIODevice::WriteOnly);
    QVERIFY_THROWS_EXCEPTION(KestError, ensurePrivateDirectory(file));
}

QTEST_GUILESS_MAIN(TestPrivateTempDir)
#include "test_private_temp_dir.moc"
