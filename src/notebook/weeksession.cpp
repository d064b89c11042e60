#include "weeksession.h"

#include "notesearch.h"
#include "programfolder.h"
#include "rtfcodec.h"
#include "services.h"

#include "notesdatabase.h"
#include <QMessageBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QThread>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>

WeekPrefetch::WeekPrefetch(const QString &databasePath, double date, const QFont &font)
    : m_font(font)
{
    TWeekList week;
    BuildWeek(week, date);
    for (int n = 0; n < 6; ++n)
        m_notes.push_back({week[n].DateKey, {}, {}});
    // A calendar page starts on the Sunday on or before the first of its month, for six weeks.
    const QDate day = DateOfValueOrEpoch(date);
    m_marksFirst = QDate(day.year(), day.month(), 1).addDays(-6);
    m_marksLast = m_marksFirst.addDays(6 + 41);
    m_marksReady = m_marksRead.get_future().share();
    m_worker = std::thread([this, databasePath, ui = QThread::currentThread()] {
        NotesDatabase db;
        if (db.open(databasePath, NotesDatabase::Mode::ReadOnly,
                    NotesDatabase::KeepSchema | NotesDatabase::OneThread |
                        NotesDatabase::FewPages)) {
            m_marksRead.set_value();
            return;
        }
        // A busy file is read by the load itself rather than waited for here.
        sqlite3_busy_timeout(db.handle(), 0);
        QStringList keys;
        for (const Note &note : m_notes)
            keys << note.key;
        const QList<TNoteStore::ReadResult> read = TNoteStore::readNotes(db.handle(), keys);
        // Each marked day is a row read behind its RTF: on a cold start most of the reads of
        // the window's first page, read here beside the window being made.
        if (const TNoteSearch::Marks marks =
                TNoteSearch(db).marksBetween(m_marksFirst, m_marksLast);
            marks.ok)
            m_marks = marks.days;
        m_marksRead.set_value();
        db.close();
        for (qsizetype n = 0; n < read.size() && read[n].ok; ++n) {
            Note &note = m_notes[n];
            note.content = read[n].content;
            note.doc = WeekSession::parseNote(note.content, m_font);
            if (note.doc) note.doc->moveToThread(ui);
            note.read = true;
        }
    });
}

WeekPrefetch::~WeekPrefetch()
{
    wait();
}

void WeekPrefetch::wait()
{
    if (m_worker.joinable()) m_worker.join();
}

std::optional<std::unique_ptr<QTextDocument>>
WeekPrefetch::take(const QString &key, const QByteArray &content, const QFont &font)
{
    wait();
    for (Note &note : m_notes)
        if (note.key == key && note.read && note.content == content && font == m_font) {
            note.read = false;
            return std::move(note.doc);
        }
    return std::nullopt;
}

std::optional<QList<QDate>> WeekPrefetch::marksBetween(const QDate &first, const QDate &last)
{
    m_marksReady.wait();
    if (!m_marks || first < m_marksFirst || last > m_marksLast) return std::nullopt;
    QList<QDate> days;
    for (const QDate &day : *m_marks)
        if (day >= first && day <= last) days << day;
    return days;
}

QFont WeekSession::defaultFont()
{
    QFont font;
    font.setFamily(QStringLiteral("宋体"));
    font.setPixelSize(15);
    return font;
}

WeekSession::WeekSession(TNoteStore &store, Services &services, QObject *parent)
    : QObject(parent), m_store(store), m_services(services), m_font(defaultFont())
{
    for (int n = 0; n < 6; ++n)
        adopt(n, readDocument({}, m_font).release());
}

WeekSession::~WeekSession()
{
    // Deleting the documents must not save into a store that may be going as well.
    for (QTextDocument *doc : m_docs)
        doc->disconnect(this);
}

std::unique_ptr<QTextDocument> WeekSession::readDocument(QByteArrayView data, const QFont &font)
{
    auto doc = std::make_unique<QTextDocument>();
    doc->setDefaultFont(font);
    Rtf::read(data, *doc);
    doc->clearUndoRedoStacks();
    return doc;
}

std::unique_ptr<QTextDocument> WeekSession::parseNote(QByteArrayView data, const QFont &font)
{
    if (data.size() > kMaxNoteBytes) return nullptr;
    std::unique_ptr<QTextDocument> doc = readDocument(data, font);
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        if (block.length() > kMaxParagraphChars) return nullptr;
    return doc;
}

void WeekSession::adopt(int n, QTextDocument *doc)
{
    doc->setParent(this);
    m_docs[n] = doc;
    // Before the save it triggers: the note's stored form must be taken anew.
    connect(doc, &QTextDocument::contentsChanged, this, [this, n] {
        m_captured[n].reset();
        saveIfReady();
    });
}

