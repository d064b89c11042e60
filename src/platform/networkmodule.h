#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QObject;
class QWidget;
class Services;

// What the network module (libkqnetwork.so: Qt Network, the sync's iCalendar and keyring) does
// for the program. Plain virtual calls and callbacks, so that the program links none of its
// libraries; networkModule() loads it on first use.

// A fetched web page or resource.
struct WebAnswer {
    bool ok = false; // no transfer error and an HTTP status below 400
    QUrl url;        // after redirects
    QByteArray bytes;
    QByteArray contentType;
};

// The sync run by the notebook window: when it runs, what it asks and what it reports.
class SyncRunner
{
public:
    virtual ~SyncRunner() = default;
    // Keys not to be touched by the next run (the boxes being typed in).
    virtual void setBusyKeys(std::function<QSet<QString>()> busy) = 0;
    // A question of a run (many days removed on the server); true: go on.
    virtual void setConfirm(std::function<bool(const QString &)> confirm) = 0;
    // Where no keyring answers: the password from the user, told why; nullopt: cancelled.
    virtual void
    setPasswordPrompt(std::function<std::optional<QString>(const QString &why)> prompt) = 0;
    // A backup before a run that changes many notes; nullopt: made, else why not.
    virtual void setBackup(std::function<std::optional<QString>(const QString &)> backup) = 0;
    // The notice line's text, and the notes a run wrote.
    virtual void onStatus(std::function<void(const QString &)> status) = 0;
    virtual void onNotesChanged(std::function<void(const QStringList &)> changed) = 0;

    virtual void reload() = 0;
    virtual void rememberPassword(const QString &password) = 0;
    virtual bool enabled() const = 0;
    virtual void syncNow() = 0;
    virtual void typed() = 0;
    virtual void weekChanged() = 0;
};

class NetworkModule
{
public:
    // The settings window 同步设置, run modally through services. True when accepted; a
    // password the keyring could not keep goes to *unkeptPassword.
    virtual bool runSyncSettings(const QString &databasePath, Services &services, QWidget *parent,
                                 std::optional<QString> *unkeptPassword) = 0;
    virtual std::unique_ptr<SyncRunner> createSyncRunner(const QString &databasePath) = 0;

    // The system's network-state backend, loaded on the calling (UI) thread.
    virtual bool loadNetworkInformation() = 0;
    // False only when a loaded backend reports no connection.
    virtual bool systemReportsConnection() = 0;
    // A TCP connect to the address's host and port, given up after timeoutMs or when the calling
    // thread is asked to stop. Blocks: for worker threads.
    virtual bool canConnect(const QUrl &address, int timeoutMs) = 0;
    // A GET of url, its answer handed to done on context's thread; a transfer beyond maxBytes or
    // timeoutMs fails; redirects that keep the scheme as safe are followed. Deleting the returned
    // object drops the transfer without an answer.
    virtual QObject *get(QObject *context, const QUrl &url, qint64 maxBytes, int timeoutMs,
                         std::function<void(const WebAnswer &)> done) = 0;

protected:
    ~NetworkModule() = default;
};

// The module, loaded on first use; nullptr with *error set to the user's message when it cannot
// be loaded.
NetworkModule *networkModule(QString *error = nullptr);

// The entry the module exports.
extern "C" NetworkModule *kq_network_module();
