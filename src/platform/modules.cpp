/*
 * Loads optional modules by name and keeps their interface pointers in one process-wide hash
 * guarded by one mutex. entry() checks the hash, loads the file without the lock, then stores a
 * successful result. provide() fills the hash so that no file is read for that name. setFolder()
 * changes where files are looked for and empties the hash. The typed functions at the end cast
 * entry()'s pointer to each module's interface.
 */
#include "modules.h"

#include "codecsmodule.h"
#include "networkmodule.h"
#include "pagesmodule.h"
#include "passwordmodule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <QMutex>

namespace
{

// These function-local statics are built on first call, whatever order the static initialisers run
// in.
QMutex &lock()
{
    static QMutex mutex;
    return mutex;
}

QString &chosenFolder()
{
    static QString folder;
    return folder;
}

QHash<QByteArray, void *> &loaded()
{
    static QHash<QByteArray, void *> modules;
    return modules;
}

void *load(const char *name, QString *reason)
{
    // For "kqnetwork" the file is libkqnetwork.so; the entry name drops the first two characters
    // of any name.
    const QString file = QStringLiteral("lib%1.so").arg(QLatin1String(name));
    // kqnetwork: kq_network_module
    const QByteArray entry = "kq_" + QByteArray(name).mid(2) + "_module";
    *reason = QStringLiteral("找不到模块文件 %1").arg(file);
    // The first folder holding the file decides the outcome. Every later step breaks or returns,
    // so a broken file there is never passed over for a later folder.
    for (const QString &folder : Modules::folders()) {
        const QString path = QDir(folder).filePath(file);
        if (!QFileInfo(path).isFile()) continue;
        // Never unloaded: the objects it made live until the program ends.
        QLibrary library(path);
        if (!library.load()) {
            *reason = QStringLiteral("模块文件 %1 无法加载（%2）").arg(path, library.errorString());
            break;
        }
        // Called only when built from the same interfaces as this program.
        const auto *abi = reinterpret_cast<const char *>(library.resolve("kq_module_abi"));
        if (abi && qstrcmp(abi, KQ_MODULE_ABI) != 0) {
            *reason = QStringLiteral("%1 属于另一版本的程序").arg(path);
            break;
        }
        using Entry = void *(*)();
        const auto function = reinterpret_cast<Entry>(library.resolve(entry.constData()));
        if (!abi || !function) {
            *reason = QStringLiteral("%1 不是本程序的模块").arg(path);
            break;
        }
        // A null interface counts as a failure.
        if (void *instance = function()) return instance;
        *reason = QStringLiteral("%1 没有给出接口").arg(path);
        break;
    }
    return nullptr;
}

} // namespace

namespace Modules
{

QStringList folders()
{
    {
        const QMutexLocker locker(&lock());
        if (!chosenFolder().isEmpty()) return {chosenFolder()};
    }
    const QString bin = QCoreApplication::applicationDirPath();
    // The folder derived from the executable's path comes first, then the executable's own folder.
    return {QDir::cleanPath(bin + QLatin1Char('/') + QStringLiteral(KQ_MODULES_FROM_BIN)), bin};
}

void setFolder(const QString &folder)
{
    const QMutexLocker locker(&lock());
    chosenFolder() = folder;
    // Entries given through provide() are dropped too.
    loaded().clear();
}

void *entry(const char *name, const QString &what, QString *error)
{
    {
        const QMutexLocker locker(&lock());
        // value() gives nullptr for a name not yet stored.
        if (void *instance = loaded().value(name)) return instance;
    }
    // A failure is not kept: a module installed meanwhile is found on the next use.
    QString reason;
    // The lock is not held while loading, so lookups of modules already loaded do not wait on a
    // slow load.
    void *instance = load(name, &reason);
    const QMutexLocker locker(&lock());
    if (instance) return *loaded().insert(name, instance);
    // The message is written only when the caller passed somewhere to put it.
    if (error)
        *error = QStringLiteral("%1不可用：%2。记事本的其他功能不受影响。").arg(what, reason);
    return nullptr;
}

void provide(const char *name, void *instance)
{
    const QMutexLocker locker(&lock());
    // A provided entry replaces any stored one of that name.
    loaded().insert(name, instance);
}

} // namespace Modules

namespace
{

template <class Module> Module *typed(const char *name, const char *what, QString *error)
{
    return static_cast<Module *>(Modules::entry(name, QString::fromUtf8(what), error));
}

} // namespace

NetworkModule *networkModule(QString *error)
{
    return typed<NetworkModule>("kqnetwork", "网络与同步模块", error);
}

PagesModule *pagesModule(QString *error)
{
    return typed<PagesModule>("kqpages", "打印与导出模块", error);
}

PasswordModule *passwordModule(QString *error)
{
    return typed<PasswordModule>("kqpassword", "登录密码模块", error);
}

CodecsModule *codecsModule(QString *error)
{
    return typed<CodecsModule>("kqcodecs", "图片解码模块", error);
}