void WeekSession::load(double date)
{
    m_ready = false;
    BuildWeek(WeekList, date);
    m_shownDate = date;
    m_pendingDate.reset();
    m_refused.fill(false);
    m_prefetched = 0;
    // Only the first load's week was read ahead; what it did not take goes with it.
    const std::unique_ptr<WeekPrefetch> prefetch = std::move(m_prefetch);
    std::array<QTextDocument *, 6> old = m_docs;
    NotesError failure;
    int slot = 0;
    for (; slot < 6; ++slot) {
        const TNoteStore::ReadResult note = m_store.readNote(WeekList[slot].DateKey);
        if (!note.ok) {
            failure = note.error;
            break;
        }
        std::unique_ptr<QTextDocument> doc;
        if (auto prefetched = prefetch
                                  ? prefetch->take(WeekList[slot].DateKey, note.content, m_font)
                                  : std::nullopt) {
            doc = std::move(*prefetched);
            ++m_prefetched;
        } else {
            doc = parseNote(note.content, m_font);
        }
        if (!doc) {
            m_refused[slot] = true;
            doc = readDocument({}, m_font);
        }
        m_docs[slot] = doc.release();
    }
    // The keys now belong to the new week: notes still holding the old week's text must never
    // be saved under them, so they are emptied and saving stays off until a good load.
    for (int rest = slot; rest < 6; ++rest)
        m_docs[rest] = readDocument({}, m_font).release();
    for (int n = 0; n < 6; ++n) {
        adopt(n, m_docs[n]);
        m_blank[n] = TNoteSearch::isBlank(m_docs[n]->toPlainText());
        m_captured[n].reset();
    }
    m_loadFailed = !failure.isEmpty();
    m_loadError = failure;
    // A failure of the week before is no longer the notes' concern.
    m_saveError.clear();
    emit weekLoaded();
    for (QTextDocument *doc : old) {
        doc->disconnect(this);
        delete doc;
    }
    emit noticeChanged();
    m_ready = true;
}

WeekSession::Move WeekSession::moveTo(double date)
{
    TWeekList target;
    BuildWeek(target, date);
    // The same week keeps its notes, their caret and undo steps; a failed load is retried.
    // Before the window is shown too: the calendar's own first setting of the date must not
    // read and lay out the week a second time.
    if (m_ready && !m_loadFailed && target[0].DateKey == WeekList[0].DateKey) {
        m_shownDate = date;
        return Move::SameWeek;
    }
    if (!m_saveError.isEmpty() && !m_loadFailed) {
        // The documents hold text the database does not.
        if (m_pendingDate) {
            m_pendingDate = date;
            return Move::Asking;
        }
        save();
        if (!m_saveError.isEmpty()) {
            m_pendingDate = date;
            QTimer::singleShot(0, this, &WeekSession::askBeforeSwitch);
            return Move::Asking;
        }
    }
    load(date);
    return Move::Loaded;
}

void WeekSession::askBeforeSwitch()
{
    if (!m_pendingDate) return;
    const double target = *m_pendingDate;
    const bool leave = confirmLeave();
    m_pendingDate.reset();
    if (leave) {
        load(target);
        emit moved(target);
    } else {
        emit stayed(m_shownDate);
    }
}

bool WeekSession::confirmLeave()
{
    if (m_saveError.isEmpty() || m_loadFailed) return true;
    save();
    while (!m_saveError.isEmpty()) {
        const QString reason =
            StoreErrorReason(m_saveError, ProgramFolder::path(QStringLiteral("Data")));
        enum { Retry, Discard, Cancel };
        const int chosen =
            m_services.ask(m_dialogOwner, QStringLiteral("unsavedQuestion"),
                           QStringLiteral("本周记事尚未保存：%1。仍要离开吗？").arg(reason),
                           {{QStringLiteral("重试"), QMessageBox::AcceptRole},
                            {QStringLiteral("放弃修改"), QMessageBox::DestructiveRole},
                            {QStringLiteral("取消"), QMessageBox::RejectRole}},
                           Cancel, Cancel);
        if (chosen == Retry) {
            save();
            continue;
        }
        return chosen == Discard;
    }
    return true;
}

void WeekSession::saveIfReady()
{
    if (m_active && m_ready && !m_loadFailed) save();
}

