/*
 * Performs one sync of the notes database against a CalDAV collection. SyncEngine::run takes a
 * lock file beside the database and drives Run::exec. exec checks the URL scheme and opens
 * SyncState, backing up and resetting it the first time a collection is seen. It then lists what
 * changed on the server, fetches changed resources in batches and merges them through takeIn,
 * which sends our own resources to takeOwn and others to takeForeign. After that it handles
 * removed resources, uploads dirty days with conditional PUTs, deletes foreign entries already
 * merged in, and stores the new sync token. m_days and m_keyOfHref mirror SyncState's per-day
 * server state and are updated right after each write, so later steps of the same run see the
 * changes. The first failure ends the run and becomes its Outcome.
 */
#include "syncengine.h"

#include "davclient.h"
#include "journalcodec.h"
#include "syncstate.h"
#include "textmerge.h"

#include <QHostAddress>
#include <QLockFile>

#include <sqlite3.h>

namespace
{

using Outcome = SyncReport::Outcome;

// The number of requests given to sendAll at once; each batch of uploads is also one database
// transaction.
constexpr int kBatch = 64;
// More removed days than this in one run, and the user is asked first.
constexpr int kClearGuard = 10;

// A sync-collection REPORT. %1 is replaced by the HTML-escaped stored token; an empty token asks
// for a full initial listing.
const QByteArray kSyncReport = R"(<?xml version="1.0" encoding="utf-8"?>
<d:sync-collection xmlns:d="DAV:"><d:sync-token>%1</d:sync-token><d:sync-level>1</d:sync-level>
<d:prop><d:getetag/></d:prop></d:sync-collection>)";
const QByteArray kListing = R"(<?xml version="1.0" encoding="utf-8"?>
<d:propfind xmlns:d="DAV:"><d:prop><d:getetag/><d:resourcetype/></d:prop></d:propfind>)";

// The decoded path is the href key used everywhere, so hrefs from listings, replies and the
// database compare equal.
QString pathOf(const QUrl &url)
{
    return url.path(QUrl::FullyDecoded);
}

struct Failure {
    Outcome outcome;
    QString error;
};

// Status 0 means no HTTP answer: a TLS failure is reported as such, anything else as offline.
// Example: status 500 becomes ServerError with the text "服务器回答 500".
Failure failureOf(const DavClient::Reply &reply)
{
    if (reply.status == 0)
        return reply.tlsError ? Failure{Outcome::TlsError,
                                        QStringLiteral("服务器的证书无法验证: ") + reply.error}
                              : Failure{Outcome::Offline, QStringLiteral("离线: ") + reply.error};
    if (reply.status == 401 || reply.status == 403)
        return {Outcome::AuthRefused, QStringLiteral("服务器拒绝了用户名或密码")};
    return {Outcome::ServerError, QStringLiteral("服务器回答 %1").arg(reply.status)};
}

class Run
{
public:
    Run(const SyncOptions &options, SyncReport &report)
        : m_options(options), m_report(report), m_client(options.user, options.password)
    {
        m_client.setTimeout(options.timeoutSeconds);
        m_collection = options.collection;
        // With a trailing slash, resource names can be appended directly, and the collection's own
        // entry in a listing matches pathOf(m_collection).
        if (!m_collection.path().endsWith(u'/')) m_collection.setPath(m_collection.path() + u'/');
    }

    std::optional<Failure> exec();
    int requests() const { return m_client.requestCount(); }
    // -1 when the database was never opened, for example when the scheme check failed.
    int pending() { return m_state.handle() ? m_state.pendingCount() : -1; }

private:
    const SyncOptions &m_options;
    SyncReport &m_report;
    DavClient m_client;
    SyncState m_state;
    QUrl m_collection;
    // Per day key, the server's copy as last known; m_keyOfHref maps back from href to key for
    // days that have an href.
    QHash<QString, SyncState::Day> m_days;
    QHash<QString, QString> m_keyOfHref;
    QSet<QString> m_busy;
    bool m_skipped = false; // a change was left for the next run: the token must not advance
    // Merged journal entries of other clients, deleted once their day went up.
    struct Foreign {
        QString key;
        QString href;
        QByteArray etag;
    };
    QList<Foreign> m_foreign;

