#pragma once

#include "notebackup.h"
#include "notestore.h"
#include "noteversions.h"
#include "weeklist.h"

#include <QDate>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

class QTextDocument;
class Services;

// The six notes of a date's week read and parsed on a worker, through a read-only connection of
// its own, while the window is being made: the two overlap on two cores. The first load takes
// a worker's document only where the note it reads itself is still what the worker read.
class WeekPrefetch
{
public:
    // Starts the worker; the documents are handed to the calling thread.
    WeekPrefetch(const QString &databasePath, double date, const QFont &font);
    ~WeekPrefetch();
    WeekPrefetch(const WeekPrefetch &) = delete;
    WeekPrefetch &operator=(const WeekPrefetch &) = delete;

    // Waits until the worker has ended.
    void wait();
    // Waits for the worker. The document of the key, when the worker read `content` for it
    // and parsed it with `font`: null inside for a refused note; nullopt when the caller must
    // read the note itself.
    std::optional<std::unique_ptr<QTextDocument>>
    take(const QString &key, const QByteArray &content, const QFont &font);
    // Waits for the worker's marks. The calendar's marks of the days from first to last, when
    // the worker read them: the six weeks any calendar page of the date's month shows.
    std::optional<QList<QDate>> marksBetween(const QDate &first, const QDate &last);

private:
    struct Note {
        QString key;
        QByteArray content;
        std::unique_ptr<QTextDocument> doc;
        bool read = false; // by the worker, and not yet taken
    };
    const QFont m_font;
    // The worker's until it is joined.
    std::vector<Note> m_notes;
    // The days whose marks the worker reads, and what it read: the worker's until it is ready.
    QDate m_marksFirst, m_marksLast;
    std::optional<QList<QDate>> m_marks;
    std::promise<void> m_marksRead;
    std::shared_future<void> m_marksReady;
    std::thread m_worker;
};

// The week being edited, without any widget: its six notes as documents, their load and save
// through the store, what a failed save leaves to decide, and whether the week may be left.
// A view shows the documents (weekLoaded hands over new ones); every change of a document is
// saved as typed. The program's WeekList follows the loaded week.
class WeekSession : public QObject
{
    Q_OBJECT
public:
    // The store and the services must outlive the session.
    WeekSession(TNoteStore &store, Services &services, QObject *parent = nullptr);
    ~WeekSession() override;

    // A note larger than this (bytes of its stored form) is not loaded: its document stays
    // empty, and its row is never written.
    static constexpr qsizetype kMaxNoteBytes = 5 * 1024 * 1024;
    // Laying out one paragraph costs time that grows with the square of its length, so a
    // note with a longer paragraph (characters) is refused in the same way.
    static constexpr int kMaxParagraphChars = 20000;

    // The owner of the questions asked before the week is left.
    void setDialogOwner(QWidget *owner) { m_dialogOwner = owner; }
    // The font documents start with (the boxes' font).
    void setDocumentFont(const QFont &font) { m_font = font; }
    // Saving is off until the window has shown the first week.
    void setActive(bool active) { m_active = active; }
    bool active() const { return m_active; }

    // A note's font where it names none: the boxes' own, and what documents start with until
    // setDocumentFont.
    static QFont defaultFont();
    // Loads the week of the date (days since 1899-12-30); never writes.
    void load(double date);
    // The next load takes what the worker read of its week (and then lets it go).
    void setPrefetch(std::unique_ptr<WeekPrefetch> prefetch) { m_prefetch = std::move(prefetch); }
    // How many notes of the last load came parsed from the worker.
    int prefetchedNotes() const { return m_prefetched; }
    enum class Move {
        SameWeek, // the date lies in the loaded week: nothing was reloaded
        Loaded,   // the date's week is loaded
        Asking,   // the last save failed again: the question comes once the caller's event is over
    };
    // The calendar chose a date. Within the loaded week the documents, their text and their
    // undo steps stay; another week is loaded unless typing would be lost, when the user is
    // asked first (moved() or stayed() follows).
    Move moveTo(double date);

