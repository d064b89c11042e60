#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

// One run of syncing the notes database with a CalDAV calendar collection or a WebDAV folder:
// one VJOURNAL resource per note day (JournalCodec). Remote changes come in first (merged
// three ways with the text last agreed, both originals kept as versions), then the days
// written here go up with If-Match / If-None-Match, then the journal entries of other clients
// that were merged into a day are deleted. Blocking: run it on a worker thread or in a tool.
struct SyncOptions {
    QString databasePath;
    QUrl collection; // the folder, ending in '/'
    QString user;
    QString password;
    // Plain http to another machine than this one, after the user confirmed it.
    bool allowPlainHttp = false;
    // Keys of the boxes being typed in: left alone this run.
    std::function<QSet<QString>()> busyKeys;
    // Asks the user before a run clears many days; no answer counts as no.
    std::function<bool(const QString &question)> confirm;
    // Makes a backup of the database before the first sync with a collection; the error text.
    std::function<std::optional<QString>(const QString &databasePath)> backup;
    std::function<QDateTime()> clock;
    int lockWaitMs = 0; // how long to wait for another process's run
    int timeoutSeconds = 60;
};

struct SyncReport {
    enum class Outcome {
        Done,
        Offline,     // no answer from the server
        TlsError,    // certificate or TLS failure
        AuthRefused, // 401 / 403
        ServerError, // any other unexpected answer
        DatabaseError,
        Locked,   // another process is syncing
        Insecure, // plain http to another machine, not confirmed
    };
    Outcome outcome = Outcome::Done;
    QString error; // for the user, Chinese
    int uploaded = 0;
    int downloaded = 0;
    int merged = 0;
    QStringList conflicts;   // keys whose two texts did not merge cleanly
    QStringList changedKeys; // keys whose note this run wrote
    int pending = -1;        // days still to upload after the run, -1 unknown
    int requests = 0;
    bool ok() const { return outcome == Outcome::Done; }
    // "上传 N 天，下载 M 天，合并 K 天"
    QString summary() const;
};

namespace SyncEngine
{
SyncReport run(const SyncOptions &options);
// The RTF of a plain text note (LF), in the document's default font.
QByteArray rtfOfText(const QString &text);
// "——— 另一处的修改（12月9日 14:32） ———"
QString conflictMarker(const QDateTime &otherSideModified);
// Whether plain http to this URL is acceptable without asking: the loopback address only.
bool isLoopback(const QUrl &url);
} // namespace SyncEngine
Q_DECLARE_METATYPE(SyncReport)