    // An injected clock, if given, replaces the current UTC time.
    QDateTime now() const
    {
        return m_options.clock ? m_options.clock() : QDateTime::currentDateTimeUtc();
    }
    // Keeps the collection's scheme, host and port; the href is an absolute path.
    QUrl urlOf(const QString &href) const
    {
        QUrl url = m_collection;
        url.setPath(href);
        return url;
    }
    QString hrefOfKey(const QString &key) const
    {
        return pathOf(m_collection) + JournalCodec::resourceNameOfKey(key);
    }
    std::optional<Failure> dbError(const QString &detail) const
    {
        return Failure{Outcome::DatabaseError, QStringLiteral("笔记数据库读写失败: ") + detail};
    }
    std::optional<Failure> reload();
    std::optional<Failure> list(QHash<QString, QByteArray> *changed, QSet<QString> *removed,
                                QByteArray *token);
    std::optional<Failure> takeIn(const QString &href, const QByteArray &etag,
                                  const QByteArray &body);
    std::optional<Failure> takeOwn(const QString &key, const QString &href, const QByteArray &etag,
                                   const JournalCodec::Entry &entry);
    std::optional<Failure> takeForeign(const QString &href, const QByteArray &etag,
                                       const JournalCodec::Parsed &parsed);
    std::optional<Failure> clearRemoved(const QSet<QString> &removed, bool emptied);
    std::optional<Failure> upload();
    std::optional<Failure> fetch(const QStringList &hrefs, QList<DavClient::Reply> *replies);
};

std::optional<Failure> Run::reload()
{
    QString error;
    auto days = m_state.days(&error);
    if (!days) return dbError(error);
    m_days = std::move(*days);
    m_keyOfHref.clear();
    // Days never uploaded have no href and are not in the reverse map.
    for (auto it = m_days.cbegin(); it != m_days.cend(); ++it)
        if (!it->href.isEmpty()) m_keyOfHref.insert(it->href, it.key());
    return std::nullopt;
}

