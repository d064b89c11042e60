#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// What the sync needs to know besides the password, in "sync.ini" beside the notes database
// (the notebook is portable: its settings travel with its folder). The password lives in the
// desktop's keyring only (Secret Service), never in this file.
struct SyncSettings {
    QUrl url; // the collection
    QString user;
    bool enabled = false;
    bool allowPlainHttp = false; // the user confirmed plain http to another machine

    static QString fileOf(const QString &databasePath);
    static SyncSettings load(const QString &databasePath);
    bool save(const QString &databasePath) const;
};

// The password of a server account in the keyring. Each call waits for the keyring's answer
// in a local event loop.
namespace SyncPassword
{
// The keyring entry: the service of all entries, the key of one account.
QString service();
QString keyOf(const QUrl &url, const QString &user);

struct Answer {
    std::optional<QString> password; // nullopt: none stored, or no keyring
    bool noKeyring = false;          // no keyring answered (none installed or running)
    QString error;
};
Answer read(const QUrl &url, const QString &user);
// Empty on success, else why it could not be kept.
QString write(const QUrl &url, const QString &user, const QString &password);
} // namespace SyncPassword
