#include "textfile.h"

#include "regularfile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <cerrno>
#include <unistd.h>

namespace TextFile
{

QString decode(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
    QStringDecoder gb("GB18030");
    if (gb.isValid()) return gb.decode(bytes);
    return QString::fromLatin1(bytes);
}

std::optional<QStringList> readLines(const QString &path)
{
    QFile file;
    if (!RegularFile::openForReading(file, path)) return std::nullopt;
    QString text = decode(file.readAll());
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    text.replace(u"\r\n"_qs, u"\n"_qs);
    text.replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

bool writeLines(const QString &path, const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // QSaveFile keeps small writes in its buffer and renames even when the last flush failed,
    // which left an empty file on a full disk. Returning before commit() discards the
    // temporary file and keeps the old one.
    if (file.write(bytes) != bytes.size() || !file.flush()) return false;
    // Some file systems report a lack of space only when the data reaches the disk.
    if (::fsync(file.handle()) != 0 && errno != EINVAL && errno != EROFS) return false;
    return file.commit();
}

QString excerpt(const QString &text, qsizetype limit)
{
    if (text.size() <= limit) return text;
    qsizetype cut = limit - 1;
    // Never split a surrogate pair.
    if (cut > 0 && text.at(cut - 1).isHighSurrogate()) --cut;
    return text.left(cut) + u'…';
}

} // namespace TextFile
