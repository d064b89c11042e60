#pragma once

#include "weeksession.h"

#include <QLabel>

#include <optional>

// The red lines beside the tools: what the week's session has to say ("保存失败：…",
// "加载失败：…", notes refused as too long), a failed automatic backup, and, when nothing else
// is said, the bad lines of the holiday file. The causes in the program's own words are in its
// tooltip.
class NoticeLine : public QLabel
{
public:
    explicit NoticeLine(QWidget *parent);

    void setWeekNotice(const WeekSession::Notice &notice);
    void setHolidayNotice(const QString &line, const QString &details);
    // An automatic backup ended. A failure is told once: one that repeats does not come back
    // after being read; a success clears it.
    void backupFinished(bool ok, const NotesError &error, const QString &databasePath);
    // The sync's status ("已同步 14:32", "离线，3 天待上传" …); empty: nothing to say.
    void setSyncNotice(const QString &notice);
    // Reminders of the kept days that no notification server could show; empty: none.
    void setAnniversaryNotice(const QString &notice);
    // What is said, whole (the label may show a line cut to its width).
    const QString &fullText() const { return m_full; }

    // Above `bottom`, between `left` and `right`; wrapped lines that need more room grow
    // upwards from `left` to `highLeft` (beside the date caption), never past `top`.
    void place(int left, int highLeft, int right, int bottom, int lowTop, int top);

private:
    void refresh();

    WeekSession::Notice m_week;
    QString m_holiday, m_holidayDetails;
    QString m_backup, m_backupDetail;
    QString m_sync;
    QString m_anniversary;
    bool m_holidayOnly = false;
    QString m_full;
    struct Place {
        int left, highLeft, right, bottom, lowTop, top;
    };
    std::optional<Place> m_place;
};
