// The loader of the modules: the real ones load and answer, and a module folder without the
// module, with a file that is no library, or with another module under the name, gives the
// user's message and no interface.

#include "modules.h"
#include "networkmodule.h"
#include "pagesmodule.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestModules : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { Modules::setFolder(QString()); }
    void builtModulesLoad();
    void brokenFolder_data();
    void brokenFolder();
    void providedEntryNeedsNoFile();
};

void TestModules::builtModulesLoad()
{
    Modules::setFolder(QStringLiteral(KQ_MODULE_DIR));
    QString error;
    NetworkModule *network = networkModule(&error);
    QVERIFY2(network, qPrintable(error));
    QCOMPARE(networkModule(), network);
    // Its own answer, not a stand-in: nothing listens on port 9 here.
    QVERIFY(!network->canConnect(QUrl(QStringLiteral("http://127.0.0.1:9/")), 2000));
    QVERIFY2(pagesModule(&error), qPrintable(error));
}

void TestModules::brokenFolder_data()
{
    QTest::addColumn<QString>("copyOf"); // what is put there as libkqnetwork.so
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("otherVersion"); // the copy says it was built for other interfaces
    QTest::addColumn<QString>("reason");
    const QString network = QStringLiteral(KQ_MODULE_DIR "/libkqnetwork.so");
    QTest::newRow("missing") << QString() << QByteArray() << false
                             << QStringLiteral("找不到模块文件 libkqnetwork.so");
    QTest::newRow("not a library") << QString()
                                   << QByteArray("\x7f"
                                                 "ELF, but not really")
                                   << false << QStringLiteral("无法加载");
    QTest::newRow("another module under the name")
        << QStringLiteral(KQ_MODULE_DIR "/libkqpages.so") << QByteArray() << false
        << QStringLiteral("不是本程序的模块");
    QTest::newRow("built for another version")
        << network << QByteArray() << true << QStringLiteral("属于另一版本的程序");
}

void TestModules::brokenFolder()
{
    QFETCH(QString, copyOf);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, otherVersion);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("libkqnetwork.so"));
    if (!copyOf.isEmpty()) QVERIFY(QFile::copy(copyOf, target));
    if (otherVersion) {
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        bytes = f.readAll();
        f.close();
        const QByteArray abi(KQ_MODULE_ABI);
        QCOMPARE(bytes.count(abi), 1);
        bytes.replace(abi, QByteArray(abi.size(), 'x'));
        QFile::remove(target);
    }
    if (!bytes.isEmpty()) {
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    Modules::setFolder(dir.path());
    QString error;
    QVERIFY(!networkModule(&error));
    QVERIFY2(error.startsWith(QStringLiteral("网络与同步模块不可用：")), qPrintable(error));
    QVERIFY2(error.endsWith(QStringLiteral("。记事本的其他功能不受影响。")), qPrintable(error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    // A failure is not kept: the module put there afterwards is loaded. (A library loaded once
    // stays mapped under its path, so only where none was loaded.)
    if (!copyOf.isEmpty()) return;
    QFile::remove(target);
    QVERIFY(QFile::copy(QStringLiteral(KQ_MODULE_DIR "/libkqnetwork.so"), target));
    QVERIFY2(networkModule(&error), qPrintable(error));
}

void TestModules::providedEntryNeedsNoFile()
{
    QTemporaryDir empty;
    Modules::setFolder(empty.path());
    static int instance;
    Modules::provide("kqpages", &instance);
    QCOMPARE(static_cast<void *>(pagesModule()), static_cast<void *>(&instance));
}

QTEST_MAIN(TestModules)
#include "tst_modules.moc"
