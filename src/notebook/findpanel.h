#pragma once

#include "notesearch.h"

#include <QDate>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QListView;
class TFoundModel;
class QShortcut;
class QTextEdit;

// The find panel of the notebook window: a search field edtFind, the count lblFindCount and
// the matching days lstFound, newest first (a model: a search can find thousands of days, and a
// row's lunar caption is made when the row is first shown). Searches run as the user types, on a
// read-only connection of their own in a worker thread, so that a scan of a large notebook never
// holds the window. The panel knows nothing of weeks: the window opens a day for it and hands back
// the box that shows the day's note.
class TFindPanel : public QWidget
{
    Q_OBJECT
public:
    // Selects the day in the calendar and returns the box holding its note, or nullptr when
    // the day cannot be shown now.
    using DayOpener = std::function<QTextEdit *(const QDate &)>;
    explicit TFindPanel(DayOpener opener, QWidget *parent = nullptr);
    ~TFindPanel() override;

    // The notes database file (a path or an SQLite file URI); empty: nothing can be searched.
    // The next search opens it afresh, also when the path is the same (a file put back from a
    // backup is another file).
    void setDatabase(const QString &path);
    // Closes the search connection now (it stays open between searches), as a restore that
    // replaces the file needs; the next search opens the file afresh.
    void releaseDatabase();
    // Runs before each query, so that text typed but not yet written is saved first.
    void setBeforeSearch(std::function<void()> hook) { m_beforeSearch = std::move(hook); }
    // Days found by other means than the notes' text (kept days by name), listed first.
    using DayFinder = std::function<QList<TNoteSearch::Hit>(const QStringList &words)>;
    void setDayFinder(DayFinder finder) { m_findDays = std::move(finder); }

    // Shows the panel with the field focused and its text selected, and searches again.
    void open();
    // The next or previous match: within the shown day's box first, then in the next or
    // previous day of the list, wrapping at its ends.
    void findNext();
    void findPrevious();
    // The notes were saved: an open panel searches again.
    void notesChanged();

    // The share of notes in the search index while it is being built; the line is hidden for
    // a negative value or 100.
    void setIndexProgress(int percent);

    QStringList words() const;
    // The current row's day; invalid when no row is current.
    QDate currentDay() const;

    enum class Step { First, Last, Next, Previous };
    // Selects a match of any of the words in the box: the first or last one, or the one after
    // or before the current selection. False, leaving the box as it was, when there is none.
    static bool selectMatch(QTextEdit *box, const QStringList &words, Step step);
    // "2026-12-09 周三 冬月初一"
    static QString dayCaption(const QDate &date);

signals:
    void closed();
    // A query's list arrived (tests and busy states wait for it).
    void resultsShown();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void startSearch();
    void showResult(quint64 generation, const QStringList &words,
                    const TNoteSearch::Result &result);
    void activate(int row, Step step);
    int currentRow() const;
    void setCurrentRow(int row);
    // The next match (forward) or the one before, within the open day first, then across days.
    void findStep(bool forward);
    void closePanel();

    DayOpener m_open;
    std::function<void()> m_beforeSearch;
    DayFinder m_findDays;
    bool m_inBeforeSearch = false;
    QLineEdit *m_edtFind = nullptr;
    QLabel *m_lblCount = nullptr;
    QLabel *m_lblIndexing = nullptr;
    QListView *m_lstFound = nullptr;
    TFoundModel *m_found = nullptr;
    QShortcut *m_escape = nullptr;
    QTimer m_debounce;
    QStringList m_shownWords; // the words of the shown list
    QString m_databasePath;
    quint64 m_databaseEpoch = 0;
    quint64 m_generation = 0;
    bool m_searching = false;    // a query is with the worker
    bool m_enterPending = false; // Enter came before the list of the typed text
    QDate m_activeDay;           // the day last opened from the list

    class Worker;
    std::unique_ptr<Worker> m_worker;
};