std::optional<Failure> Run::list(QHash<QString, QByteArray> *changed, QSet<QString> *removed,
                                 QByteArray *token)
{
    // "Listing" records whether this server takes sync-collection. Once it is "propfind", REPORT
    // is never tried again for this database.
    QString mode = m_state.meta(QStringLiteral("Listing"));
    QByteArray oldToken = m_state.meta(QStringLiteral("SyncToken")).toUtf8();
    QHash<QString, QByteArray> seen;
    // Whether this listing shows the whole collection; only then does an href missing from it mean
    // the resource was removed.
    bool full = true;
    if (mode != u"propfind") {
        DavClient::Reply reply =
            m_client.send({"REPORT",
                           m_collection,
                           QByteArray(kSyncReport)
                               .replace("%1", QString::fromUtf8(oldToken).toHtmlEscaped().toUtf8()),
                           {{"Depth", "1"}}});
        // A refused token is retried once without a token. Network failures and 401 are left out,
        // because they would fail again anyway.
        if (reply.status != 207 && !oldToken.isEmpty() && reply.status != 0 &&
            reply.status != 401) {
            // A token the server no longer knows: everything again, from no token.
            oldToken.clear();
            reply = m_client.send({"REPORT",
                                   m_collection,
                                   QByteArray(kSyncReport).replace("%1", ""),
                                   {{"Depth", "1"}}});
        }
        if (reply.status == 207) {
            const DavClient::Multistatus ms = DavClient::parseMultistatus(reply.body, m_collection);
            if (!ms.ok)
                return Failure{Outcome::ServerError, QStringLiteral("服务器的回答无法读取")};
            // A tokenless REPORT lists everything, so it is full. An incremental one lists only
            // changes, with 404 entries for removed members.
            full = oldToken.isEmpty();
            *token = ms.syncToken;
            for (const DavClient::Resource &r : ms.resources) {
                const QString href = pathOf(r.url);
                if (href == pathOf(m_collection) || r.collection) continue;
                if (r.status == 404)
                    removed->insert(href);
                else
                    seen.insert(href, r.etag);
            }
            mode = QStringLiteral("sync");
        } else if (reply.status == 0 || reply.status == 401 || reply.status == 403) {
            return failureOf(reply);
        } else {
            mode = QStringLiteral("propfind");
        }
        m_state.setMeta(QStringLiteral("Listing"), mode);
    }
    if (mode == u"propfind") {
        const DavClient::Reply reply =
            m_client.send({"PROPFIND", m_collection, kListing, {{"Depth", "1"}}});
        if (reply.status != 207) return failureOf(reply);
        const DavClient::Multistatus ms = DavClient::parseMultistatus(reply.body, m_collection);
        if (!ms.ok) return Failure{Outcome::ServerError, QStringLiteral("服务器的回答无法读取")};
        for (const DavClient::Resource &r : ms.resources) {
            const QString href = pathOf(r.url);
            // Entries whose propstat did not succeed are left out, so with a full listing they
            // count as removed.
            if (href == pathOf(m_collection) || r.collection || r.status != 200) continue;
            seen.insert(href, r.etag);
        }
    }
    if (full)
        for (auto it = m_keyOfHref.cbegin(); it != m_keyOfHref.cend(); ++it)
            if (!seen.contains(it.key())) removed->insert(it.key());
    // A resource is changed unless its ETag equals the stored one. A foreign href already ignored
    // at this same ETag is also skipped. Example: stored "a1" and listed "a2" means fetch it; an
    // ignored foreign entry is fetched again only when its ETag moves.
    for (auto it = seen.cbegin(); it != seen.cend(); ++it) {
        const auto key = m_keyOfHref.constFind(it.key());
        if (key != m_keyOfHref.cend() && m_days.value(*key).etag == it.value()) continue;
        if (key == m_keyOfHref.cend() &&
            m_state.meta(QStringLiteral("Ignored ") + it.key()).toUtf8() == it.value())
            continue;
        changed->insert(it.key(), it.value());
    }
    return std::nullopt;
}

std::optional<Failure> Run::fetch(const QStringList &hrefs, QList<DavClient::Reply> *replies)
{
    QList<DavClient::Request> requests;
    // Replies come back in the order of hrefs, which callers use to pair them by index.
    for (const QString &href : hrefs)
        requests.append({"GET", urlOf(href), {}, {}});
    *replies = m_client.sendAll(requests);
    // 404 is passed back for the caller to handle; any other failure fails the whole batch.
    for (const DavClient::Reply &reply : *replies)
        if (!reply.ok() && reply.status != 404) return failureOf(reply);
    return std::nullopt;
}

std::optional<Failure> Run::takeIn(const QString &href, const QByteArray &etag,
                                   const QByteArray &body)
{
    const JournalCodec::Parsed parsed = JournalCodec::decode(body);
    const QString name = href.section(u'/', -1);
    // Both conditions are needed: our file name and, inside it, the journal with the matching UID.
    // A file that only looks like ours is handled as foreign.
    const std::optional<QString> own = JournalCodec::keyOfName(name);
    if (own) {
        for (const JournalCodec::Entry &entry : parsed.journals)
            if (entry.uid == JournalCodec::uidOfKey(*own)) return takeOwn(*own, href, etag, entry);
    }
    return takeForeign(href, etag, parsed);
}

