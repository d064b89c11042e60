#include "formsize.h"

#include "programfolder.h"
#include "textfile.h"

#include <QFileInfo>
#include <QSize>

namespace
{
// Enough of the window to find it and drag it by its background.
constexpr int kMinVisibleWidth = 120, kMinVisibleHeight = 40;
const char *const kFileName = "data\\FormSize.ini";
} // namespace

QString FormSize::path()
{
    return ProgramFolder::path(QLatin1String(kFileName));
}

FormSize::Contents FormSize::read()
{
    Contents c;
    const QString file = path();
    c.exists = QFileInfo::exists(file);
    if (!c.exists) return c;
    const std::optional<QStringList> lines = TextFile::readLines(file);
    if (!lines) {
        c.error = QStringLiteral("无法读取窗口设置文件“%1”。").arg(QLatin1String(kFileName));
        return c;
    }
    // values keeps the integers read before a failure, so its length tells the caller how far the
    // file was good.
    for (int i = 0; i < 5; ++i) {
        if (i >= lines->size()) {
            c.error = QStringLiteral("窗口设置文件“%1”缺少第%2行。")
                          .arg(QLatin1String(kFileName))
                          .arg(i + 1);
            return c;
        }
        bool ok = false;
        const int v = lines->at(i).trimmed().toInt(&ok);
        if (!ok) {
            c.error = QStringLiteral("窗口设置文件“%1”第%2行的“%3”不是有效的整数。")
                          .arg(QLatin1String(kFileName))
                          .arg(i + 1)
                          .arg(TextFile::excerpt(lines->at(i)));
            return c;
        }
        c.values.append(v);
    }
    // The month's text is kept even when it is not an integer; month then stays empty.
    if (lines->size() > 5) {
        c.monthText = lines->at(5);
        bool ok = false;
        const int m = lines->at(5).trimmed().toInt(&ok);
        if (ok) c.month = m;
    }
    c.maximized = lines->size() > 6 && lines->at(6).trimmed() == u"1";
    return c;
}

bool FormSize::write(const std::array<int, 5> &values, const QString &month, bool maximized,
                     QString *error)
{
    const QString file = path();
    // The file is replaced through a temporary one, which would overwrite a read-only file;
    // the owner's write bit decides, whoever runs the program.
    const QFileInfo info(file);
    // A missing file is allowed, since writing creates it.
    bool ok =
        !(info.exists() && (!info.isFile() || !(info.permissions() & QFileDevice::WriteOwner)));
    if (ok) {
        QStringList lines;
        for (int v : values)
            lines << QString::number(v);
        lines << month;
        // Left out when not maximised: the file stays as older versions wrote it.
        if (maximized) lines << QStringLiteral("1");
        ok = TextFile::writeLines(file, lines);
    }
    if (!ok && error)
        *error = QStringLiteral("无法保存窗口设置文件“%1”。").arg(QLatin1String(kFileName));
    return ok;
}

QRect FormSize::fittedBounds(int left, int top, int width, int height,
                             const QList<QRect> &available, const QSize &minimum)
{
    QRect area;
    for (const QRect &screen : available)
        area |= screen;
    // The union is the bounding rectangle of all available areas, gaps between screens included.
    if (area.isEmpty()) return QRect(QPoint(0, 0), minimum);
    const int w = qMax(minimum.width(), qMin(width, area.width()));
    const int h = qMax(minimum.height(), qMin(height, area.height()));
    // qint64 keeps area.right() + 1 and area.left() - w from overflowing; e.g. an area of x 0 to
    // 1919 with w 800 turns a left of 2147483647 into 1920.
    const qint64 x = qBound(qint64(area.left()) - w, qint64(left), qint64(area.right()) + 1);
    const qint64 y = qBound(qint64(area.top()) - h, qint64(top), qint64(area.bottom()) + 1);
    return QRect(int(x), int(y), w, h);
}

QRect FormSize::visibleBounds(const QRect &bounds, const QList<QRect> &screens,
                              const QRect &primary)
{
    // The first screen showing at least 120 by 40 pixels of the window keeps it where it is.
    for (const QRect &screen : screens) {
        const QRect shown = screen.intersected(bounds);
        if (shown.width() >= kMinVisibleWidth && shown.height() >= kMinVisibleHeight) return bounds;
    }
    if (primary.isEmpty()) return bounds;
    QRect moved = bounds;
    // A window narrower than the primary area is clamped so that its right edge stays inside, e.g.
    // area 0 to 1919, width 800, left 1500 gives 1120.
    const int left =
        bounds.width() >= primary.width()
            ? primary.left()
            : qBound(primary.left(), bounds.left(), primary.right() - bounds.width() + 1);
    const int top =
        bounds.height() >= primary.height()
            ? primary.top()
            : qBound(primary.top(), bounds.top(), primary.bottom() - bounds.height() + 1);
    moved.moveTo(left, top);
    return moved;
}

QRect FormSize::placementArea(const QRect &screen, const QRect &available)
{
    if (available.isEmpty()) return available;
    // An available area that differs from the screen already leaves room for a panel; only a
    // full-screen one loses the allowance, capped at a quarter of its height.
    if (available != screen) return available;
    const int allowance = qMin(kTaskBarAllowance, available.height() / 4);
    return available.adjusted(0, 0, 0, -allowance);
}

QList<QRect> FormSize::placementAreas(const QList<QRect> &screens, const QList<QRect> &available)
{
    QList<QRect> areas;
    // When screens is shorter, value(i) gives an empty rectangle, which differs from a non-empty
    // available area, so that area is used unchanged.
    for (qsizetype i = 0; i < available.size(); ++i)
        areas << placementArea(screens.value(i), available[i]);
    return areas;
}

QSize FormSize::minimumFor(const QRect &area, const QSize &minimum)
{
    if (area.isEmpty()) return minimum;
    return minimum.boundedTo(area.size());
}

QRect FormSize::placedBounds(const QRect &bounds, const QList<QRect> &areas, const QRect &primary)
{
    QRect area = primary;
    // Only a strictly larger overlap wins, so ties keep the earlier area, and with no overlap the
    // primary one is used.
    qint64 best = 0;
    for (const QRect &candidate : areas) {
        const QRect shared = candidate.intersected(bounds);
        const qint64 size = qint64(shared.width()) * shared.height();
        if (!shared.isEmpty() && size > best) {
            best = size;
            area = candidate;
        }
    }
    if (area.isEmpty()) return bounds;
    // Shrinking to the area first keeps each qBound range below non-empty.
    QRect placed(bounds.topLeft(), bounds.size().boundedTo(area.size()));
    placed.moveLeft(qBound(area.left(), placed.left(), area.right() - placed.width() + 1));
    placed.moveTop(qBound(area.top(), placed.top(), area.bottom() - placed.height() + 1));
    return placed;
}
