#include "davclient.h"

#include <QBuffer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
#include <QTimer>
#include <QXmlStreamReader>

namespace
{

constexpr int kInFlight = 4;

QString textOfReply(QNetworkReply *reply, bool *tls)
{
    *tls = reply->error() == QNetworkReply::SslHandshakeFailedError;
    return reply->errorString();
}

} // namespace

DavClient::DavClient(QString user, QString password)
    : m_user(std::move(user)), m_password(std::move(password)),
      m_manager(std::make_unique<QNetworkAccessManager>())
{
    m_manager->setAutoDeleteReplies(false);
}

DavClient::~DavClient() = default;

DavClient::Reply DavClient::send(const Request &request)
{
    return sendAll({request}).first();
}

QList<DavClient::Reply> DavClient::sendAll(const QList<Request> &requests)
{
    QList<Reply> replies(requests.size());
    QEventLoop loop;
    qsizetype next = 0, running = 0;
    const QByteArray auth = "Basic " + (m_user + u':' + m_password).toUtf8().toBase64();
    std::function<void()> start;
    start = [&] {
        while (running < kInFlight && next < requests.size()) {
            const qsizetype index = next++;
            const Request &r = requests[index];
            QNetworkRequest nr(r.url);
            // The credentials go with every request: a challenge round trip would double the
            // requests of a run.
            if (!m_user.isEmpty()) nr.setRawHeader("Authorization", auth);
            nr.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                            QNetworkRequest::AlwaysNetwork);
            nr.setTransferTimeout(m_timeoutMs);
            for (const auto &[name, value] : r.headers)
                nr.setRawHeader(name, value);
            if (!r.body.isEmpty() && !nr.hasRawHeader("Content-Type"))
                nr.setRawHeader("Content-Type", "application/xml; charset=utf-8");
            QNetworkReply *reply = r.verb == "GET" ? m_manager->get(nr)
                                   : r.verb == "PUT"
                                       ? m_manager->put(nr, r.body)
                                       : m_manager->sendCustomRequest(nr, r.verb, r.body);
            ++m_requests;
            ++running;
            QObject::connect(reply, &QNetworkReply::finished, &loop, [&, reply, index] {
                Reply &out = replies[index];
                out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                if (out.status == 0) out.error = textOfReply(reply, &out.tlsError);
                out.etag = reply->rawHeader("ETag");
                if (reply->isOpen()) out.body = reply->readAll();
                reply->deleteLater();
                --running;
                start();
                if (running == 0 && next >= requests.size()) loop.quit();
            });
        }
    };
    start();
    if (running > 0) loop.exec();
    return replies;
}

DavClient::Multistatus DavClient::parseMultistatus(const QByteArray &xml, const QUrl &base)
{
    Multistatus out;
    QXmlStreamReader reader(xml);
    Resource current;
    bool inResponse = false, inPropstat = false, firstPropstat = true;
    int propstatStatus = 200;
    QStringList path;
    const auto statusOf = [](const QString &line) {
        const QStringList parts = line.simplified().split(u' ');
        return parts.size() >= 2 ? parts[1].toInt() : 0;
    };
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const QString name = reader.name().toString();
            const QString parent = path.isEmpty() ? QString() : path.last();
            path.append(name);
            if (name == u"response") {
                current = Resource{};
                inResponse = true;
                firstPropstat = true;
            } else if (name == u"propstat") {
                inPropstat = true;
                propstatStatus = 200;
            } else if (!inResponse && name == u"sync-token" && parent == u"multistatus") {
                out.syncToken = reader.readElementText().trimmed().toUtf8();
                path.removeLast();
            } else if (inResponse && (name == u"href") && parent == u"response") {
                current.url = base.resolved(QUrl(reader.readElementText().trimmed()));
                path.removeLast();
            } else if (inResponse && name == u"href" &&
                       (parent == u"current-user-principal" || parent == u"calendar-home-set")) {
                const QUrl url = base.resolved(QUrl(reader.readElementText().trimmed()));
                (parent == u"current-user-principal" ? current.principal : current.calendarHome) =
                    url;
                path.removeLast();
            } else if (inResponse && name == u"status") {
                const int status = statusOf(reader.readElementText());
                path.removeLast();
                if (inPropstat)
                    propstatStatus = status;
                else
                    current.status = status;
            } else if (inPropstat && name == u"getetag") {
                current.etag = reader.readElementText().trimmed().toUtf8();
                path.removeLast();
            } else if (inPropstat && name == u"sync-token") {
                current.syncToken = reader.readElementText().trimmed().toUtf8();
                path.removeLast();
            } else if (inPropstat && name == u"displayname") {
                current.displayName = reader.readElementText().trimmed();
                path.removeLast();
            } else if (inPropstat && name == u"calendar-data") {
                current.calendarData = reader.readElementText().toUtf8();
                path.removeLast();
            } else if (inPropstat && name == u"collection" && parent == u"resourcetype") {
                current.collection = true;
            } else if (inPropstat && name == u"calendar" && parent == u"resourcetype") {
                current.calendar = true;
            } else if (inPropstat && name == u"supported-calendar-component-set") {
                current.journals = false;
            } else if (inPropstat && name == u"comp" &&
                       parent == u"supported-calendar-component-set") {
                if (reader.attributes().value(QLatin1String("name")) == u"VJOURNAL")
                    current.journals = true;
            }
        } else if (reader.isEndElement()) {
            const QString name = reader.name().toString();
            if (!path.isEmpty()) path.removeLast();
            if (name == u"propstat") {
                inPropstat = false;
                // A property the server does not have answers 404 in a propstat of its own;
                // the resource's status is that of its first propstat with properties found.
                if (firstPropstat && propstatStatus != 404) current.status = propstatStatus;
                if (propstatStatus != 404) firstPropstat = false;
            } else if (name == u"response") {
                inResponse = false;
                out.resources.append(current);
            }
        }
    }
    out.ok = !reader.hasError();
    return out;
}
