// The sync of a 20-year notebook (7,305 days, about 1 KB of mixed text each) with a local
// Radicale: the first upload, the first download into an empty second notebook, and a run with
// nothing to do (its request count on a sync-collection server is the figure that matters).
// Also against rclone's WebDAV server, which offers no sync-collection: the no-op run lists.

#include "benchmain.h"
#include "davservers.h"
#include "notesschema.h"
#include "syncengine.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QVariant>

#include <benchmark/benchmark.h>

#include <memory>

#include <sqlite3.h>

namespace
{

constexpr int kDays = 7305;

QString makeNotebook(const QTemporaryDir &dir, int days)
{
    const QString path = dir.filePath(QStringLiteral("UserData.db"));
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    // As the notebook keeps it.
    sqlite3_exec(db, "pragma journal_mode = wal", nullptr, nullptr, nullptr);
    TNotesSchema::create(db, TNotesSchema::builtInScript());
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db,
                       "insert into tb_NewKQ (YearMonthStr, Content, ContentBak) values (?, ?, ?)",
                       -1, &insert, nullptr);
    const QDate first(2006, 1, 2);
    for (int i = 0; i < days; ++i) {
        const QDate d = first.addDays(i);
        if (d.dayOfWeek() == Qt::Sunday) continue;
        QString text;
        for (int line = 0; text.size() < 500; ++line)
            text += QStringLiteral("%1 第%2行 会议记录, 买菜; 读书 notes %3\n")
                        .arg(d.toString(Qt::ISODate))
                        .arg(line)
                        .arg(i * 7 + line);
        const QByteArray key = d.toString(QStringLiteral("yyyyMMdd")).toUtf8();
        const QByteArray rtf = SyncEngine::rtfOfText(text);
        const QByteArray plain = QString(text).replace(u'\n', QStringLiteral("\r\n")).toUtf8();
        sqlite3_bind_text(insert, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(insert, 2, rtf.constData(), int(rtf.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, plain.constData(), int(plain.size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return path;
}

SyncReport sync(const DavServer &server, const QString &path)
{
    SyncOptions o;
    o.databasePath = path;
    o.collection = QUrl(server.collection());
    o.user = DavServer::kUser;
    o.password = DavServer::kPassword;
    o.timeoutSeconds = 600;
    return SyncEngine::run(o);
}

void report(benchmark::State &state, const SyncReport &r)
{
    if (!r.ok()) state.SkipWithError(r.error.toUtf8().constData());
    state.counters["uploaded"] = r.uploaded;
    state.counters["downloaded"] = r.downloaded;
    state.counters["requests"] = r.requests;
}

void BM_TwentyYears(benchmark::State &state)
{
    const auto kind = DavServer::Kind(state.range(0));
    DavServer server(kind);
    if (!server.start() || !server.makeCollection().ok()) {
        state.SkipWithError("server did not start");
        return;
    }
    QTemporaryDir a, b;
    const QString first = makeNotebook(a, int(state.range(2)));
    const QString second = makeNotebook(b, 0);
    SyncReport r;
    for (auto _ : state) {
        switch (state.range(1)) {
        case 0: // the first upload
            r = sync(server, first);
            break;
        case 1: // the first download, after an untimed upload
            state.PauseTiming();
            sync(server, first);
            state.ResumeTiming();
            r = sync(server, second);
            break;
        default: // nothing to do, after an untimed upload and a settling run
            state.PauseTiming();
            sync(server, first);
            sync(server, first);
            state.ResumeTiming();
            r = sync(server, first);
            break;
        }
    }
    report(state, r);
}

} // namespace

BENCHMARK(BM_TwentyYears)
    ->ArgNames({"server", "step", "days"})
    // Radicale checks a new item's UID against every item of the collection, so its uploads
    // grow with the square of the notebook: two sizes show the curve.
    ->Args({DavServer::Radicale, 0, 1000})
    ->Args({DavServer::Radicale, 0, 2000})
    ->Args({DavServer::Radicale, 1, 2000})
    ->Args({DavServer::Radicale, 2, 2000})
    ->Args({DavServer::Rclone, 0, kDays})
    ->Args({DavServer::Rclone, 1, kDays})
    ->Args({DavServer::Rclone, 2, kDays})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

int main(int argc, char **argv)
{
    return runBenchmarks<QCoreApplication>(argc, argv);
}
