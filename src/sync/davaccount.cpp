#include "davaccount.h"

#include "davclient.h"

#include <QUuid>

namespace DavAccount
{

namespace
{

const QByteArray kPrincipal = R"(<?xml version="1.0" encoding="utf-8"?>
<d:propfind xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav"><d:prop>
<d:current-user-principal/><c:calendar-home-set/><d:resourcetype/></d:prop></d:propfind>)";
const QByteArray kCollections = R"(<?xml version="1.0" encoding="utf-8"?>
<d:propfind xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav"><d:prop>
<d:resourcetype/><d:displayname/><c:supported-calendar-component-set/></d:prop></d:propfind>)";

QString reasonOf(const DavClient::Reply &reply)
{
    if (reply.status == 0)
        return reply.tlsError ? QStringLiteral("服务器的证书无法验证: ") + reply.error
                              : QStringLiteral("连不上服务器: ") + reply.error;
    if (reply.status == 401 || reply.status == 403)
        return QStringLiteral("服务器拒绝了用户名或密码");
    if (reply.status == 404) return QStringLiteral("服务器上没有这个地址");
    return QStringLiteral("服务器回答 %1，它可能不支持 WebDAV").arg(reply.status);
}

DavClient::Resource first(const DavClient::Reply &reply, const QUrl &url)
{
    const auto ms = DavClient::parseMultistatus(reply.body, url);
    return ms.resources.isEmpty() ? DavClient::Resource{} : ms.resources.first();
}

QUrl asFolder(QUrl url)
{
    if (!url.path().endsWith(u'/')) url.setPath(url.path() + u'/');
    return url;
}

} // namespace

Found discover(const QUrl &address, const QString &user, const QString &password)
{
    Found found;
    DavClient client(user, password);
    client.setTimeout(20);
    const QUrl url = asFolder(address);
    DavClient::Reply reply = client.send({"PROPFIND", url, kPrincipal, {{"Depth", "0"}}});
    if (reply.status != 207) {
        found.error = reasonOf(reply);
        found.authRefused = reply.status == 401 || reply.status == 403;
        return found;
    }
    const DavClient::Resource here = first(reply, url);
    // The address is a calendar already: that one.
    if (here.calendar) {
        found.ok = found.caldav = true;
        found.home = url.resolved(QUrl(QStringLiteral("..")));
        found.collections.append({url, here.displayName.isEmpty() ? url.path() : here.displayName});
        return found;
    }
    QUrl home = here.calendarHome;
    if (home.isEmpty() && !here.principal.isEmpty()) {
        reply = client.send({"PROPFIND", here.principal, kPrincipal, {{"Depth", "0"}}});
        if (reply.status == 207) home = first(reply, here.principal).calendarHome;
    }
    found.caldav = !home.isEmpty();
    found.home = found.caldav ? asFolder(home) : url;
    reply = client.send({"PROPFIND", found.home, kCollections, {{"Depth", "1"}}});
    if (reply.status != 207) {
        found.error = reasonOf(reply);
        return found;
    }
    for (const DavClient::Resource &r :
         DavClient::parseMultistatus(reply.body, found.home).resources) {
        if (!r.collection) continue;
        const bool self = asFolder(r.url).path() == found.home.path();
        if (found.caldav ? (!r.calendar || !r.journals) : !self) continue;
        found.collections.append(
            {asFolder(r.url), r.displayName.isEmpty() ? r.url.path() : r.displayName});
    }
    found.ok = true;
    return found;
}

QUrl create(const QUrl &home, const QString &name, bool caldav, const QString &user,
            const QString &password, QString *error)
{
    DavClient client(user, password);
    client.setTimeout(20);
    QUrl url = asFolder(home);
    // The display name is free; the path segment is plain, as some servers refuse others.
    url.setPath(url.path() + (caldav ? QUuid::createUuid().toString(QUuid::WithoutBraces) : name) +
                u'/');
    QByteArray body;
    if (caldav)
        body = "<?xml version=\"1.0\" encoding=\"utf-8\"?><c:mkcalendar xmlns:d=\"DAV:\" "
               "xmlns:c=\"urn:ietf:params:xml:ns:caldav\"><d:set><d:prop><d:displayname>" +
               name.toHtmlEscaped().toUtf8() +
               "</d:displayname><c:supported-calendar-component-set><c:comp name=\"VJOURNAL\"/>"
               "</c:supported-calendar-component-set></d:prop></d:set></c:mkcalendar>";
    const DavClient::Reply reply =
        client.send({caldav ? QByteArray("MKCALENDAR") : QByteArray("MKCOL"), url, body, {}});
    if (!reply.ok()) {
        *error = reply.status == 405 ? QStringLiteral("这个名字已经有了") : reasonOf(reply);
        return {};
    }
    return url;
}

} // namespace DavAccount
