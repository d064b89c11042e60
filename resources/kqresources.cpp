#include "kqresources.h"
#include "kqpicturedata.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <array>

// Q_INIT_RESOURCE declares a function and must stand outside any namespace.
static void initKqNotebookResource()
{
    Q_INIT_RESOURCE(kqnotebook);
}

namespace
{

constexpr std::array kIconSizes{16, 22, 24, 32, 48, 64, 128, 256};

// The icon's drawn sizes, each read from its file when first asked for: a window that is shown
// before anyone asks decodes none of them.
class AppIconEngine : public QIconEngine
{
public:
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        // Smaller sizes are scaled down from the next drawn one; none is scaled up.
        const QSize shown = actualSize(size, mode, state);
        QPixmap drawn = drawnSize(shown);
        if (drawn.size() != shown)
            drawn = drawn.scaled(shown, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // The disabled and selected looks as the style makes them for any icon.
        if (mode != QIcon::Normal) {
            QIcon plain;
            plain.addPixmap(drawn, QIcon::Normal, state);
            return plain.pixmap(shown, mode, state);
        }
        return drawn;
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal dpr = painter->device()->devicePixelRatio();
        QPixmap shown = pixmap(rect.size() * dpr, mode, state);
        shown.setDevicePixelRatio(dpr);
        painter->drawPixmap(rect, shown);
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min(size.width(), size.height());
        return side >= kIconSizes.back() ? QSize(kIconSizes.back(), kIconSizes.back())
                                         : QSize(side, side);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (int side : kIconSizes)
            sizes.append(QSize(side, side));
        return sizes;
    }

    QString key() const override { return QStringLiteral("KqAppIconEngine"); }
    QIconEngine *clone() const override { return new AppIconEngine(*this); }

private:
    // The smallest drawn size that covers the request, else the largest.
    QPixmap drawnSize(const QSize &size)
    {
        const int side = std::max(size.width(), size.height());
        std::size_t n = 0;
        while (n + 1 < kIconSizes.size() && kIconSizes[n] < side)
            ++n;
        QPixmap &read = m_read[n];
        if (read.isNull())
            read = QPixmap(QStringLiteral(":/icons/kqnotebook_%1.png").arg(kIconSizes[n]));
        return read;
    }

    std::array<QPixmap, kIconSizes.size()> m_read;
};

} // namespace

namespace KqResources
{

QImage picture(QStringView name)
{
    using namespace KqPictureData;
    const Entry *const end = entries + entryCount;
    const Entry *e = std::find_if(
        entries, end, [name](const Entry &entry) { return name == QLatin1String(entry.name); });
    if (e == end) return {};
    QImage image(e->width, e->height,
                 e->alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // 32-bit rows have no padding: the pixels are one flat array, as the runs are.
    auto *out = reinterpret_cast<quint32 *>(image.bits());
    const quint32 *const outEnd = out + qsizetype(e->width) * e->height;
    const quint32 *word = e->words, *const wordEnd = e->words + e->wordCount;
    while (word < wordEnd && out < outEnd) {
        const quint32 header = *word++;
        const qsizetype n = std::min<qsizetype>(header & ~kLiteral, outEnd - out);
        if (header & kLiteral) {
            out = std::copy_n(word, std::min<qsizetype>(n, wordEnd - word), out);
            word += n;
        } else if (word < wordEnd) {
            out = std::fill_n(out, n, *word++);
        }
    }
    return image;
}

QPixmap pixmap(QStringView name)
{
    return QPixmap::fromImage(picture(name));
}

void init()
{
    initKqNotebookResource();
}

QIcon appIcon()
{
    // The application and each window share one set.
    static const QIcon icon = [] {
        init();
        return QIcon(new AppIconEngine);
    }();
    return icon;
}

} // namespace KqResources