void WeekSession::save()
{
    m_ready = false;
    std::array<TNoteStore::Slot, 6> notes;
    for (int n = 0; n < 6; ++n) {
        notes[n].key = WeekList[n].DateKey;
        notes[n].keep = m_refused[n];
        // Encoding a long note costs milliseconds; a note unchanged since its last capture
        // gives the same bytes, which the store then finds equal to what it holds.
        if (!m_captured[n]) {
            QString plain = m_docs[n]->toPlainText();
            plain.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
            m_captured[n] = Captured{Rtf::write(*m_docs[n]), plain};
        }
        notes[n].content = m_captured[n]->content;
        notes[n].plainText = m_captured[n]->plainText;
    }
    const std::array<NotesError, 6> errors = m_store.saveWeek(notes);
    m_saveError.clear();
    for (const NotesError &error : errors)
        if (!error.isEmpty()) {
            m_saveError = error;
            break;
        }
    bool marksChanged = false;
    for (int n = 0; n < 6; ++n) {
        if (!errors[n].isEmpty() || notes[n].keep) continue;
        const bool blank = TNoteSearch::isBlank(notes[n].plainText);
        marksChanged = marksChanged || blank != m_blank[n];
        m_blank[n] = blank;
    }
    emit noticeChanged();
    m_ready = true;
    if (marksChanged) emit noteMarksChanged();
    emit saved();
}

WeekSession::Notice WeekSession::notice() const
{
    const QString dataFolder = ProgramFolder::path(QStringLiteral("Data"));
    Notice notice;
    if (m_loadFailed) {
        notice.lines << QStringLiteral("加载失败：") + StoreErrorReason(m_loadError, dataFolder) +
                            QStringLiteral("。");
        notice.details << m_loadError.detail;
    } else if (!m_saveError.isEmpty()) {
        notice.lines << QStringLiteral("保存失败：") + StoreErrorReason(m_saveError, dataFolder) +
                            QStringLiteral("。");
        notice.details << m_saveError.detail;
    }
    static const char16_t *const days[6] = {u"周一", u"周二", u"周三",
                                            u"周四", u"周五", u"周六/日"};
    QStringList refused;
    for (int n = 0; n < 6; ++n)
        if (m_refused[n]) refused << QString::fromUtf16(days[n]);
    if (!refused.isEmpty()) {
        notice.lines << refused.join(QStringLiteral("、")) +
                            QStringLiteral("的记事过长，未载入，不会被改写。");
        notice.details << QStringLiteral("一条记事最多 %1 MB，一段最多 %2 字。")
                              .arg(kMaxNoteBytes / (1024 * 1024))
                              .arg(kMaxParagraphChars);
    }
    if (const NotesError &lost = m_store.versionError(); lost && m_saveError.isEmpty()) {
        notice.lines << QStringLiteral("记事已保存，但修改前的版本未能保留：") +
                            StoreErrorReason(lost, dataFolder) + QStringLiteral("。");
        notice.details << lost.detail;
    }
    return notice;
}

void WeekSession::restoreVersion(int n, const QByteArray &content)
{
    if (!editable(n)) return;
    m_store.startSession(WeekList[n].DateKey);
    const std::unique_ptr<QTextDocument> doc = readDocument(content, m_font);
    // One edit block: the note's own undo takes the whole restore back.
    QTextCursor cursor(m_docs[n]);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertFragment(QTextDocumentFragment(doc.get()));
    cursor.endEditBlock();
}

QString WeekSession::databasePath() const
{
    return m_store.database() ? m_store.database()->path() : QString();
}

QSet<QDate> WeekSession::noteDays(const QList<QDate> &days) const
{
    QSet<QDate> marked;
    NotesDatabase *db = m_store.database();
    if (!db || days.isEmpty()) return marked;
    const auto [first, last] = std::minmax_element(days.begin(), days.end());
    // Before the first load nothing can have been saved: the worker's marks are current.
    const std::optional<QList<QDate>> ahead =
        m_prefetch ? m_prefetch->marksBetween(*first, *last) : std::nullopt;
    const QSet<QDate> wanted(days.begin(), days.end());
    for (const QDate &day : ahead ? *ahead : TNoteSearch(*db).marksBetween(*first, *last).days)
        if (wanted.contains(day)) marked.insert(day);
    return marked;
}

int WeekSession::slotOf(const QDate &day) const
{
    // By date, not by key: Sunday's own key is stored nowhere.
    for (int n = 0; n < 7; ++n)
        if (DateOfValue(WeekList[n].Date) == day) return std::min(n, 5);
    return -1;
}

TNoteBackup::Result WeekSession::restoreBackup(const QString &backupPath)
{
    saveIfReady();
    if (!m_store.database()) return {false, {}, NotesError::own(NotesError::Missing, {}), {}};
    const TNoteBackup::Result result =
        TNoteBackup::restore(*m_store.database(), backupPath, m_services.now());
    load(m_shownDate);
    emit noteMarksChanged();
    if (result.ok) emit restored();
    return result;
}

std::optional<QList<TNoteVersions::Version>> WeekSession::versions(int n, NotesError *error) const
{
    if (!m_store.database()) {
        if (error) *error = NotesError::own(NotesError::Missing, {});
        return std::nullopt;
    }
    return TNoteVersions::list(*m_store.database(), key(n), error);
}
