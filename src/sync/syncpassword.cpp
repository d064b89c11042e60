// The keyring half of the sync's settings: kept apart, so that reading the settings needs no
// keyring library.
#include "syncsettings.h"

#include <QEventLoop>

#include <qt6keychain/keychain.h>

namespace
{

// Runs a keychain job to completion on the calling thread. finished is connected to the loop
// before the job starts, and the local event loop then blocks until the keyring answers.
template <class Job> void wait(Job &job)
{
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
}

} // namespace

namespace SyncPassword
{

QString service()
{
    return QStringLiteral("kqnotebook-sync");
}

QString keyOf(const QUrl &url, const QString &user)
{
    return user + u'@' + url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath).toString();
}

Answer read(const QUrl &url, const QString &user)
{
    QKeychain::ReadPasswordJob job(service());
    // Auto-delete is off because the job lives on the stack and its error and text are read after
    // finished.
    job.setAutoDelete(false);
    job.setKey(keyOf(url, user));
    wait(job);
    Answer answer;
    // EntryNotFound leaves the password unset and sets no error. A missing or unimplemented
    // backend, and any other failure, set noKeyring and a message for the user.
    switch (job.error()) {
    case QKeychain::NoError:
        answer.password = job.textData();
        break;
    case QKeychain::EntryNotFound:
        break;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        answer.noKeyring = true;
        answer.error = QStringLiteral("没有可用的钥匙环（Secret Service）");
        break;
    default:
        answer.noKeyring = true;
        answer.error = QStringLiteral("钥匙环没有回答: ") + job.errorString();
        break;
    }
    return answer;
}

QString write(const QUrl &url, const QString &user, const QString &password)
{
    QKeychain::WritePasswordJob job(service());
    job.setAutoDelete(false);
    job.setKey(keyOf(url, user));
    job.setTextData(password);
    wait(job);
    // An empty string means the password was stored.
    return job.error() == QKeychain::NoError
               ? QString()
               : QStringLiteral("密码没能存入钥匙环: ") + job.errorString();
}

} // namespace SyncPassword
