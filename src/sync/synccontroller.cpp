/*
 * Decides when the notebook syncs and runs each sync on a worker thread. Timers for typing, a
 * fixed period and retries all call syncNow. syncNow starts a run only when none is running and
 * the keyring is not being read; otherwise it sets m_again so that done() runs once more
 * afterwards. start() first makes sure a password is known, reading it from the keyring or
 * prompting the user if needed. It then hands a copy of the options to SyncEngine::run on a new
 * QThread. done() turns the report into signals and a status line, and schedules a retry or a
 * follow-up run.
 */
#include "synccontroller.h"

#include <QDateTime>
#include <QNetworkInformation>
#include <QThread>

#include <qt6keychain/keychain.h>

#include <memory>

namespace
{

// Example: key "20240309" gives "3月9日".
QString dayName(const QString &key)
{
    const QDate date = QDate::fromString(key, QStringLiteral("yyyyMMdd"));
    return QStringLiteral("%1月%2日").arg(date.month()).arg(date.day());
}

} // namespace

SyncController::SyncController(QString databasePath, QObject *parent)
    : QObject(parent), m_databasePath(std::move(databasePath))
{
    // Registration lets SyncReport be carried by queued signal connections.
    qRegisterMetaType<SyncReport>();
    m_typing.setSingleShot(true);
    m_typing.setInterval(kTypingDelayMs);
    connect(&m_typing, &QTimer::timeout, this, &SyncController::syncNow);
    m_period.setInterval(kPeriodMs);
    connect(&m_period, &QTimer::timeout, this, &SyncController::syncNow);
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &SyncController::syncNow);
}

void SyncController::watchNetwork()
{
    // Loaded once sync is on: a notebook that never syncs loads no backend at its start.
    if (m_watchingNetwork) return;
    m_watchingNetwork = true;
    // If no backend loads, no reachability signal ever arrives and sync relies on the timers
    // alone.
    if (QNetworkInformation::loadDefaultBackend() ||
        QNetworkInformation::load(QNetworkInformation::Feature::Reachability)) {
        connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
                [this](QNetworkInformation::Reachability r) {
                    if (r == QNetworkInformation::Reachability::Online) syncNow();
                });
    }
}

