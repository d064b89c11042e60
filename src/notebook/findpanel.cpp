/*
 * Searches the notes in a side panel. Typing restarts a debounce timer; startSearch numbers each
 * query with m_generation and posts it to Worker, whose thread holds its own read-only
 * NotesDatabase. showResult drops any result whose generation is not the latest. TFoundModel holds
 * the days and TFoundDelegate draws them with the match highlighted. activate opens a day through
 * the DayOpener and selectMatch selects a match in the returned box; findStep moves among matches,
 * then to the next or previous day with wrap-round. m_databaseEpoch makes the worker reopen after
 * every setDatabase.
 */
#include "findpanel.h"

#include "datevalue.h"
#include "framelessdialog.h"
#include "notesdatabase.h"
#include "notestore.h"
#include "uistyle.h"

#include <chncalendaruse.h>

#include <QAbstractListModel>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTextEdit>
#include <QThread>
#include <QUrl>
#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>

namespace
{

// Long enough to skip the queries of a word being typed, short enough to feel immediate.
constexpr int kDebounceMs = 150;

// Data roles beyond the display text, read by the delegate and by currentDay through the model.
enum Role { DayRole = Qt::UserRole, SnippetRole, MatchStartRole, MatchLengthRole };

const QColor kMatchGround(255, 226, 122);
const QString kEllipsis = QStringLiteral("…");

// One row: the day's caption, and below it the snippet with the match on a marker ground,
// shifted so that the match stays in view in a narrow list.
class TFoundDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // Two text lines plus 8 pixels: a font height of 16 gives rows of 40 pixels.
        return {option.rect.width(), 2 * option.fontMetrics.height() + 8};
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        p->save();
        const QRect r = option.rect;
        if (option.state & QStyle::State_Selected)
            p->fillRect(r, UiStyle::Pressed);
        else if (option.state & QStyle::State_MouseOver)
            p->fillRect(r, UiStyle::Light);
        // A one-pixel line along the bottom of each row separates the days.
        p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), UiStyle::Blue);

        const QFontMetrics fm = option.fontMetrics;
        const int lineHeight = fm.height();
        QRect line(r.left() + 6, r.top() + 3, r.width() - 12, lineHeight);
        p->setFont(option.font);
        p->setPen(UiStyle::Navy);
        p->drawText(
            line, Qt::AlignLeft | Qt::AlignVCenter,
            fm.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, line.width()));

        const QString snippet = index.data(SnippetRole).toString();
        // Clamped so that a stale position never slices outside the snippet: a start of 50 in a
        // 30-character snippet becomes 30 with length 0.
        const qsizetype start =
            std::clamp<qsizetype>(index.data(MatchStartRole).toLongLong(), 0, snippet.size());
        const qsizetype length = std::clamp<qsizetype>(index.data(MatchLengthRole).toLongLong(), 0,
                                                       snippet.size() - start);
        QString before = snippet.left(start);
        const QString match = snippet.mid(start, length);
        const QString after = snippet.mid(start + length);
        line.translate(0, lineHeight + 1);
        // Keep the match within the first two thirds of the line.
        bool cut = false;
        // Drops characters from the front until ellipsis, remaining prefix and match fit in two
        // thirds of the width: with a width of 300 the limit is 200 pixels.
        while (!before.isEmpty() && fm.horizontalAdvance((cut ? kEllipsis : QString()) + before +
                                                         match) > line.width() * 2 / 3) {
            // A high surrogate goes together with the character after it, so half a character is
            // never left at the front.
            before.remove(0, before.size() > 1 && before.at(0).isHighSurrogate() ? 2 : 1);
            cut = true;
        }
        if (cut && !before.startsWith(kEllipsis)) before.prepend(kEllipsis);

        // Clipped to the snippet line so long text never spills into the next row.
        p->setClipRect(line);
        int x = line.left();
        p->setPen(QColor(64, 64, 64));
        p->drawText(QRect(x, line.top(), line.right() - x, lineHeight),
                    Qt::AlignLeft | Qt::AlignVCenter, before);
        x += fm.horizontalAdvance(before);
        const int matchWidth = fm.horizontalAdvance(match);
        p->fillRect(QRect(x, line.top(), matchWidth, lineHeight), kMatchGround);
        p->setPen(Qt::black);
        // One pixel wider than the marker so the match's last glyph column is not cut off.
        p->drawText(QRect(x, line.top(), matchWidth + 1, lineHeight),
                    Qt::AlignLeft | Qt::AlignVCenter, match);
        x += matchWidth;
        p->setPen(QColor(64, 64, 64));
        // The text after the match is drawn only while room is left, elided to the space
        // remaining.
        if (x < line.right())
            p->drawText(QRect(x, line.top(), line.right() - x, lineHeight),
                        Qt::AlignLeft | Qt::AlignVCenter,
                        fm.elidedText(after, Qt::ElideRight, line.right() - x));
        p->restore();
    }
};

} // namespace

