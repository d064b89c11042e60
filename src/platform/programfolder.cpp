#include "programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

#ifndef KQ_SEED_FROM_BIN
#define KQ_SEED_FROM_BIN "../share/kqnotebook/seed"
#endif

namespace
{
QString &overrideRoot()
{
    static QString folder;
    return folder;
}

QString withSlash(QString folder)
{
    if (!folder.endsWith(u'/')) folder += u'/';
    return folder;
}

const QString kAppFolder = QStringLiteral("kqnotebook");

// "Data" unless the folder has only the lower-case spelling (a copy from a Windows machine).
QString dataFolderName(const QString &root)
{
    if (QFileInfo(root + QStringLiteral("Data")).isDir()) return QStringLiteral("Data");
    if (QFileInfo(root + QStringLiteral("data")).isDir()) return QStringLiteral("data");
    return QStringLiteral("Data");
}

// A notebook folder is complete once it has its data folder, in either spelling.
bool hasDataFolder(const QString &root)
{
    return QFileInfo(root + QStringLiteral("/Data")).isDir() ||
           QFileInfo(root + QStringLiteral("/data")).isDir();
}

constexpr QFile::Permissions kOwnerDir = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                         QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
constexpr QFile::Permissions kOwnerFile =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
constexpr QFile::Permissions kSharedFile = kOwnerFile | QFile::ReadGroup | QFile::ReadOther;

// Copies the seed tree into target. Notes and settings are the owner's alone; the pictures and
// pages keep the usual read access. The seed is root's and read-only: every copy is made
// writable, or the first save would fail.
bool copyTree(const QString &seed, const QString &target, QString *error)
{
    // System: a broken link or a pipe in the seed is seen, and refused, not skipped.
    QDirIterator it(seed, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    const QDir from(seed);
    while (it.hasNext()) {
        const QString source = it.next();
        const QFileInfo info = it.fileInfo();
        const QString rel = from.relativeFilePath(source);
        const QString dest = target + u'/' + rel;
        const bool inData = rel.compare(QStringLiteral("Data"), Qt::CaseInsensitive) == 0 ||
                            rel.startsWith(QStringLiteral("Data/"), Qt::CaseInsensitive);
        if (info.isDir()) {
            if (!QDir().mkpath(dest)) {
                *error = QStringLiteral("cannot make %1").arg(dest);
                return false;
            }
            if (inData && !QFile::setPermissions(dest, kOwnerDir)) {
                *error = QStringLiteral("cannot restrict %1").arg(dest);
                return false;
            }
            continue;
        }
        if (!info.isFile()) {
            *error = QStringLiteral("not a readable file: %1").arg(source);
            return false;
        }
        QFile in(source);
        if (!in.copy(dest)) {
            *error = QStringLiteral("cannot copy %1: %2").arg(source, in.errorString());
            return false;
        }
        if (!QFile::setPermissions(dest, inData ? kOwnerFile : kSharedFile)) {
            *error = QStringLiteral("cannot set the permissions of %1").arg(dest);
            return false;
        }
    }
    return true;
}

// Moves what target lacks from made into target, the data folder last: its presence is what
// says the folder is complete.
bool mergeInto(const QString &made, const QString &target, QString *error)
{
    const QStringList names =
        QDir(made).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    QStringList ordered;
    for (const QString &name : names) {
        if (name != u"Data") ordered << name;
    }
    ordered << QStringLiteral("Data");
    for (const QString &name : ordered) {
        const QString from = made + u'/' + name;
        const QString to = target + u'/' + name;
        if (!QFileInfo::exists(from)) continue;
        if (QFileInfo(to).isDir() && QFileInfo(from).isDir()) {
            if (!mergeInto(from, to, error)) return false;
            continue;
        }
        if (QFileInfo::exists(to) || QFileInfo(to).isSymLink()) continue;
        if (!QDir().rename(from, to)) {
            *error = QStringLiteral("cannot move %1 to %2").arg(from, to);
            return false;
        }
    }
    return true;
}

} // namespace

namespace ProgramFolder
{

Location locateDataFolder(const QString &executableDir, const QProcessEnvironment &env)
{
    const QString exe = withSlash(QDir(executableDir).absolutePath());
    const QString seed = QDir::cleanPath(exe + QStringLiteral(KQ_SEED_FROM_BIN));
    std::optional<QFileInfo> unwritable;
    for (const char *name : {"Data", "data"}) {
        const QFileInfo data(exe + QLatin1String(name));
        if (data.isDir() && data.isWritable()) return {Mode::Portable, exe, QString()};
        if (data.isDir() && !unwritable &&
            QFileInfo(data.filePath() + QStringLiteral("/UserData.db")).isFile())
            unwritable = data;
    }
    // A data folder with notes that cannot be written: the user's own (a read-only medium, a
    // folder made read-only) is still their notebook. Another user's, beside an install with
    // a seed, is an old install shared by all users (root's /opt): each user gets a folder of
    // their own. Without a seed, reading is all that can be offered.
    if (unwritable) {
        struct stat info {
        };
        const bool own =
            ::stat(QFile::encodeName(unwritable->filePath()).constData(), &info) == 0 &&
            info.st_uid == ::geteuid();
        if (own || !QFileInfo(seed + QStringLiteral("/Data/UserData.db")).isFile())
            return {Mode::Portable, exe, QString(), true};
    }
    // A relative XDG_DATA_HOME is invalid and ignored, as the base-directory rules ask.
    QString base = env.value(QStringLiteral("XDG_DATA_HOME"));
    if (base.isEmpty() || QDir::isRelativePath(base)) {
        const QString home = env.value(QStringLiteral("HOME"), QDir::homePath());
        base = home + QStringLiteral("/.local/share");
    }
    return {Mode::Installed, withSlash(QDir::cleanPath(base + u'/' + kAppFolder)), seed};
}

Location dataLocation()
{
    static const Location location = locateDataFolder(QCoreApplication::applicationDirPath());
    return location;
}

bool ensureDataFolder(const Location &location, QString *error)
{
    QString ignored;
    if (!error) error = &ignored;
    error->clear();
    if (location.mode == Mode::Portable) return true;
    const QString target = QDir::cleanPath(location.root);
    if (hasDataFolder(target)) return true;

    const QFileInfo db(location.seed + QStringLiteral("/Data/UserData.db"));
    if (!db.isFile() || !db.isReadable()) {
        *error = QStringLiteral("no readable seed at %1").arg(location.seed);
        return false;
    }
    const QString parent = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(parent)) {
        *error = QStringLiteral("cannot make %1").arg(parent);
        return false;
    }
    // Made beside its final place, so that one rename on the same file system publishes it;
    // a failure anywhere leaves only the temporary folder, which removes itself.
    QTemporaryDir made(parent + QStringLiteral("/.kqnotebook-new-XXXXXX"));
    if (!made.isValid()) {
        *error = QStringLiteral("cannot make a folder in %1: %2").arg(parent, made.errorString());
        return false;
    }
    if (!copyTree(location.seed, made.path(), error)) return false;
    if (!QFile::setPermissions(made.path(), kOwnerDir)) {
        *error = QStringLiteral("cannot set the permissions of %1").arg(made.path());
        return false;
    }
    if (QDir().rename(made.path(), target)) {
        made.setAutoRemove(false);
        return true;
    }
    // The folder exists already: another first start won the race, or something else (a
    // user's own file in it) was there before. Add only what is missing.
    if (hasDataFolder(target)) return true;
    if (!QFileInfo(target).isDir()) {
        *error = QStringLiteral("%1 is in the way").arg(target);
        return false;
    }
    return mergeInto(made.path(), target, error);
}

QString root()
{
    if (!overrideRoot().isEmpty()) return overrideRoot();
    return dataLocation().root;
}

bool prepareRoot(QString *error)
{
    if (!overrideRoot().isEmpty()) return true;
    if (!ensureDataFolder(dataLocation(), error)) return false;
    // Not fatal: the notes still open; the log says which file stayed readable to others.
    if (QString why; !protectNotes(dataLocation(), &why))
        qWarning("kqnotebook: %s", qPrintable(why));
    return true;
}

void setRoot(const QString &folder)
{
    overrideRoot() = folder.isEmpty() ? QString() : withSlash(QDir(folder).absolutePath());
}

QString unwritableNotice()
{
    const QFileInfo folder(path(QStringLiteral("Data")));
    if (!folder.isDir() || folder.isWritable()) return {};
    return QStringLiteral("数据文件夹不能写入，记事将无法保存：%1")
        .arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
}

bool protectNotes(const Location &location, QString *error)
{
    QString ignored;
    if (!error) error = &ignored;
    if (location.mode != Mode::Installed) return true;
    ::umask(S_IRWXG | S_IRWXO);
    const QString root = QDir::cleanPath(location.root);
    QStringList notes{root};
    // The notes, their logs and backups; and the week as a picture.
    for (const QString &data : {QStringLiteral("Data"), QStringLiteral("data")}) {
        if (!QFileInfo(root + u'/' + data).isDir()) continue;
        notes << root + u'/' + data;
        QDirIterator it(root + u'/' + data, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            notes << it.next();
    }
    for (const char *picture : {"Content.bmp", "Mix.bmp", "Mix.Jpg", "Mix.jpg"})
        notes << root + QStringLiteral("/source/DeskTopBG/") + QLatin1String(picture);
    for (const QString &file : std::as_const(notes)) {
        const QFileInfo info(file);
        // A link is followed by chmod: what it points to is not the notebook's to change.
        if (info.isSymLink() || !info.exists()) continue;
        const QFile::Permissions wanted = info.isDir() ? kOwnerDir : kOwnerFile;
        if (info.permissions() != wanted && !QFile::setPermissions(file, wanted)) {
            *error = QStringLiteral("cannot restrict %1").arg(file);
            return false;
        }
    }
    return true;
}

QString path(const QString &relative)
{
    QString rel = QDir::fromNativeSeparators(QString(relative).replace(u'\\', u'/'));
    while (rel.startsWith(u'/'))
        rel.remove(0, 1);
    const qsizetype slash = rel.indexOf(u'/');
    const QString first = slash < 0 ? rel : rel.left(slash);
    const QString base = root();
    if (first.compare(u"data", Qt::CaseInsensitive) == 0)
        rel = dataFolderName(base) + rel.mid(first.size());
    return base + rel;
}

} // namespace ProgramFolder
