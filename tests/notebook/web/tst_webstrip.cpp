/*
 * Tests the web strip's pieces: the links built from a configured host, how the connection state
 * is judged, which page the strip ends on after the network test (remote, local or blank), how
 * page bytes are decoded, link following, the block on local files for remote pages, the
 * suppressed context menu and the shipped page's layout. PageServer serves one fixed HTTP response
 * on the loopback address, so page fetches never leave the machine. initTestCase points the
 * program folder at a temporary directory, and every later test relies on that: local page and
 * help paths resolve under m_dir until cleanupTestCase clears the root.
 */
#include "connectionstate.h"
#include "modules.h"
#include "navigatethr.h"
#include "networkmodule.h"
#include "programfolder.h"
#include "weblinks.h"
#include "weblinkview.h"
#include "webstrip.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>

namespace
{

// Answers every request on 127.0.0.1 with one fixed HTTP response.
class PageServer : public QTcpServer
{
public:
    // The response is built once: status line, content type, a Content-Length taken from the body
    // (a 12-byte body gives "Content-Length: 12") and Connection: close, so the client knows where
    // the body ends.
    PageServer(QByteArray status, QByteArray contentType, QByteArray body)
        : m_response("HTTP/1.1 " + status + "\r\nContent-Type: " + contentType +
                     "\r\nContent-Length: " + QByteArray::number(body.size()) +
                     "\r\nConnection: close\r\n\r\n" + body)
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            // Loops over every pending connection, since several may be queued before this signal
            // is handled.
            while (QTcpSocket *s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    // Answers only once the blank line that ends the request headers has arrived;
                    // requests counts the answered requests, which navigation checks.
                    if (!s->readAll().contains("\r\n\r\n")) return;
                    ++requests;
                    s->write(m_response);
                    s->disconnectFromHost();
                });
                // Each socket deletes itself once the client has gone.
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        // Port 0 by default, so the system picks a free port; url() reads it back through
        // serverPort().
        listen(QHostAddress::LocalHost);
    }
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path));
    }
    int requests = 0;

private:
    QByteArray m_response;
};

// Takes a port the system just handed out and closes it, so nothing listens there and a connection
// to it is refused, as the "connection refused" row needs.
quint16 closedPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    const quint16 port = s.serverPort();
    s.close();
    return port;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // True only when the file opened and every byte was written.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class TestWebStrip : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void links_data();
    void links();
    void configuredHostIsTheBuildSetting();

    void connectionState_data();
    void connectionState();

    void navigation_data();
    void navigation();
    void remoteRequestWaitsAfterTheTest();

    void decodeHtml_data();
    void decodeHtml();

    void linksAreFollowedInTheStrip();
    void remotePageGetsNoLocalFiles();

    void contextMenu_data();
    void contextMenu();

    void shippedPageFillsTheOpening();

private:
    // Serves as the program folder for the whole run; removed with the test object.
    QTemporaryDir m_dir;
    // Path of the local fallback page, which lies inside m_dir.
    QString m_local;
};

void TestWebStrip::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Registers the network module under "kqnetwork" before any test needs it.
    Modules::provide("kqnetwork", kq_network_module());
    ProgramFolder::setRoot(m_dir.path());
    m_local = WebLinks::localPagePath();
    // Confirms the local page path follows the root just set, so tests never touch a real program
    // folder.
    QVERIFY(m_local.startsWith(m_dir.path()));
}

void TestWebStrip::cleanupTestCase()
{
    ProgramFolder::setRoot(QString());
}

void TestWebStrip::links_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("remote"); // empty: no remote page
    QTest::addColumn<QString>("help");   // a path: under the program folder
    QTest::addColumn<QString>("feedback");

    QTest::newRow("no host: shipped pages") << ""
                                            << ""
                                            << "source/help/help.htm"
                                            << "source/help/feedback.htm";
    QTest::newRow("blanks only") << "  "
                                 << ""
                                 << "source/help/help.htm"
                                 << "source/help/feedback.htm";
    QTest::newRow("bare host") << "www.example.org"
                               << "http://www.example.org/rs/KQ3.htm"
                               << "http://www.example.org/help4/kq1.htm"
                               << "http://www.example.org/help4/kq2.htm";
    QTest::newRow("host and port") << " example.org:8080 "
                                   << "http://example.org:8080/rs/KQ3.htm"
                                   << "http://example.org:8080/help4/kq1.htm"
                                   << "http://example.org:8080/help4/kq2.htm";
    QTest::newRow("https with a base path") << "https://example.org/kq/"
                                            << "https://example.org/kq/rs/KQ3.htm"
                                            << "https://example.org/kq/help4/kq1.htm"
                                            << "https://example.org/kq/help4/kq2.htm";
    QTest::newRow("other scheme: unusable") << "ftp://example.org"
                                            << ""
                                            << "source/help/help.htm"
                                            << "source/help/feedback.htm";
}