// The days of one search. A caption needs the lunar calendar of its day: made when a row is
// first drawn, so that a search finding 5,000 days makes only the captions of the rows in view.
class TFoundModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    void setHits(QList<TNoteSearch::Hit> hits)
    {
        beginResetModel();
        m_hits = std::move(hits);
        // One empty caption per hit; data fills each the first time its row is drawn.
        m_captions = QList<QString>(m_hits.size());
        endResetModel();
    }
    const TNoteSearch::Hit &hit(int row) const { return m_hits[row]; }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A flat list: no row has children.
        return parent.isValid() ? 0 : int(m_hits.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_hits.size()) return {};
        const TNoteSearch::Hit &h = m_hits[index.row()];
        switch (role) {
        case Qt::DisplayRole: {
            QString &caption = m_captions[index.row()];
            // An empty string marks a caption not built yet; dayCaption always returns at least
            // the date text, so a built one is never rebuilt.
            if (caption.isEmpty()) caption = TFindPanel::dayCaption(h.date);
            return caption;
        }
        case Qt::ToolTipRole:
        // The tooltip shows the whole snippet that the row may shorten.
        case SnippetRole:
            return h.snippet;
        case DayRole:
            return h.date;
        case MatchStartRole:
            return qlonglong(h.matchStart);
        case MatchLengthRole:
            return qlonglong(h.matchLength);
        default:
            return {};
        }
    }

private:
    QList<TNoteSearch::Hit> m_hits;
    // Mutable because captions are filled in from the const data call.
    mutable QList<QString> m_captions;
};

namespace
{

// Every match of any of the words, in text order.
QList<TNoteSearch::Match> matchesIn(const QString &text, const QStringList &words)
{
    QList<TNoteSearch::Match> all;
    for (const QString &word : words) {
        // An empty word would match at every position.
        if (word.isEmpty()) continue;
        // Searching again from at plus one also finds overlapping matches: "aa" in "aaa" is found
        // at 0 and at 1.
        for (qsizetype at = text.indexOf(word, 0, Qt::CaseInsensitive); at >= 0;
             at = text.indexOf(word, at + 1, Qt::CaseInsensitive))
            all.append({at, word.size()});
    }
    std::sort(all.begin(), all.end(), [](const auto &a, const auto &b) {
        // At the same start the longer match comes first, so Step::First selects the longest word
        // at that place.
        return a.start != b.start ? a.start < b.start : a.length > b.length;
    });
    return all;
}

QString localPathOf(const QString &database)
{
    // A file URL becomes a local path; any other text is taken as a path already.
    if (!database.startsWith(QStringLiteral("file:"))) return database;
    return QUrl(database).toLocalFile();
}

} // namespace

// The search thread and its read-only connection, opened, used and closed on the thread: a
// long scan never holds the connection that saves.
class TFindPanel::Worker
{
public:
    Worker()
    {
        // m_context lives on the worker thread, so every lambda invoked on it, and with it every
        // use of m_notes, runs there.
        m_context.moveToThread(&m_thread);
        m_thread.start();
    }
    ~Worker()
    {
        // release blocks until the connection is closed on the thread; only then is the thread
        // told to quit.
        release();
        m_thread.quit();
        m_thread.wait();
    }

    // Returns once the connection is closed; a search running now finishes first.
    void release()
    {
        // The caller waits for the close; like any blocking queued call it must come from a thread
        // other than the worker's.
        QMetaObject::invokeMethod(
            &m_context, [this] { m_notes.close(); }, Qt::BlockingQueuedConnection);
    }