SyncController::~SyncController()
{
    // A run in flight finishes on its own; the window waits for it only as long as a request
    // may take, so that no half-written state is left.
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

// Example: if the settings change to another user and no password came through rememberPassword,
// the old password is forgotten and the keyring or the user will be asked again.
void SyncController::reload()
{
    const SyncSettings old = m_settings;
    m_settings = SyncSettings::load(m_databasePath);
    if (!m_passwordGiven && (old.url != m_settings.url || old.user != m_settings.user)) {
        m_password.reset();
        m_askedPassword = false;
    }
    // A password given by rememberPassword survives only the first reload after it.
    m_passwordGiven = false;
    // Clearing the last failure makes the next failure be shown again, even if its text is the
    // same.
    m_lastFailure.clear();
    m_retry.stop();
    m_retryMs = kFirstRetryMs;
    if (!m_settings.enabled) {
        m_period.stop();
        m_typing.stop();
        setStatus({});
        return;
    }
    watchNetwork();
    m_period.start();
    syncNow();
}

void SyncController::typed()
{
    if (m_settings.enabled) m_typing.start();
}

void SyncController::weekChanged()
{
    if (m_settings.enabled) syncNow();
}

void SyncController::syncNow()
{
    // Without a URL there is nothing to sync.
    if (!m_settings.enabled || m_settings.url.isEmpty()) return;
    // Both a running worker and a pending keyring read count as busy. The request is remembered in
    // m_again, and done() runs again afterwards.
    if (m_thread || m_reading) {
        m_again = true;
        return;
    }
    start();
}

void SyncController::start()
{
    // A run started now covers pending keystrokes and a pending retry, so those timers need not
    // fire.
    m_typing.stop();
    m_retry.stop();
    SyncOptions options;
    options.databasePath = m_databasePath;
    options.collection = m_settings.url;
    options.user = m_settings.user;
    options.allowPlainHttp = m_settings.allowPlainHttp;
    options.backup = m_backup;
    options.timeoutSeconds = m_timeoutSeconds;
    // The busy keys are taken now, on the window's thread. The worker only gets this copy and
    // never calls into the window.
    const QSet<QString> busy = m_busy ? m_busy() : QSet<QString>();
    options.busyKeys = [busy] { return busy; };
    // The question waits for the user on this thread while the worker waits for the answer.
    options.confirm = [this](const QString &question) {
        bool answer = false;
        QMetaObject::invokeMethod(
            this, [this, &question, &answer] { answer = m_confirm && m_confirm(question); },
            Qt::BlockingQueuedConnection);
        return answer;
    };
    // start() is called again once the password is known, so the options above are rebuilt at that
    // point.
    if (!m_password) {
        readPassword();
        return;
    }
    options.password = *m_password;
    // Shared between the worker lambda and the finished handler, so the report outlives the thread
    // function.
    auto report = std::make_shared<SyncReport>();
    m_thread = QThread::create([options, report] { *report = SyncEngine::run(options); });
    // Queued to this object's thread, so the thread is deleted only after its function has
    // returned.
    connect(m_thread, &QThread::finished, this, [this, report] {
        delete m_thread;
        m_thread = nullptr;
        done(*report);
    });
    m_thread->start();
}

void SyncController::readPassword()
{
    // On this thread and without a nested event loop: the keyring's jobs belong here.
    auto *job = new QKeychain::ReadPasswordJob(SyncPassword::service(), this);
    job->setKey(SyncPassword::keyOf(m_settings.url, m_settings.user));
    m_reading = true;
    connect(job, &QKeychain::Job::finished, this, [this, job] {
        m_reading = false;
        if (job->error() == QKeychain::NoError) {
            m_password = job->textData();
            start();
            return;
        }
        const QString why = job->error() == QKeychain::EntryNotFound
                                ? QStringLiteral("钥匙环里没有同步密码")
                                : QStringLiteral("没有可用的钥匙环（Secret Service），"
                                                 "密码只在本次运行期间记住");
        // Asked once per start.
        if (!m_askedPassword && m_prompt) {
            m_askedPassword = true;
            if (const std::optional<QString> password = m_prompt(why)) {
                m_password = password;
                start();
                return;
            }
        }
        // A missing password is reported like a refused login; done() does not schedule a retry
        // for that outcome.
        SyncReport failed;
        failed.outcome = SyncReport::Outcome::AuthRefused;
        failed.error = why;
        done(failed);
    });
    job->start();
}

void SyncController::done(const SyncReport &report)
{
    emit finished(report);
    if (!report.changedKeys.isEmpty()) emit notesChanged(report.changedKeys);
    using Outcome = SyncReport::Outcome;
    if (report.ok()) {
        m_lastFailure.clear();
        m_retryMs = kFirstRetryMs;
        // If there were conflicts, the status names only the first conflicting day.
        setStatus(report.conflicts.isEmpty()
                      ? QStringLiteral("已同步 ") +
                            QTime::currentTime().toString(QStringLiteral("HH:mm"))
                      : dayName(report.conflicts.first()) +
                            QStringLiteral(" 两处的修改都已保留（见历史版本）"));
    } else if (report.outcome == Outcome::Locked) {
        m_again = true; // kqnotes is syncing: after it
        m_retry.start(kFirstRetryMs);
    } else {
        QString text =
            report.outcome == Outcome::Offline
                ? (report.pending > 0 ? QStringLiteral("离线，%1 天待上传").arg(report.pending)
                                      : QStringLiteral("离线"))
                : report.error;
        // The same failure again says nothing new.
        if (text != m_lastFailure) setStatus(text);
        m_lastFailure = text;
        // Only offline and server errors are retried on a timer. Refused logins, certificate
        // errors and similar failures wait for the next trigger.
        if (report.outcome == Outcome::Offline || report.outcome == Outcome::ServerError)
            scheduleRetry();
    }
    // While a retry timer is pending, that timer serves as the follow-up run. m_again is cleared
    // in both cases.
    if (m_again && !m_retry.isActive()) {
        m_again = false;
        syncNow();
    }
    m_again = false;
}

void SyncController::scheduleRetry()
{
    // The delay doubles each time, up to the period. Example: 30 s, 60 s, 120 s, 240 s, 480 s,
    // then min(960 s, 600 s) = 600 s from then on, until a success resets it.
    m_retry.start(m_retryMs);
    m_retryMs = std::min(m_retryMs * 2, kPeriodMs);
}

void SyncController::setStatus(const QString &status)
{
    if (status == m_status) return;
    m_status = status;
    emit statusChanged(status);
}