void TestWebStrip::links()
{
    QFETCH(QString, host);
    QFETCH(QString, remote);
    QFETCH(QString, help);
    QFETCH(QString, feedback);

    QCOMPARE(WebLinks::remotePageUrl(host).toString(), remote);
    // Values starting with "http" are compared as URLs; others are relative to the program folder,
    // e.g. "source/help/help.htm" becomes a file URL under m_dir.
    const auto expect = [this](const QString &s) {
        return s.startsWith(QLatin1String("http")) ? QUrl(s)
                                                   : QUrl::fromLocalFile(m_dir.filePath(s));
    };
    QCOMPARE(WebLinks::helpUrl(host), expect(help));
    QCOMPARE(WebLinks::feedbackUrl(host), expect(feedback));
}

void TestWebStrip::configuredHostIsTheBuildSetting()
{
    // KQ_TEST_WEB_HOST is set by the build; the configured host is its trimmed value, and
    // remotePageUrl() without an argument must use it.
    QCOMPARE(WebLinks::configuredHost(), QStringLiteral(KQ_TEST_WEB_HOST).trimmed());
    QCOMPARE(WebLinks::remotePageUrl(), WebLinks::remotePageUrl(WebLinks::configuredHost()));
}

void TestWebStrip::connectionState_data()
{
    QTest::addColumn<bool>("systemOnline");
    QTest::addColumn<bool>("serverListens");
    QTest::addColumn<int>("expected");

    QTest::newRow("online, server answers") << true << true << int(Connection::Reachable);
    QTest::newRow("online, connection refused") << true << false << int(Connection::Unreachable);
    QTest::newRow("offline: server not tried") << false << true << int(Connection::Offline);
}

void TestWebStrip::connectionState()
{
    QFETCH(bool, systemOnline);
    QFETCH(bool, serverListens);
    QFETCH(int, expected);

    QTcpServer server;
    QUrl url;
    if (serverListens) {
        QVERIFY(server.listen(QHostAddress::LocalHost));
        // The server is never asked to accept; a completed TCP connection is enough for Reachable.
        url = QUrl(QStringLiteral("http://127.0.0.1:%1/rs/KQ3.htm").arg(server.serverPort()));
    } else {
        url = QUrl(QStringLiteral("http://127.0.0.1:%1/rs/KQ3.htm").arg(closedPort()));
    }
    QCOMPARE(int(Connection::stateFor(systemOnline, url, 2000)), expected);
    // Lets the server register any incoming connection, so the offline row can show that stateFor
    // never connected.
    QCoreApplication::processEvents();
    if (!systemOnline) QVERIFY(!server.hasPendingConnections());
}

void TestWebStrip::navigation_data()
{
    QTest::addColumn<QString>("host"); // "server", "refused" (page fetch fails) or ""
    QTest::addColumn<int>("state");    // the network test's answer
    QTest::addColumn<bool>("localPresent");
    QTest::addColumn<QString>("shown"); // "remote", "local" or "blank"

    QTest::newRow("offline, local page") << "server" << int(Connection::Offline) << true << "local";
    QTest::newRow("server unreachable, local page")
        << "server" << int(Connection::Unreachable) << true << "local";
    QTest::newRow("offline, no local page: stays blank")
        << "server" << int(Connection::Offline) << false << "blank";
    QTest::newRow("reachable: remote page")
        << "server" << int(Connection::Reachable) << true << "remote";
    QTest::newRow("reachable, page fetch fails: local page")
        << "refused" << int(Connection::Reachable) << true << "local";
    QTest::newRow("no host: local page, no network test") << "" << -1 << true << "local";
}