std::optional<Failure> Run::takeOwn(const QString &key, const QString &href, const QByteArray &etag,
                                    const JournalCodec::Entry &entry)
{
    // A day being typed in is left alone. m_skipped keeps the token where it is, so the next run
    // lists this change again.
    if (m_busy.contains(key)) {
        m_skipped = true;
        return std::nullopt;
    }
    const SyncState::Day day = m_days.value(key);
    QString error;
    const std::optional<SyncState::Note> local = m_state.note(key, &error);
    if (!local) return dbError(error);
    const QString &remote = entry.text;
    // A null base means this day was never synced here, so the server's text always counts as new.
    // Locally, only a dirty day with text that differs from the base, or any non-blank text when
    // there is no base, counts as changed.
    const bool remoteChanged = day.base.isNull() ? true : remote != day.base;
    const bool localChanged = day.dirty && (day.base.isNull() ? !local->text.trimmed().isEmpty()
                                                              : local->text != day.base);
    SyncState::Apply change;
    change.key = key;
    change.href = href;
    change.etag = etag;
    change.base = remote;
    const SyncState::Note remoteNote{
        true, entry.rtf.isEmpty() ? SyncEngine::rtfOfText(remote) : entry.rtf, remote};
    // Example: base "a", local "a b", remote "a" with a new ETag. The remote did not change, so
    // the local text stays, base stays "a", dirty stays true, and upload sends "a b" with the new
    // ETag.
    if (local->text == remote || !remoteChanged) {
        // The same text on both sides, or a server that rewrote the body of the base: only
        // the tag is new, and whatever changed here still has to go up.
        change.rtf = local->rtf;
        change.text = local->text;
        change.base = local->text == remote ? remote : day.base;
        change.dirty = local->text != remote;
    } else if (!localChanged) {
        // Only the server changed: its text replaces the local one, which is kept as a version.
        change.rtf = remoteNote.rtf;
        change.text = remote;
        change.versions = {*local};
        ++m_report.downloaded;
        m_report.changedKeys.append(key);
    } else {
        // Both changed: a three-way merge from the base, with the other side's modification time
        // in the conflict marker. The merged text stays dirty unless it equals the server's, so a
        // merge goes up in the same run.
        const TextMerge::Result merged = TextMerge::merge(
            day.base.isNull() ? QString() : day.base, local->text, remote,
            SyncEngine::conflictMarker(entry.modified.isValid() ? entry.modified : now()));
        change.text = merged.text;
        // The local rich text survives only if the merge kept the local text unchanged; otherwise
        // plain RTF is built from the text.
        change.rtf = merged.text == local->text ? local->rtf : SyncEngine::rtfOfText(merged.text);
        change.versions = {*local, remoteNote};
        change.dirty = merged.text != remote;
        ++m_report.merged;
        m_report.changedKeys.append(key);
        if (!merged.clean) m_report.conflicts.append(key);
    }
    if (auto e = m_state.apply(change, now())) return dbError(*e);
    // Mirrors exactly what apply() stored, so upload and clearRemoved see this day's new state.
    m_days[key] = SyncState::Day{href, etag, change.base, change.dirty};
    m_keyOfHref.insert(href, key);
    return std::nullopt;
}

