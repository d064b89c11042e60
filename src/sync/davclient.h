#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;

// WebDAV and CalDAV over Qt Network, for one server account. Calls wait for their replies in
// a local event loop, so the client belongs on a worker thread (or a command-line tool); the
// thread's own event loop keeps running meanwhile. Certificates are checked against the
// system's; a TLS error fails the request and is never ignored.
class DavClient
{
public:
    DavClient(QString user, QString password);
    ~DavClient();
    DavClient(const DavClient &) = delete;
    DavClient &operator=(const DavClient &) = delete;

    struct Request {
        QByteArray verb;
        QUrl url;
        QByteArray body;
        QList<std::pair<QByteArray, QByteArray>> headers;
    };
    struct Reply {
        int status = 0; // HTTP status; 0 when no answer came (network, TLS, time-out)
        QString error;  // the transport's words when status is 0
        bool tlsError = false;
        QByteArray etag; // the ETag header, quotes kept
        QByteArray body;
        bool ok() const { return status >= 200 && status < 300; }
    };
    Reply send(const Request &request);
    // Several requests at once (a few in flight), replies in the order of the requests.
    QList<Reply> sendAll(const QList<Request> &requests);

    // Seconds a request may wait for the server; a dead server costs no more than this.
    void setTimeout(int seconds) { m_timeoutMs = seconds * 1000; }
    int requestCount() const { return m_requests; }

    // One <response> of a multistatus.
    struct Resource {
        QUrl url;         // resolved against the request's URL
        int status = 200; // of the response or its first propstat
        QByteArray etag;
        bool collection = false;
        bool calendar = false;
        bool journals = true; // the supported component set admits VJOURNAL (or says nothing)
        QString displayName;
        QUrl principal;    // current-user-principal
        QUrl calendarHome; // calendar-home-set
        QByteArray syncToken;
        QByteArray calendarData;
    };
    struct Multistatus {
        bool ok = false;
        QList<Resource> resources;
        QByteArray syncToken; // the report's own token
    };
    static Multistatus parseMultistatus(const QByteArray &xml, const QUrl &base);

private:
    QString m_user;
    QString m_password;
    std::unique_ptr<QNetworkAccessManager> m_manager;
    int m_timeoutMs = 60000;
    int m_requests = 0;
};