void TestWebStrip::navigation()
{
    QFETCH(QString, host);
    QFETCH(int, state);
    QFETCH(bool, localPresent);
    QFETCH(QString, shown);

    QDir().mkpath(QFileInfo(m_local).absolutePath());
    // Removes the page first, so each row starts from its own localPresent.
    QFile::remove(m_local);
    if (localPresent) QVERIFY(writeFile(m_local, QStringLiteral("<p>本地页面</p>").toUtf8()));

    // The remote page in GBK, labelled in the HTTP header, as older servers send it.
    QStringEncoder gbk("GB18030");
    // The "refused" row gets a 404, so the network test reports Reachable but the page fetch
    // fails.
    PageServer server(host == "refused" ? "404 Not Found" : "200 OK", "text/html; charset=gbk",
                      gbk.encode(QStringLiteral("<p>远程页面</p>")));
    QVERIFY(server.isListening());
    QUrl remote;
    // With an empty host, remote stays an empty URL.
    if (host == "server")
        remote = server.url("/rs/KQ3.htm");
    else if (host == "refused")
        remote = server.url("/rs/KQ3.htm");

    std::atomic<bool> asked{false};
    std::atomic<bool> askedOnUiThread{false};
    QThread *ui = QThread::currentThread();
    WebStrip strip;
    QVector<QUrl> urls;
    bool allOnUiThread = true;
    // Records every navigation and whether each one was reported on the UI thread.
    connect(strip.view(), &WebLinkView::navigated, this, [&](const QUrl &url) {
        urls << url;
        allOnUiThread = allOnUiThread && QThread::currentThread() == ui;
    });
    strip.start(remote, m_local, [&](const QUrl &) {
        askedOnUiThread = QThread::currentThread() == ui;
        asked = true;
        return state;
    });

    if (shown == "blank") {
        QTRY_VERIFY(asked);
        // Only the initial about:blank may appear; 300 ms leaves room for any navigation queued
        // after the answer.
        QTest::qWait(300); // a request would be queued right after the answer
        QCOMPARE(urls, QVector<QUrl>{QUrl("about:blank")});
        QVERIFY(strip.view()->toPlainText().isEmpty());
        return;
    }
    // Two navigations are expected, about:blank first and then the final page, within up to 10
    // seconds.
    QTRY_COMPARE_WITH_TIMEOUT(urls.size(), 2, 10000);
    QCOMPARE(urls.first(), QUrl("about:blank"));
    QVERIFY(allOnUiThread);
    QCOMPARE(asked.load(), state >= 0);
    QVERIFY(!askedOnUiThread);
    if (shown == "remote") {
        QCOMPARE(urls.last(), remote);
        QCOMPARE(strip.view()->toPlainText(), QStringLiteral("远程页面"));
    } else {
        QCOMPARE(urls.last(), QUrl::fromLocalFile(m_local));
        QCOMPARE(strip.view()->toPlainText(), QStringLiteral("本地页面"));
    }
    // The page is requested only when a host is set and the test says Reachable. The "refused" row
    // thus counts 1, since its 404 is still an answered request.
    QCOMPARE(server.requests, host == "" || state != Connection::Reachable ? 0 : 1);
}

// The worker waits 100 ms between a test that reached the server and its request for the
// remote page.
void TestWebStrip::remoteRequestWaitsAfterTheTest()
{
    QElapsedTimer clock;
    clock.start();
    std::atomic<qint64> answeredAt{-1};
    std::atomic<qint64> requestedAt{-1};
    // The callback answers Reachable at once and stamps the time; only the gap between that answer
    // and the request signal is measured.
    NavigateThr worker(QUrl("http://127.0.0.1:1/rs/KQ3.htm"), m_local, [&](const QUrl &) {
        answeredAt = clock.nsecsElapsed();
        return int(Connection::Reachable);
    });
    connect(
        &worker, &NavigateThr::navigateRequested, this,
        [&](const QUrl &) { requestedAt = clock.nsecsElapsed(); }, Qt::DirectConnection);
    worker.start();
    QVERIFY(worker.wait(10000));
    QVERIFY(answeredAt >= 0 && requestedAt >= 0);
    // 100'000'000 ns is 100 ms; on failure the message prints the gap in milliseconds.
    QVERIFY2(requestedAt - answeredAt >= 100'000'000,
             qPrintable(QString::number((requestedAt - answeredAt) / 1'000'000)));
}