std::optional<Failure> Run::takeForeign(const QString &href, const QByteArray &etag,
                                        const JournalCodec::Parsed &parsed)
{
    // Only a resource of journal entries alone is merged and then deleted; events and tasks in
    // a shared calendar are none of the notebook's business.
    if (!parsed.ok || !parsed.onlyJournals || parsed.journals.isEmpty()) {
        // Recording the ETag keeps list() from fetching this resource again until it changes.
        m_state.setMeta(QStringLiteral("Ignored ") + href, QString::fromUtf8(etag));
        return std::nullopt;
    }
    QStringList keys;
    for (const JournalCodec::Entry &entry : parsed.journals)
        if (entry.date.isValid()) keys.append(JournalCodec::keyOfDate(entry.date));
    // If any day the resource touches is busy, the whole resource is left for a later run, so it
    // is never merged halfway.
    for (const QString &key : keys)
        if (m_busy.contains(key)) {
            m_skipped = true;
            return std::nullopt;
        }
    for (const JournalCodec::Entry &entry : parsed.journals) {
        if (!entry.date.isValid()) continue;
        const QString key = JournalCodec::keyOfDate(entry.date);
        QString error;
        const std::optional<SyncState::Note> local = m_state.note(key, &error);
        if (!local) return dbError(error);
        // A blank DESCRIPTION falls back to the SUMMARY. Trailing newlines are trimmed, so the
        // containment test below is not fooled by them.
        QString add = entry.text.trimmed().isEmpty() ? entry.summary : entry.text;
        while (add.endsWith(u'\n'))
            add.chop(1);
        SyncState::Day day = m_days.value(key);
        // Text already contained in the note is not appended again. This keeps a resource that is
        // fetched again, for example after its DELETE failed, from duplicating its text.
        if (!add.trimmed().isEmpty() && !local->text.contains(add)) {
            SyncState::Apply change;
            change.key = key;
            change.text = local->text.trimmed().isEmpty() ? add : local->text + u'\n' + add;
            change.rtf = SyncEngine::rtfOfText(change.text);
            // The day's server state stays as it was; dirty makes upload send the note with the
            // foreign text added.
            change.href = day.href;
            change.etag = day.etag;
            change.base = day.base;
            change.dirty = true;
            change.versions = {*local};
            if (auto e = m_state.apply(change, now())) return dbError(*e);
            day.dirty = true;
            m_days[key] = day;
            ++m_report.merged;
            m_report.changedKeys.append(key);
        }
    }
    // Only the first day's key is kept. exec deletes the resource only when that day is no longer
    // dirty after upload.
    if (!keys.isEmpty()) m_foreign.append({keys.first(), href, etag});
    return std::nullopt;
}

std::optional<Failure> Run::clearRemoved(const QSet<QString> &removed, bool emptied)
{
    QStringList clear;
    for (const QString &href : removed) {
        const QString key = m_keyOfHref.value(href);
        if (key.isEmpty()) {
            // Another client's entry, gone (merged here, or deleted by its owner).
            m_state.removeMeta(QStringLiteral("Ignored ") + href);
            continue;
        }
        const SyncState::Day day = m_days.value(key);
        QString error;
        const std::optional<SyncState::Note> local = m_state.note(key, &error);
        if (!local) return dbError(error);
        const bool changedHere = day.dirty && local->text != day.base;
        // A day that changed here, is busy, or is already empty is not cleared. Its server link is
        // dropped, and non-empty text is marked dirty so it goes up again under a new resource.
        if (changedHere || m_busy.contains(key) || local->text.trimmed().isEmpty()) {
            // Changed here since: it goes up again as a new resource.
            if (auto e = m_state.forgetServer(key, !local->text.trimmed().isEmpty()))
                return dbError(*e);
            m_days[key] = SyncState::Day{{}, {}, {}, !local->text.trimmed().isEmpty()};
        } else {
            clear.append(key);
        }
    }
    bool agreed = true;
    // Example: 11 days to clear asks the user, 10 does not, unless every known resource vanished.
    // Without a confirm callback the answer is no.
    if (clear.size() > kClearGuard || (emptied && !clear.isEmpty())) {
        const QString question =
            emptied
                ? QStringLiteral("服务器上的同步文件夹突然空了。要在本机也清空这 %1 天的记事吗？"
                                 "选“否”会把本机的记事重新上传。")
                      .arg(clear.size())
                : QStringLiteral("服务器上删除了 %1 天的记事。要在本机也清空它们吗？"
                                 "选“否”会把本机的记事重新上传。")
                      .arg(clear.size());
        agreed = m_options.confirm && m_options.confirm(question);
    }
    for (const QString &key : clear) {
        QString error;
        const std::optional<SyncState::Note> local = m_state.note(key, &error);
        if (!local) return dbError(error);
        // Declined: the local notes stay and go up again as new resources.
        if (!agreed) {
            if (auto e = m_state.forgetServer(key, true)) return dbError(*e);
            m_days[key] = SyncState::Day{{}, {}, {}, true};
            continue;
        }
        // Kept as a version before the box is emptied; an emptied box is never deleted here.
        SyncState::Apply change;
        change.key = key;
        change.versions = {*local};
        if (auto e = m_state.apply(change, now())) return dbError(*e);
        // A default Day has no href, ETag or base and is not dirty, so the day is no longer linked
        // to the server.
        m_days[key] = SyncState::Day{};
        m_report.changedKeys.append(key);
    }
    // Every removed href leaves the reverse map, whichever branch handled it.
    for (const QString &href : removed)
        m_keyOfHref.remove(href);
    return std::nullopt;
}

