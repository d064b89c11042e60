#include "noticeline.h"

#include "backupfrm.h"
#include "uistyle.h"

#include <algorithm>

NoticeLine::NoticeLine(QWidget *parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("lblStoreNotice"));
    setStyleSheet(QStringLiteral("color: red;"));
    setFont(UiStyle::pixelFont(QStringLiteral("宋体"), 12));
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    hide();
}

void NoticeLine::setWeekNotice(const WeekSession::Notice &notice)
{
    // Every keystroke's save reports its notice; the same one again needs no new layout.
    if (notice.lines == m_week.lines && notice.details == m_week.details) return;
    m_week = notice;
    refresh();
}

void NoticeLine::setHolidayNotice(const QString &line, const QString &details)
{
    m_holiday = line;
    m_holidayDetails = details;
    refresh();
}

void NoticeLine::backupFinished(bool ok, const NotesError &error, const QString &databasePath)
{
    if (ok)
        m_backup.clear();
    else if (m_backup.isEmpty())
        m_backup = QStringLiteral("自动备份失败：") + BackupErrorReason(error, databasePath) +
                   QStringLiteral("，稍后再试。");
    else
        return;
    m_backupDetail = error.detail;
    refresh();
}

void NoticeLine::setSyncNotice(const QString &notice)
{
    if (m_sync == notice) return;
    m_sync = notice;
    refresh();
}

void NoticeLine::setAnniversaryNotice(const QString &notice)
{
    if (m_anniversary == notice) return;
    m_anniversary = notice;
    refresh();
}

void NoticeLine::refresh()
{
    QStringList lines = m_week.lines, details = m_week.details;
    if (!m_backup.isEmpty()) {
        lines << m_backup;
        details << m_backupDetail;
    }
    if (!m_sync.isEmpty()) lines << m_sync;
    if (!m_anniversary.isEmpty()) lines << m_anniversary;
    // The holiday file's notice is one line, cut to the room there is; the tooltip tells all.
    m_holidayOnly = lines.isEmpty() && !m_holiday.isEmpty();
    if (m_holidayOnly) {
        lines << m_holiday;
        details << m_holiday << m_holidayDetails;
    }
    m_full = lines.join(QLatin1Char('\n'));
    setText(m_full);
    setToolTip(details.join(QLatin1Char('\n')));
    setVisible(!lines.isEmpty());
    if (const auto p = m_place) place(p->left, p->highLeft, p->right, p->bottom, p->lowTop, p->top);
}

void NoticeLine::place(int left, int highLeft, int right, int bottom, int lowTop, int top)
{
    m_place = Place{left, highLeft, right, bottom, lowTop, top};
    if (m_holidayOnly) {
        const int width = std::max(right - left, 60);
        setText(fontMetrics().elidedText(m_holiday, Qt::ElideRight, width - 4));
        const int height = std::max(fontMetrics().height() + 2, 14);
        setGeometry(left, bottom - height, width, height);
        return;
    }
    int height = heightForWidth(right - left);
    if (height > bottom - lowTop) {
        left = std::max(left, highLeft);
        height = std::min(heightForWidth(right - left), bottom - top);
    }
    height = std::max(height, 14);
    setGeometry(left, bottom - height, std::max(right - left, 60), height);
}