void TestWebStrip::decodeHtml_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("contentType");

    // Each row's text must decode to end with the same paragraph. The meta row carries a prefix,
    // hence endsWith; the wrongly labelled and unlabelled GBK rows must still come out right.
    QStringEncoder gbk("GB18030");
    const QByteArray gbkBody = gbk.encode(QStringLiteral("<p>农历记事</p>"));
    const QByteArray utf8Body = QStringLiteral("<p>农历记事</p>").toUtf8();
    QTest::newRow("header says gbk") << gbkBody << QByteArray("text/html; charset=GBK");
    QTest::newRow("meta says gb2312")
        << QByteArray("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">") +
               gbkBody
        << QByteArray("text/html");
    QTest::newRow("unlabelled UTF-8") << utf8Body << QByteArray();
    QTest::newRow("unlabelled GBK: GB18030 fallback") << gbkBody << QByteArray();
    QTest::newRow("label wrong, bytes GBK") << gbkBody << QByteArray("text/html; charset=utf-8");
    QTest::newRow("unknown label") << utf8Body << QByteArray("text/html; charset=x-nonsense");
}

void TestWebStrip::decodeHtml()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, contentType);
    QVERIFY(
        WebLinkView::decodeHtml(bytes, contentType).endsWith(QStringLiteral("<p>农历记事</p>")));
}

void TestWebStrip::linksAreFollowedInTheStrip()
{
    QTemporaryDir dir;
    // a.htm links to b.htm by a relative path, which the view must resolve against the current
    // page.
    QVERIFY(writeFile(dir.filePath("a.htm"), "<p><a href=\"b.htm\">next</a></p>"));
    QVERIFY(writeFile(dir.filePath("b.htm"), "<p>second</p>"));
    WebLinkView view;
    QSignalSpy spy(&view, &WebLinkView::navigated);
    view.navigate(QUrl::fromLocalFile(dir.filePath("a.htm")));
    emit view.anchorClicked(QUrl("b.htm")); // as a click on the link reports it
    // Two navigations: the direct one to a.htm and the click that leads to b.htm.
    QCOMPARE(spy.size(), 2);
    QCOMPARE(view.currentUrl(), QUrl::fromLocalFile(dir.filePath("b.htm")));
    QCOMPARE(view.toPlainText(), QStringLiteral("second"));

    // a missing file leaves the page as it is
    view.navigate(QUrl::fromLocalFile(dir.filePath("missing.htm")));
    // A file that cannot be read emits no navigation and leaves the current page in place.
    QCOMPARE(spy.size(), 2);
    QCOMPARE(view.toPlainText(), QStringLiteral("second"));
}

// The using declaration makes the protected loadResource callable from the test.
void TestWebStrip::remotePageGetsNoLocalFiles()
{
    // loadResource is what the page's <img> and <link> elements call.
    class View : public WebLinkView
    {
    public:
        using WebLinkView::loadResource;
    } view;
    QTemporaryDir dir;
    const QString picture = dir.filePath("p.png");
    QImage(4, 4, QImage::Format_RGB32).save(picture);
    const QUrl local = QUrl::fromLocalFile(picture);

    QVERIFY(writeFile(m_dir.filePath("page.htm"), "<p>local</p>"));
    view.navigate(QUrl::fromLocalFile(m_dir.filePath("page.htm")));
    // While a local page is shown, a local image loads.
    QVERIFY(!view.loadResource(QTextDocument::ImageResource, local).isNull());

    PageServer server("200 OK", "text/html; charset=utf-8", "<p>remote</p>");
    QSignalSpy spy(&view, &WebLinkView::navigated);
    view.navigate(server.url("/rs/KQ3.htm"));
    // A remote page loads asynchronously, so the test waits for its navigation.
    QTRY_COMPARE(spy.size(), 1);
    // Once a remote page is shown, the same local image is refused.
    QVERIFY(view.loadResource(QTextDocument::ImageResource, local).isNull());
}