std::optional<Failure> Run::upload()
{
    // Rounds: a day refused because the server's copy moved on is fetched, merged and sent again.
    for (int round = 0; round < 3; ++round) {
        QStringList keys;
        QList<DavClient::Request> requests;
        QStringList texts;
        for (auto it = m_days.cbegin(); it != m_days.cend(); ++it) {
            if (!it->dirty || m_busy.contains(it.key())) continue;
            QString error;
            const std::optional<SyncState::Note> local = m_state.note(it.key(), &error);
            if (!local) return dbError(error);
            // Nothing is sent, and forgetServer with false clears the day's dirty flag.
            if (it->href.isEmpty() && local->text.trimmed().isEmpty()) {
                // Never on the server and empty: nothing to say about it.
                if (auto e = m_state.forgetServer(it.key(), false)) return dbError(*e);
                continue;
            }
            const QString href = it->href.isEmpty() ? hrefOfKey(it.key()) : it->href;
            JournalCodec::Note note{it.key(), local->text, local->rtf, now()};
            DavClient::Request request{"PUT",
                                       urlOf(href),
                                       JournalCodec::encode(note, now()),
                                       {{"Content-Type", "text/calendar; charset=utf-8"}}};
            // A new resource is sent with If-None-Match: *, so an existing one is never
            // overwritten. A known one is sent with If-Match, so a copy changed on the server is
            // refused with 412 instead of being overwritten.
            if (it->etag.isEmpty())
                request.headers.append(std::pair(QByteArray("If-None-Match"), QByteArray("*")));
            else
                request.headers.append(std::pair(QByteArray("If-Match"), it->etag));
            keys.append(it.key());
            texts.append(local->text);
            requests.append(request);
        }
        if (requests.isEmpty()) return std::nullopt;
        QStringList refused;
        QStringList withoutTag;
        for (qsizetype from = 0; from < requests.size(); from += kBatch) {
            const QList<DavClient::Reply> replies = m_client.sendAll(requests.mid(from, kBatch));
            // Each batch's records form one transaction. The lambda rolls it back when writing to
            // the database fails.
            if (auto e = m_state.begin()) return dbError(*e);
            const auto failed = [this](std::optional<Failure> f) {
                m_state.rollback();
                return f;
            };
            for (qsizetype i = 0; i < replies.size(); ++i) {
                const DavClient::Reply &reply = replies[i];
                const QString &key = keys[from + i];
                const QString href = pathOf(requests[from + i].url);
                // 412: the server's copy moved on since our ETag. It is fetched and merged below.
                if (reply.status == 412) {
                    refused.append(href);
                    continue;
                }
                if (!reply.ok()) {
                    // The uploads before it in the batch are recorded.
                    if (auto e = m_state.commit()) return failed(dbError(*e));
                    return failureOf(reply);
                }
                // The text sent becomes the new base, and the day is no longer dirty.
                if (auto e = m_state.recordUpload(key, href, reply.etag, texts[from + i]))
                    return failed(dbError(*e));
                if (reply.etag.isEmpty()) withoutTag.append(href);
                m_days[key] = SyncState::Day{href, reply.etag, texts[from + i], false};
                m_keyOfHref.insert(href, key);
                ++m_report.uploaded;
            }
            if (auto e = m_state.commit()) return failed(dbError(*e));
        }
        // A server that gives no ETag on PUT: its tag comes from a listing of the resource.
        for (const QString &href : withoutTag) {
            const DavClient::Reply reply =
                m_client.send({"PROPFIND", urlOf(href), kListing, {{"Depth", "0"}}});
            if (reply.status != 207) return failureOf(reply);
            const auto ms = DavClient::parseMultistatus(reply.body, urlOf(href));
            if (!ms.resources.isEmpty()) {
                const QString key = m_keyOfHref.value(href);
                if (auto e = m_state.recordEtag(key, href, ms.resources.first().etag))
                    return dbError(*e);
                m_days[key].etag = ms.resources.first().etag;
            }
        }
        if (refused.isEmpty()) return std::nullopt;
        QList<DavClient::Reply> replies;
        if (auto f = fetch(refused, &replies)) return f;
        for (qsizetype i = 0; i < refused.size(); ++i) {
            const QString key =
                JournalCodec::keyOfName(refused[i].section(u'/', -1)).value_or(QString());
            // Gone since the refusal: the day keeps its base and goes up as a new resource in the
            // next round.
            if (replies[i].status == 404) {
                // Gone meanwhile: up again as new.
                if (auto e = m_state.forgetServer(key, true)) return dbError(*e);
                m_days[key] = SyncState::Day{{}, {}, m_days.value(key).base, true};
                continue;
            }
            // The merge marks the day dirty again when its text must go up, so the next round
            // sends it with the fresh ETag.
            if (auto f = takeIn(refused[i], replies[i].etag, replies[i].body)) return f;
        }
    }
    return std::nullopt;
}