    // Posts a search; its result comes back to the panel in the panel's thread.
    void search(TFindPanel *panel, quint64 generation, const QString &path, quint64 epoch,
                const QString &query)
    {
        // Atomic because the panel's thread writes it while the worker reads it.
        m_latest = generation;
        QMetaObject::invokeMethod(
            &m_context,
            [this, panel, generation, path, epoch, query] {
                // A newer query is queued already.
                if (generation != m_latest) return;
                TNoteSearch::Result result;
                if (NotesError error = ensureOpen(path, epoch))
                    result.error = error;
                else
                    result = TNoteSearch(m_notes).find(query);
                const QStringList words = TNoteSearch::words(query);
                // The result is copied into the lambda and handled on the panel's thread; the
                // panel's destructor stops this thread before the panel goes.
                QMetaObject::invokeMethod(
                    panel,
                    [panel, generation, words, result] {
                        panel->showResult(generation, words, result);
                    },
                    Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
    }

private:
    // On the worker thread only.
    NotesError ensureOpen(const QString &path, quint64 epoch)
    {
        // A new path or a new epoch closes the old connection, so the next open reaches the
        // current file.
        if (path != m_path || epoch != m_epoch) {
            m_notes.close();
            m_path = path;
            m_epoch = epoch;
        }
        if (m_notes.isOpen()) return {};
        // With no database set, the search reports Missing without trying to open anything.
        if (path.isEmpty()) return NotesError::own(NotesError::Missing, {});
        // A database that could not be opened is tried again at the next query.
        return m_notes.open(path, NotesDatabase::Mode::ReadOnly);
    }

    QThread m_thread;
    QObject m_context;
    std::atomic<quint64> m_latest{0};
    NotesDatabase m_notes;
    QString m_path;
    quint64 m_epoch = 0;
};

TFindPanel::TFindPanel(DayOpener opener, QWidget *parent)
    : QWidget(parent), m_open(std::move(opener)), m_worker(std::make_unique<Worker>())
{
    setObjectName(QStringLiteral("pnlFind"));
    setPalette(UiStyle::palette());
    setAutoFillBackground(true);

    auto *title = new QLabel(QStringLiteral("查找记事"), this);
    title->setObjectName(QStringLiteral("lblFindTitle"));
    title->setFont(UiStyle::pixelFont(QStringLiteral("微软雅黑"), 12, true));
    title->setStyleSheet(QStringLiteral("color: rgb(40, 72, 128);"));

    m_lblCount = new QLabel(this);
    m_lblCount->setObjectName(QStringLiteral("lblFindCount"));
    m_lblCount->setFont(UiStyle::pixelFont(QStringLiteral("宋体"), 12));
    m_lblCount->setStyleSheet(QStringLiteral("color: rgb(40, 72, 128);"));

    auto *closeButton = new CloseButton(this, [] {
        CloseButtonLook look;
        look.size = QSize(22, 18);
        look.arm = 3.5;
        return look;
    }());
    closeButton->setObjectName(QStringLiteral("btnFindClose"));
    closeButton->setToolTip(QStringLiteral("关闭 (Esc)"));
    closeButton->setFocusPolicy(Qt::NoFocus);
    connect(closeButton, &QToolButton::clicked, this, &TFindPanel::closePanel);

    m_edtFind = new QLineEdit(this);
    m_edtFind->setObjectName(QStringLiteral("edtFind"));
    m_edtFind->setFont(UiStyle::pixelFont(QStringLiteral("宋体"), 12));
    m_edtFind->setPlaceholderText(QStringLiteral("输入要查找的文字，空格分隔多个词"));
    m_edtFind->setStyleSheet(
        QStringLiteral("QLineEdit { border: 1px solid rgb(146, 168, 218); border-radius: 2px;"
                       " padding: 2px 3px; background: white; }"
                       "QLineEdit:focus { border-color: rgb(74, 125, 196); }"));
    // The panel filters keys of the edit and of the list: Esc, Enter and the arrows.
    m_edtFind->installEventFilter(this);

    m_found = new TFoundModel(this);
    m_lstFound = new QListView(this);
    m_lstFound->setModel(m_found);
    m_lstFound->setObjectName(QStringLiteral("lstFound"));
    m_lstFound->setFont(UiStyle::pixelFont(QStringLiteral("宋体"), 12));
    m_lstFound->setFrameShape(QFrame::NoFrame);
    m_lstFound->setItemDelegate(new TFoundDelegate(m_lstFound));
    m_lstFound->setMouseTracking(true);
    // Also what keeps the view from asking every row for its size, and so for its caption.
    m_lstFound->setUniformItemSizes(true);
    m_lstFound->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lstFound->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_lstFound->installEventFilter(this);
    // A click and an activation both open the row's day at its first match.
    const auto activateIndex = [this](const QModelIndex &index) {
        activate(index.row(), Step::First);
    };
    connect(m_lstFound, &QListView::clicked, this, activateIndex);
    connect(m_lstFound, &QListView::activated, this, activateIndex);

    auto *head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(6);
    head->addWidget(title);
    head->addStretch(1);
    head->addWidget(m_lblCount);
    head->addWidget(closeButton);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 3, 4, 4);
    layout->setSpacing(4);
    layout->addLayout(head);
    layout->addWidget(m_edtFind);
    m_lblIndexing = new QLabel(this);
    m_lblIndexing->setObjectName(QStringLiteral("lblIndexing"));
    m_lblIndexing->setFont(UiStyle::pixelFont(QStringLiteral("宋体"), 12));
    m_lblIndexing->setStyleSheet(QStringLiteral("color: rgb(128, 96, 40);"));
    m_lblIndexing->hide();
    layout->addWidget(m_lblIndexing);
    layout->addWidget(m_lstFound, 1);

    m_debounce.setSingleShot(true);
    m_debounce.setInterval(kDebounceMs);
    connect(&m_debounce, &QTimer::timeout, this, &TFindPanel::startSearch);
    // Each change restarts the 150 ms timer, so only a pause in typing starts a search.
    connect(m_edtFind, &QLineEdit::textChanged, this, [this] { m_debounce.start(); });
    // Esc also closes the panel from a box that a found day was opened in; the shortcut
    // exists only while the panel shows, so that nothing else loses the key.
    m_escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // A window shortcut, so Esc closes the panel from any widget of the window, such as a note
    // box.
    m_escape->setContext(Qt::WindowShortcut);
    m_escape->setEnabled(false);
    connect(m_escape, &QShortcut::activated, this, &TFindPanel::closePanel);
    hide();
}

TFindPanel::~TFindPanel()
{
    // Stops the thread before the panel that its results are posted to goes.
    m_worker.reset();
}

void TFindPanel::setDatabase(const QString &path)
{
    m_databasePath = localPathOf(path);
    // Raised even for the same path, so a file replaced under that name is reopened by the worker.
    ++m_databaseEpoch;
}

void TFindPanel::releaseDatabase()
{
    m_worker->release();
}

void TFindPanel::open()
{
    // Given at the first opening, not with the window: its icon comes from the icon theme.
    m_edtFind->setClearButtonEnabled(true);
    show();
    raise();
    m_escape->setEnabled(true);
    m_edtFind->setFocus(Qt::ShortcutFocusReason);
    m_edtFind->selectAll();
    // Reopened with text, the panel searches again at once rather than after the debounce.
    if (!m_edtFind->text().isEmpty()) m_debounce.start(0);
}

void TFindPanel::closePanel()
{
    m_debounce.stop();
    // Cleared so that a result arriving after closing does not open a day.
    m_enterPending = false;
    m_escape->setEnabled(false);
    hide();
    emit closed();
}

void TFindPanel::notesChanged()
{
    // Ignored while the before-search callback runs, so changes it makes do not queue another
    // search; with no words nothing is searched.
    if (isVisible() && !m_inBeforeSearch && !words().isEmpty()) m_debounce.start();
}

void TFindPanel::setIndexProgress(int percent)
{
    // A value of -1, or 100 and over, hides the label.
    m_lblIndexing->setVisible(percent >= 0 && percent < 100);
    m_lblIndexing->setText(QStringLiteral("正在建立索引（%1%），搜索可能较慢").arg(percent));
}

QStringList TFindPanel::words() const
{
    return TNoteSearch::words(m_edtFind->text());
}

QDate TFindPanel::currentDay() const
{
    const int row = currentRow();
    // With no current row the date is invalid, which findStep compares against m_activeDay.
    return row >= 0 ? m_found->hit(row).date : QDate();
}

int TFindPanel::currentRow() const
{
    const QModelIndex index = m_lstFound->currentIndex();
    return index.isValid() ? index.row() : -1;
}

void TFindPanel::setCurrentRow(int row)
{
    m_lstFound->setCurrentIndex(m_found->index(row));
}

void TFindPanel::startSearch()
{
    // m_beforeSearch runs once before each search and cannot re-enter through a search it
    // triggers.
    if (m_beforeSearch && !m_inBeforeSearch) {
        m_inBeforeSearch = true;
        m_beforeSearch();
        m_inBeforeSearch = false;
    }
    // Every call takes a new generation, even an empty query, so any pending older result is
    // dropped in showResult.
    const quint64 generation = ++m_generation;
    const QString query = m_edtFind->text();
    if (TNoteSearch::words(query).isEmpty()) {
        // A query without words is answered at once without the worker and clears the list.
        showResult(generation, {}, TNoteSearch::Result{true, {}, {}, false});
        return;
    }
    // Stays true until showResult accepts this generation; Enter waits on it.
    m_searching = true;
    m_worker->search(this, generation, m_databasePath, m_databaseEpoch, query);
}

void TFindPanel::showResult(quint64 generation, const QStringList &words,
                            const TNoteSearch::Result &result)
{
    if (generation != m_generation) return;
    m_searching = false;
    const QDate keep = currentDay();
    // Compared with the words shown last: the same words mean a re-search, which keeps the row and
    // the active day.
    const bool sameWords = words == m_shownWords;
    m_shownWords = words;
    QList<TNoteSearch::Hit> hits;
    // Days from m_findDays lead the list, with the search's hits after them.
    if (m_findDays && !words.isEmpty()) hits = m_findDays(words);
    // Shared, not copied row by row, when no kept day leads the list.
    if (result.ok && hits.isEmpty())
        hits = result.hits;
    else if (result.ok)
        hits += result.hits;
    // A failed search still shows the days from m_findDays, but none of its own hits.
    if (!result.ok) {
        m_lblCount->setText(
            QStringLiteral("无法查找：%1")
                .arg(StoreErrorReason(result.error, QFileInfo(m_databasePath).path())));
        m_lblCount->setToolTip(result.error.detail);
    } else {
        m_lblCount->setToolTip({});
        // The count covers both kinds of days.
        m_lblCount->setText(words.isEmpty() ? QString()
                            : hits.empty()  ? QStringLiteral("没有找到")
                                            : QStringLiteral("找到 %1 天").arg(hits.size()));
    }
    int current = hits.isEmpty() ? -1 : 0;
    // A search again after a save keeps the day the user is on.
    if (sameWords && keep.isValid())
        for (qsizetype i = 0; i < hits.size(); ++i)
            if (hits[i].date == keep) {
                current = int(i);
                break;
            }
    m_found->setHits(hits);
    // New words forget the active day, so the next find step opens the current row at its first
    // match.
    if (!sameWords) m_activeDay = QDate();
    if (current >= 0) setCurrentRow(current);
    emit resultsShown();
    // An Enter pressed while the search ran is carried out now, on the chosen row.
    if (m_enterPending) {
        m_enterPending = false;
        activate(current, Step::First);
    }
}

void TFindPanel::activate(int row, Step step)
{
    if (row < 0 || row >= m_found->rowCount()) return;
    setCurrentRow(row);
    m_activeDay = currentDay();
    // The opener returns the box showing the day, or null when it cannot be shown.
    QTextEdit *box = m_open ? m_open(m_activeDay) : nullptr;
    if (!box) return;
    box->setFocus(Qt::OtherFocusReason);
    // Without a match (the note changed since the list was made) the cursor is still there.
    selectMatch(box, m_shownWords, step);
}

void TFindPanel::findNext()
{
    findStep(true);
}

void TFindPanel::findPrevious()
{
    findStep(false);
}

void TFindPanel::findStep(bool forward)
{
    if (!isVisible() || m_found->rowCount() == 0) return;
    const Step entry = forward ? Step::First : Step::Last;
    const int row = currentRow();
    // When the row was moved, by the arrows or a new list, since the last opening, the current
    // row's day opens at its first match, or at its last when going back.
    if (row < 0 || currentDay() != m_activeDay) {
        activate(std::max(row, 0), entry);
        return;
    }
    QTextEdit *box = m_open ? m_open(currentDay()) : nullptr;
    if (box && selectMatch(box, m_shownWords, forward ? Step::Next : Step::Previous)) {
        box->setFocus(Qt::OtherFocusReason);
        return;
    }
    const int count = m_found->rowCount();
    // Wraps round: with 5 rows, forward from row 4 gives 0, and back from row 0 gives (0 + 4) % 5
    // = 4.
    activate((row + (forward ? 1 : count - 1)) % count, entry);
}

bool TFindPanel::selectMatch(QTextEdit *box, const QStringList &words, Step step)
{
    // Positions of the plain text and of the document agree: a paragraph end is one character
    // in both.
    const QList<TNoteSearch::Match> all = matchesIn(box->toPlainText(), words);
    if (all.isEmpty()) return false;
    const QTextCursor now = box->textCursor();
    std::optional<TNoteSearch::Match> chosen;
    switch (step) {
    case Step::First:
        chosen = all.first();
        break;
    case Step::Last:
        chosen = all.last();
        break;
    case Step::Next:
        for (const TNoteSearch::Match &m : all)
            if (now.hasSelection() ? m.start > now.selectionStart() : m.start >= now.position()) {
                chosen = m;
                break;
            }
        break;
    case Step::Previous:
        for (auto it = all.crbegin(); it != all.crend(); ++it)
            if (it->start < now.selectionStart()) {
                chosen = *it;
                break;
            }
        break;
    }
    if (!chosen) return false;
    QTextCursor cursor(box->document());
    cursor.setPosition(int(chosen->start));
    // Anchored at the start and moved to the end, so the match ends up selected.
    cursor.setPosition(int(chosen->start + chosen->length), QTextCursor::KeepAnchor);
    box->setTextCursor(cursor);
    box->ensureCursorVisible();
    return true;
}

QString TFindPanel::dayCaption(const QDate &date)
{
    // dayOfWeek runs from 1 for Monday to 7 for Sunday; a Sunday takes index 6, the last
    // character.
    static const QString weekdays = QStringLiteral("一二三四五六日");
    TChnCal cal;
    // The month and day texts are filled from the day number of the date.
    FillDayInfo(cal, DayOfDate(date));
    return QStringLiteral("%1 周%2 %3%4")
        .arg(date.toString(QStringLiteral("yyyy-MM-dd")), weekdays.at(date.dayOfWeek() - 1),
             QString::fromStdString(cal.CnMonthText), QString::fromStdString(cal.CnDayText));
}

bool TFindPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses are handled here; all else goes on to QWidget.
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Esc closes the panel from the edit or the list.
    if (key->key() == Qt::Key_Escape) {
        closePanel();
        return true;
    }
    if (watched == m_edtFind) {
        const int count = m_found->rowCount();
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            // Enter before the list caught up with the typing searches first.
            if (m_debounce.isActive()) {
                m_debounce.stop();
                startSearch();
            }
            // While the search is running, the Enter is kept and carried out by showResult.
            if (m_searching) {
                m_enterPending = true;
                return true;
            }
            // With no current row the first is opened; activate ignores an empty list.
            activate(std::max(currentRow(), 0), Step::First);
            return true;
        }
        if ((key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) && count > 0) {
            const int step = key->key() == Qt::Key_Down ? 1 : -1;
            // Clamped, no wrap-round: Up on the first row stays there.
            setCurrentRow(std::clamp(currentRow() + step, 0, count - 1));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFindPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The head band runs from the top to 2 pixels above the edit, behind the title row.
    const QRect head(0, 0, width(), m_edtFind->y() - 2);
    UiStyle::paintWash(p, head, UiStyle::Light, UiStyle::Blue);
    p.setPen(UiStyle::Frame);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
