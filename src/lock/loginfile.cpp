#include "loginfile.h"

#include "passwordmodule.h"
#include "programfolder.h"
#include "textfile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace
{
constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The typed password lives in this buffer only as long as the hash call needs it.
class SecretBytes
{
public:
    explicit SecretBytes(const QString &text) : bytes(text.toUtf8()) {}
    ~SecretBytes() { explicit_bzero(bytes.data(), size_t(bytes.size())); }
    SecretBytes(const SecretBytes &) = delete;
    SecretBytes &operator=(const SecretBytes &) = delete;
    const char *data() const { return bytes.constData(); }
    unsigned long long size() const { return static_cast<unsigned long long>(bytes.size()); }

private:
    QByteArray bytes;
};

// The file exists with mode 0600 before anything is written to it; QSaveFile gives its
// replacement the permissions of the file it replaces.
bool prepareOwnerOnly(const QString &file, bool &created)
{
    created = false;
    const QByteArray native = QFile::encodeName(file);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        created = true;
        return true;
    }
    if (errno != EEXIST) return false;
    return QFile::setPermissions(file, OwnerOnly);
}
} // namespace

namespace LoginFile
{

QString path()
{
    return ProgramFolder::path(QStringLiteral("Data\\loginstr.db"));
}

std::optional<QStringList> read()
{
    return TextFile::readLines(path());
}

bool present()
{
    const QFileInfo info(path());
    return info.exists() || info.isSymLink();
}

QString unreadableText()
{
    return QStringLiteral("无法读取登录密码文件“%1”。").arg(path());
}

std::optional<QString> firstLine()
{
    const auto lines = read();
    if (!lines || lines->isEmpty()) return std::nullopt;
    return lines->first();
}

bool isLocked(const QString &line1)
{
    return line1 != Marker;
}

bool isHash(const QString &line1)
{
    // libsodium's prefixes of its Argon2id and Argon2i hash strings.
    return line1.startsWith(QLatin1String("$argon2id$")) ||
           line1.startsWith(QLatin1String("$argon2i$"));
}

bool matches(const QString &line1, const QString &typed, QString *error)
{
    if (!isHash(line1)) return typed == line1;
    PasswordModule *module = passwordModule(error);
    if (!module) return false;
    const QByteArray stored = line1.toLatin1();
    const SecretBytes secret(typed);
    return module->verify(stored.constData(), secret.data(), secret.size());
}

std::optional<QString> hash(const QString &password, QString *error)
{
    PasswordModule *module = passwordModule(error);
    if (!module) return std::nullopt;
    const SecretBytes secret(password);
    const QString made = module->hash(secret.data(), secret.size());
    if (made.isEmpty()) return std::nullopt;
    return made;
}

bool write(bool enabled, const QString &password, QString *error)
{
    QStringList lines;
    if (enabled) {
        const auto h = hash(password, error);
        if (!h) return false;
        lines = {*h, *h, LineOn};
    } else {
        lines = {Marker, Marker, LineOff};
    }
    const QString file = path();
    bool created = false;
    if (!prepareOwnerOnly(file, created)) return false;
    if (!TextFile::writeLines(file, lines)) {
        if (created) QFile::remove(file);
        return false;
    }
    return QFile::setPermissions(file, OwnerOnly);
}

} // namespace LoginFile