std::optional<Failure> Run::exec()
{
    if (m_collection.scheme() != u"https" && m_collection.scheme() != u"http")
        return Failure{Outcome::ServerError, QStringLiteral("服务器地址应以 https:// 开头")};
    // Plain http is allowed only to a loopback host or after the user allowed it in the settings.
    if (m_collection.scheme() == u"http" && !SyncEngine::isLoopback(m_collection) &&
        !m_options.allowPlainHttp)
        return Failure{
            Outcome::Insecure,
            QStringLiteral("服务器地址是不加密的 http，密码和记事会明文传送；请在同步设置中确认")};
    if (auto e = m_state.open(m_options.databasePath)) return dbError(*e);
    // User info is removed, so a password in the URL never reaches the database, and changing only
    // the user does not count as a new collection.
    const QString collection = m_collection.toString(QUrl::RemoveUserInfo);
    if (m_state.meta(QStringLiteral("Collection")) != collection) {
        // The first sync with this collection: a backup first, then every day is new to it.
        if (m_options.backup)
            if (auto e = m_options.backup(m_options.databasePath))
                return Failure{Outcome::DatabaseError, QStringLiteral("同步前的备份失败: ") + *e};
        // resetFor runs only after a successful backup; a failed backup stops the run before
        // anything is reset.
        if (auto e = m_state.resetFor(collection)) return dbError(*e);
    }
    if (m_options.busyKeys) m_busy = m_options.busyKeys();
    if (auto f = reload()) return f;

    QHash<QString, QByteArray> changed;
    QSet<QString> removed;
    QByteArray token;
    if (auto f = list(&changed, &removed, &token)) return f;

    QStringList hrefs = changed.keys();
    // Sorted, so days are fetched and merged in a stable order.
    std::sort(hrefs.begin(), hrefs.end());
    for (qsizetype from = 0; from < hrefs.size(); from += kBatch) {
        const QStringList part = hrefs.mid(from, kBatch);
        QList<DavClient::Reply> replies;
        if (auto f = fetch(part, &replies)) return f;
        for (qsizetype i = 0; i < part.size(); ++i) {
            if (replies[i].status == 404) {
                removed.insert(part[i]);
                continue;
            }
            const QByteArray etag =
                replies[i].etag.isEmpty() ? changed.value(part[i]) : replies[i].etag;
            if (auto f = takeIn(part[i], etag, replies[i].body)) return f;
        }
    }
    bool emptied = false;
    // Emptied means every known resource is among the removed. Example: three linked days and all
    // three hrefs removed. A database with no linked days is never emptied.
    if (!m_keyOfHref.isEmpty() && removed.size() >= m_keyOfHref.size()) {
        emptied = true;
        for (const QString &href : m_keyOfHref.keys())
            if (!removed.contains(href)) emptied = false;
    }
    if (auto f = clearRemoved(removed, emptied)) return f;
    if (auto f = upload()) return f;

    for (const Foreign &foreign : m_foreign) {
        // A foreign entry is deleted only once the day holding its text has gone up. Otherwise its
        // text would exist only locally.
        if (m_days.value(foreign.key).dirty) continue;
        QList<std::pair<QByteArray, QByteArray>> headers;
        if (!foreign.etag.isEmpty())
            headers.append(std::pair(QByteArray("If-Match"), foreign.etag));
        const DavClient::Reply reply = m_client.send({"DELETE", urlOf(foreign.href), {}, headers});
        // 404 means someone already deleted it. 412 means it changed since we read it, and it is
        // left for the next run to merge.
        if (!reply.ok() && reply.status != 404 && reply.status != 412) return failureOf(reply);
    }
    // The token moves on only when nothing was skipped, so skipped changes are listed again next
    // time.
    if (!m_skipped && !token.isEmpty())
        m_state.setMeta(QStringLiteral("SyncToken"), QString::fromUtf8(token));
    m_state.setMeta(QStringLiteral("Synced"), now().toString(Qt::ISODate));
    return std::nullopt;
}

} // namespace

