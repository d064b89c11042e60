#include "formsize.h"
#include "mainfrm.h"
#include "notestore.h"

#include "fakeservices.h"
#include "programfolder.h"
#include "textfile.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

namespace
{

class EmptyStore : public TNoteStore
{
public:
    EmptyStore() : TNoteStore(QString()) {}
    ReadResult readNote(const QString &) override { return {true, {}, {}}; }
    std::array<QString, 6> saveWeek(const std::array<Slot, 6> &) override { return {}; }
};

constexpr QSize kMinimum(906, 540);

} // namespace

class TstFormSize : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    QStringList m_messages;
    FakeServices m_services;

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        QDir(m_folder.path()).mkpath(QStringLiteral("Data"));
        ProgramFolder::setRoot(m_folder.path());
        m_services.onMessage = [this](const FakeServices::Message &m) { m_messages << m.text; };
    }
    void cleanupTestCase() { ProgramFolder::setRoot({}); }
    void init() { m_messages.clear(); }

    void fittedBounds_data()
    {
        // Left, top, width and height as in the file: four numbers, not a QRect, whose own
        // arithmetic would overflow for the extreme rows.
        QTest::addColumn<QList<int>>("stored");
        QTest::addColumn<QList<QRect>>("available");
        QTest::addColumn<QRect>("expected");
        const QList<QRect> one{{0, 0, 1920, 1040}};
        const int max = std::numeric_limits<int>::max();
        const int min = std::numeric_limits<int>::min();
        QTest::newRow("fits: unchanged")
            << QList<int>{20, 30, 1000, 620} << one << QRect(20, 30, 1000, 620);
        QTest::newRow("huge size") << QList<int>{0, 0, max, max} << one << QRect(0, 0, 1920, 1040);
        QTest::newRow("huge position")
            << QList<int>{max, max, 1000, 620} << one << QRect(1920, 1040, 1000, 620);
        QTest::newRow("most negative position")
            << QList<int>{min, min, 1000, 620} << one << QRect(-1000, -620, 1000, 620);
        QTest::newRow("negative size: the minimum")
            << QList<int>{10, 10, -5, min} << one << QRect(QPoint(10, 10), kMinimum);
        QTest::newRow("screen below the minimum: the minimum wins")
            << QList<int>{0, 0, max, max} << QList<QRect>{{0, 0, 800, 600}}
            << QRect(0, 0, 906, 600);
        QTest::newRow("two screens side by side")
            << QList<int>{0, 0, max, max} << QList<QRect>{{0, 0, 1920, 1040}, {1920, 0, 1280, 1000}}
            << QRect(0, 0, 3200, 1040);
        QTest::newRow("no screen")
            << QList<int>{5, 5, 2000, 2000} << QList<QRect>() << QRect(QPoint(0, 0), kMinimum);
    }
    void fittedBounds()
    {
        QFETCH(QList<int>, stored);
        QFETCH(QList<QRect>, available);
        QFETCH(QRect, expected);
        QCOMPARE(
            FormSize::fittedBounds(stored[0], stored[1], stored[2], stored[3], available, kMinimum),
            expected);
    }

    // The whole start-up path: the window comes up no larger than the screen and on it.
    void extremeFileGivesAWindowOnTheScreen()
    {
        const QString max = QString::number(std::numeric_limits<int>::max());
        QVERIFY(TextFile::writeLines(FormSize::path(), {"1", max, max, max, max, "7"}));
        EmptyStore store;
        TMainFrm frm(store, m_services);
        QVERIFY(frm.FormCreate());
        QVERIFY(m_messages.isEmpty());
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(frm.width(), qMax(frm.minimumWidth(), screen.width()));
        QCOMPARE(frm.height(), qMax(frm.minimumHeight(), screen.height()));
        QVERIFY(screen.intersects(frm.geometry()));
    }

    void hugeLineIsQuotedShort()
    {
        const QString huge(10'000'000, u'x');
        QVERIFY(TextFile::writeLines(FormSize::path(), {"1", huge, "600", "20", "30", "7"}));
        const FormSize::Contents c = FormSize::read();
        QVERIFY(c.error.contains(QStringLiteral("第2行")));
        QVERIFY2(c.error.size() < 200, qPrintable(QString::number(c.error.size())));
        QVERIFY(c.error.contains(QString(79, u'x') + u'…'));
    }
};

QTEST_MAIN(TstFormSize)
#include "tst_formsize.moc"