void TestWebStrip::contextMenu_data()
{
    QTest::addColumn<bool>("plainBrowser"); // the control: a plain view does show a menu
    QTest::addColumn<bool>("byKeyboard");

    QTest::newRow("plain view, mouse") << true << false;
    QTest::newRow("strip, mouse") << false << false;
    QTest::newRow("strip, menu key") << false << true;
}

void TestWebStrip::contextMenu()
{
    QFETCH(bool, plainBrowser);
    QFETCH(bool, byKeyboard);

    QWidget window;
    window.resize(400, 200);
    int parentMenus = 0;
    // Counts context-menu events that reach the window, i.e. ones the view passed on to its
    // parent.
    class Counter : public QObject
    {
    public:
        explicit Counter(int &n) : m_n(n) {}
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::ContextMenu) ++m_n;
            return false;
        }
        int &m_n;
    } counter(parentMenus);
    window.installEventFilter(&counter);

    QTextBrowser *view;
    if (plainBrowser) {
        view = new QTextBrowser(&window);
        view->setGeometry(0, 0, 300, 100);
        view->setHtml(QStringLiteral("<p>text</p>"));
    } else {
        auto *strip = new WebStrip(&window);
        view = strip->view();
        view->setHtml(QStringLiteral("<p>text</p>"));
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // as after a left click into the page: a text view offers its menu only while focused
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());

    bool menuShown = false;
    QTimer closer;
    // Polls every 20 ms for a popup, records it and closes it, so an open menu never blocks the
    // test.
    connect(&closer, &QTimer::timeout, this, [&] {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            menuShown = true;
            popup->close();
        }
    });
    closer.start(20);

    // The keyboard event goes to the view itself and the mouse event to its viewport, where a real
    // right click lands.
    QWidget *target = byKeyboard ? static_cast<QWidget *>(view) : view->viewport();
    const QPoint pos(30, 30);
    // The press and release around the event mimic a real right click.
    QTest::mousePress(view->viewport(), Qt::RightButton, {}, pos);
    QContextMenuEvent event(byKeyboard ? QContextMenuEvent::Keyboard : QContextMenuEvent::Mouse,
                            pos, target->mapToGlobal(pos));
    QApplication::sendEvent(target, &event);
    QTest::mouseRelease(view->viewport(), Qt::RightButton, {}, pos);
    // 100 ms gives the closer several ticks to catch a menu.
    QTest::qWait(100);

    QCOMPARE(menuShown, plainBrowser);
    if (!plainBrowser) QCOMPARE(parentMenus, 0); // not handed on to the window's own menu either
}

void TestWebStrip::shippedPageFillsTheOpening()
{
    QWidget window;
    auto *strip = new WebStrip(&window);
    strip->move(2, 2);
    window.resize(320, 60);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy spy(strip->view(), &WebLinkView::navigated);
    // KQ_TEST_SHIPPED_PAGE is set by the build. A local file is shown at once, so the count is
    // checked without waiting.
    strip->view()->navigate(QUrl::fromLocalFile(QStringLiteral(KQ_TEST_SHIPPED_PAGE)));
    QCOMPARE(spy.size(), 1);
    QVERIFY(!strip->view()->toPlainText().trimmed().isEmpty());

    // The page is laid out for the opening at (14, 19) of the view: its accent bar runs down the
    // strip's left edge from top to bottom, and its tint reaches the right-hand corners.
    const QImage shot = strip->grab().toImage();
    // In a 320×60 window with the strip at (2, 2), the strip grabs as 298×40; the corner probes
    // below depend on this size.
    QCOMPARE(shot.size(), QSize(298, 40));
    for (const QPoint &p : {QPoint(2, 1), QPoint(2, 38)}) {
        const QColor c = shot.pixelColor(p);
        // The accent counts as present where blue exceeds 150 and red stays under 120, at both the
        // top and bottom of the left edge.
        QVERIFY2(c.blue() > 150 && c.red() < 120,
                 qPrintable(QStringLiteral("no accent at %1,%2").arg(p.x()).arg(p.y())));
    }
    for (const QPoint &p : {QPoint(296, 1), QPoint(296, 38)})
        QVERIFY2(shot.pixelColor(p) != QColor(Qt::white),
                 qPrintable(QStringLiteral("white at %1,%2").arg(p.x()).arg(p.y())));
}

QTEST_MAIN(TestWebStrip)
#include "tst_webstrip.moc"