QString SyncReport::summary() const
{
    return QStringLiteral("上传 %1 天，下载 %2 天，合并 %3 天")
        .arg(uploaded)
        .arg(downloaded)
        .arg(merged);
}

namespace SyncEngine
{

SyncReport run(const SyncOptions &options)
{
    SyncReport report;
    // The lock file sits beside the database, so any process syncing the same database is kept
    // out.
    QLockFile lock(options.databasePath + QStringLiteral(".sync.lock"));
    // A run of a large first sync outlasts any age limit: only a dead owner frees the lock.
    lock.setStaleLockTime(0);
    // Waits up to lockWaitMs and reports Locked if the lock is still held.
    if (!lock.tryLock(options.lockWaitMs)) {
        report.outcome = Outcome::Locked;
        report.error = QStringLiteral("另一处正在同步");
        return report;
    }
    Run run(options, report);
    if (const std::optional<Failure> failure = run.exec()) {
        report.outcome = failure->outcome;
        report.error = failure->error;
    }
    // Filled in on failure too: the request count and the days still waiting to go up.
    report.requests = run.requests();
    report.pending = run.pending();
    return report;
}

QByteArray rtfOfText(const QString &text)
{
    QByteArray out = "{\\rtf1\\ansi\\uc1 ";
    const QStringList lines = text.split(u'\n');
    for (qsizetype l = 0; l < lines.size(); ++l) {
        for (const QChar c : lines[l]) {
            const char16_t u = c.unicode();
            // RTF control characters are escaped; tabs become \tab. Other characters below 0x20
            // are dropped.
            if (u == u'\\' || u == u'{' || u == u'}') {
                out += '\\';
                out += char(u);
            } else if (u == u'\t') {
                out += "\\tab ";
            } else if (u >= 0x20 && u < 0x7F) {
                out += char(u);
            } else if (u >= 0x20) {
                out += "\\u" + QByteArray::number(qint16(u)) + '?';
            }
        }
        // Lines are separated by \par, with none after the last line.
        if (l + 1 < lines.size()) out += "\\par\n";
    }
    out += '}';
    return out;
}

QString conflictMarker(const QDateTime &otherSideModified)
{
    // Shown in this machine's zone: month, day and HH:mm of the other side's change.
    const QDateTime t = otherSideModified.toLocalTime();
    return QStringLiteral("——— 另一处的修改（%1月%2日 %3） ———")
        .arg(t.date().month())
        .arg(t.date().day())
        .arg(t.toString(QStringLiteral("HH:mm")));
}

bool isLoopback(const QUrl &url)
{
    // Only the literal name "localhost" or a loopback IP address counts. Other host names are not
    // looked up and count as not loopback.
    const QString host = url.host();
    if (host == u"localhost") return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace SyncEngine
