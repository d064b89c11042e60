#include "instancelock.h"

#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// One notebook per data folder: the kernel's lock decides, whatever file a run that ended left
// behind, and programs of earlier versions (QLockFile) and this one keep each other out.
class TstInstanceLock : public QObject
{
    Q_OBJECT

private slots:
    void takenOrRefused_data();
    void takenOrRefused();
    void holderKilled();
};

namespace
{

QByteArray hintOf(qint64 pid)
{
    return QByteArray::number(pid) + '\n' + QCoreApplication::applicationName().toUtf8() + '\n' +
           QSysInfo::machineHostName().toUtf8() + '\n';
}

} // namespace

void TstInstanceLock::takenOrRefused_data()
{
    QTest::addColumn<QString>("before"); // what the folder holds when the lock is tried
    QTest::addColumn<bool>("taken");
    QTest::addColumn<bool>("leftBehind");
    QTest::newRow("no file") << "none" << true << false;
    QTest::newRow("a killed run's file") << "dead" << true << true;
    // A power cut can leave the file without its text: no owner to be found in it.
    QTest::newRow("an empty file") << "empty" << true << true;
    // The id of a live process (this one) in a file nobody holds: ids are used again.
    QTest::newRow("a live process's id, not held") << "live" << true << true;
    QTest::newRow("held by this program") << "held" << false << false;
    QTest::newRow("held by an earlier version") << "earlier" << false << false;
}

void TstInstanceLock::takenOrRefused()
{
    QFETCH(QString, before);
    QFETCH(bool, taken);
    QFETCH(bool, leftBehind);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kqnotebook.lock"));
    TInstanceLock other(path);
    QLockFile earlier(path);
    if (before == u"held") {
        QCOMPARE(other.tryLock(), TInstanceLock::Result::Taken);
    } else if (before == u"earlier") {
        QVERIFY(earlier.tryLock(0));
    } else if (before != u"none") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (before == u"dead") file.write(hintOf(2147483646));
        if (before == u"live") file.write(hintOf(QCoreApplication::applicationPid()));
    }

    TInstanceLock lock(path);
    QCOMPARE(lock.tryLock(),
             taken ? TInstanceLock::Result::Taken : TInstanceLock::Result::HeldByAnother);
    if (!taken) {
        QVERIFY(QFile::exists(path)); // the holder's file stays
        return;
    }
    QCOMPARE(lock.leftByAnEndedRun(), leftBehind);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), hintOf(QCoreApplication::applicationPid()));
    // Neither this program nor an earlier version gets in while it is held.
    TInstanceLock second(path);
    QCOMPARE(second.tryLock(), TInstanceLock::Result::HeldByAnother);
    QLockFile older(path);
    older.setStaleLockTime(0);
    QVERIFY(!older.tryLock(0));
    lock.keepThroughPowerCut();
    lock.unlock();
    QVERIFY(!QFile::exists(path));
    TInstanceLock next(path);
    QCOMPARE(next.tryLock(), TInstanceLock::Result::Taken);
    QVERIFY(!next.leftByAnEndedRun());
}

// Another process holds the lock and is killed: its file stays, and the lock is free.
void TstInstanceLock::holderKilled()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kqnotebook.lock"));
    QProcess holder;
    // The lock goes with the process that ends, not with a child it leaves behind.
    holder.start(QStringLiteral("flock"),
                 {QStringLiteral("--exclusive"), QStringLiteral("--no-fork"), path,
                  QStringLiteral("sh"), QStringLiteral("-c"),
                  QStringLiteral("echo held; exec sleep 60")});
    QVERIFY(holder.waitForReadyRead(10000));
    TInstanceLock lock(path);
    QCOMPARE(lock.tryLock(), TInstanceLock::Result::HeldByAnother);
    holder.kill();
    QVERIFY(holder.waitForFinished());
    QVERIFY(QFile::exists(path));
    QCOMPARE(lock.tryLock(), TInstanceLock::Result::Taken);
    QVERIFY(lock.leftByAnEndedRun());
}

QTEST_GUILESS_MAIN(TstInstanceLock)
#include "tst_instancelock.moc"
