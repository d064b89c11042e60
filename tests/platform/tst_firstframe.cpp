#include "firstframe.h"

#include <QTest>
#include <QWidget>

namespace
{

// A window that writes its paints into the same log as the work.
class LoggingWindow : public QWidget
{
public:
    explicit LoggingWindow(QStringList &log) : m_log(log) { resize(200, 100); }

protected:
    void paintEvent(QPaintEvent *) override { m_log << QStringLiteral("paint"); }

private:
    QStringList &m_log;
};

} // namespace

class TstFirstFrame : public QObject
{
    Q_OBJECT
private slots:
    void workFollowsTheFirstFrame_data()
    {
        QTest::addColumn<bool>("show");
        QTest::addColumn<bool>("deleteWindow");
        QTest::addColumn<int>("runs");
        QTest::newRow("shown: after its first paint, once") << true << false << 1;
        QTest::newRow("never painted: after the fallback") << false << false << 1;
        QTest::newRow("window gone first: never") << false << true << 0;
    }
    void workFollowsTheFirstFrame()
    {
        QFETCH(bool, show);
        QFETCH(bool, deleteWindow);
        QFETCH(int, runs);
        QStringList log;
        auto window = std::make_unique<LoggingWindow>(log);
        constexpr int fallbackMs = 300;
        FirstFrame::then(
            window.get(), [&log] { log << QStringLiteral("work"); }, fallbackMs);
        if (show) {
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        }
        if (deleteWindow) window.reset();
        // Past the fallback, with a later frame: neither runs the work again.
        QTest::qWait(fallbackMs * 2);
        if (show) {
            window->repaint();
            QTest::qWait(50);
        }
        QCOMPARE(log.count(u"work"_qs), runs);
        if (show) {
            QVERIFY(log.contains(u"paint"_qs));
            QVERIFY(log.indexOf(u"paint"_qs) < log.indexOf(u"work"_qs));
        }
    }
};

QTEST_MAIN(TstFirstFrame)
#include "tst_firstframe.moc"
