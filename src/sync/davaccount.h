#pragma once

#include <QList>
#include <QString>
#include <QUrl>

// Finding the collections of a server account for the settings window: CalDAV calendars that
// take journal entries (through the principal and its calendar home), or, on a plain WebDAV
// server, the folder at the address itself. Blocking, like DavClient.
namespace DavAccount
{

struct Collection {
    QUrl url;
    QString name;
};
struct Found {
    bool ok = false;
    QString error; // for the user, Chinese
    bool authRefused = false;
    bool caldav = false; // the server speaks CalDAV: new collections are calendars
    QUrl home;           // where a new collection goes
    QList<Collection> collections;
};
Found discover(const QUrl &address, const QString &user, const QString &password);

// A new collection `name` under `home`: a calendar for journal entries on CalDAV, a folder
// otherwise. The new collection's URL, or the error in `error`.
QUrl create(const QUrl &home, const QString &name, bool caldav, const QString &user,
            const QString &password, QString *error);

} // namespace DavAccount