    // The save of every change and every box left: nothing before the first load has shown,
    // while a load or save runs, or after a failed load.
    void saveIfReady();
    // Writes all six notes under the keys of the last load.
    void save();
    // Before the week is left: true when nothing typed would be lost. After a failed save it
    // retries once, then asks; 取消 (the default) keeps the week and its text.
    bool confirmLeave();

    // n = 0 ... 5
    QTextDocument *document(int n) const { return m_docs.at(n); }
    // The note was refused at the last load: its document is read-only.
    bool refused(int n) const { return m_refused.at(n); }
    bool editable(int n) const { return !m_loadFailed && !m_refused.at(n); }
    QString key(int n) const { return WeekList[n].DateKey; }
    // The calendar's date of the loaded week.
    double shownDate() const { return m_shownDate; }
    bool ready() const { return m_ready; }
    bool loadFailed() const { return m_loadFailed; }
    const NotesError &saveError() const { return m_saveError; }

    // The notice lines of the week ("保存失败：…", "加载失败：…", refused notes) and their
    // details for the tooltip; empty when all is well.
    struct Notice {
        QStringList lines, details;
    };
    Notice notice() const;

    // Puts a version's RTF into the note as one edit, saved as typing is; the text it replaces
    // is kept as a version.
    void restoreVersion(int n, const QByteArray &content);

    // The box of the loaded week that holds the day's note, -1 for a day of another week.
    int slotOf(const QDate &day) const;

    // The notes database, null for a store without one; its file, for readers of their own
    // (the search).
    NotesDatabase *database() const { return m_store.database(); }
    QString databasePath() const;
    // The days among these that have a note (not blanks only), for the calendar's marks: one
    // read from the first to the last of them. None when the notes cannot be read.
    QSet<QDate> noteDays(const QList<QDate> &days) const;
    // Puts a backup in place of the notes, in the open connection (the notes it replaces are
    // kept as a backup of their own), after saving what was typed, and loads the week again.
    TNoteBackup::Result restoreBackup(const QString &backupPath);
    // The kept versions of the note n, newest first; nullopt with the store's words on error.
    std::optional<QList<TNoteVersions::Version>> versions(int n, NotesError *error) const;

signals:
    // New documents replace the old ones (deleted once this returns).
    void weekLoaded();
    // A date of another week was chosen and, after the question, loaded.
    void moved(double date);
    // The question kept the week: the chooser goes back to this date.
    void stayed(double date);
    void noticeChanged();
    // Whether a day has a note changed.
    void noteMarksChanged();
    // A save wrote (or tried to write) the week.
    void saved();
    // A backup took the notes' place; its notes may wait for the search index.
    void restored();

private:
    void askBeforeSwitch();
    friend class WeekPrefetch;
    static std::unique_ptr<QTextDocument> readDocument(QByteArrayView data, const QFont &font);
    // The note's document; null when it is refused for its size or a paragraph's length.
    static std::unique_ptr<QTextDocument> parseNote(QByteArrayView data, const QFont &font);
    void adopt(int n, QTextDocument *doc);

    TNoteStore &m_store;
    Services &m_services;
    QPointer<QWidget> m_dialogOwner;
    QFont m_font;
    std::array<QTextDocument *, 6> m_docs{};
    bool m_active = false;
    // Re-entrancy guard of load and save: false while either runs, and before the first load.
    bool m_ready = false;
    bool m_loadFailed = false;
    NotesError m_loadError;
    NotesError m_saveError;
    std::array<bool, 6> m_refused{};
    // Whether each note is blank, as last loaded or saved: a save that changes it changes the
    // calendar's marks.
    std::array<bool, 6> m_blank{};
    // Each note's stored form as last taken for a save; reset by every change and by a load.
    struct Captured {
        QByteArray content;
        QString plainText;
    };
    std::array<std::optional<Captured>, 6> m_captured;
    double m_shownDate = 0;
    // The date the calendar moved to while the switch waits for the question.
    std::optional<double> m_pendingDate;
    std::unique_ptr<WeekPrefetch> m_prefetch;
    int m_prefetched = 0;
};
