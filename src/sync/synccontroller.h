#pragma once

#include "syncengine.h"
#include "syncsettings.h"

#include <QObject>
#include <QSet>
#include <QTimer>

#include <functional>
#include <optional>

class QThread;

// When the notebook syncs: at start, half a minute after the last keystroke, on a change of
// week, every ten minutes, on demand and when the network returns; one run at a time, each on a
// worker thread with its own connection, so the window never waits. A failed run is retried
// after growing delays and told once. Widget-free: the window gives it callbacks.
class SyncController : public QObject
{
    Q_OBJECT
public:
    static constexpr int kTypingDelayMs = 30 * 1000;
    static constexpr int kPeriodMs = 10 * 60 * 1000;
    static constexpr int kFirstRetryMs = 30 * 1000;

    explicit SyncController(QString databasePath, QObject *parent = nullptr);
    ~SyncController() override;

    // Keys not to be touched by the next run (the boxes being typed in); asked on this thread.
    void setBusyKeys(std::function<QSet<QString>()> busy) { m_busy = std::move(busy); }
    // Questions of a run (many days removed on the server), asked on this thread.
    void setConfirm(std::function<bool(const QString &)> confirm)
    {
        m_confirm = std::move(confirm);
    }
    // Where no keyring answers: asks the user for the password, saying why; nullopt: cancelled.
    void setPasswordPrompt(std::function<std::optional<QString>(const QString &why)> prompt)
    {
        m_prompt = std::move(prompt);
    }
    void setBackup(std::function<std::optional<QString>(const QString &)> backup)
    {
        m_backup = std::move(backup);
    }

    // How long a request may wait for the server.
    void setTimeoutSeconds(int seconds) { m_timeoutSeconds = seconds; }

    // Reads the settings again (after the settings window) and runs when enabled.
    void reload();
    // A password for this start only (no keyring).
    void rememberPassword(const QString &password)
    {
        m_password = password;
        m_passwordGiven = true;
    }
    bool enabled() const { return m_settings.enabled; }
    bool running() const { return m_thread != nullptr; }
    QString status() const { return m_status; }

public slots:
    void syncNow();
    // A keystroke in a box: a run half a minute after the last one.
    void typed();
    void weekChanged();

signals:
    // The notice line's text: "已同步 14:32", "离线，3 天待上传", …; empty: nothing to say.
    void statusChanged(const QString &status);
    // Notes this run wrote (the window reloads those it shows).
    void notesChanged(const QStringList &keys);
    void finished(const SyncReport &report);

private:
    // Runs a sync when the network comes back.
    void watchNetwork();
    void start();
    void readPassword();
    void done(const SyncReport &report);
    void scheduleRetry();
    void setStatus(const QString &status);

    QString m_databasePath;
    SyncSettings m_settings;
    std::optional<QString> m_password;
    bool m_watchingNetwork = false;
    bool m_askedPassword = false;
    bool m_passwordGiven = false; // by rememberPassword() since the last reload()
    bool m_reading = false;       // the keyring is being asked
    std::function<QSet<QString>()> m_busy;
    std::function<bool(const QString &)> m_confirm;
    std::function<std::optional<QString>(const QString &)> m_prompt;
    std::function<std::optional<QString>(const QString &)> m_backup;
    QTimer m_typing;
    QTimer m_period;
    QTimer m_retry;
    int m_retryMs = kFirstRetryMs;
    int m_timeoutSeconds = 60;
    bool m_again = false; // asked to run while running
    QThread *m_thread = nullptr;
    QString m_status;
    QString m_lastFailure; // told once
};
