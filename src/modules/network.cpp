// The network module: everything that needs Qt Network, libical or the keyring, loaded by the
// program on first use.

#include "networkmodule.h"

#include "services.h"
#include "synccontroller.h"
#include "syncdialog.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

namespace
{

class ControllerRunner final : public SyncRunner
{
public:
    explicit ControllerRunner(const QString &databasePath) : m_controller(databasePath)
    {
        QObject::connect(&m_controller, &SyncController::statusChanged, &m_controller,
                         [this](const QString &status) {
                             if (m_status) m_status(status);
                         });
        QObject::connect(&m_controller, &SyncController::notesChanged, &m_controller,
                         [this](const QStringList &keys) {
                             if (m_changed) m_changed(keys);
                         });
    }

    void setBusyKeys(std::function<QSet<QString>()> busy) override
    {
        m_controller.setBusyKeys(std::move(busy));
    }
    void setConfirm(std::function<bool(const QString &)> confirm) override
    {
        m_controller.setConfirm(std::move(confirm));
    }
    void
    setPasswordPrompt(std::function<std::optional<QString>(const QString &why)> prompt) override
    {
        m_controller.setPasswordPrompt(std::move(prompt));
    }
    void setBackup(std::function<std::optional<QString>(const QString &)> backup) override
    {
        m_controller.setBackup(std::move(backup));
    }
    void onStatus(std::function<void(const QString &)> status) override
    {
        m_status = std::move(status);
    }
    void onNotesChanged(std::function<void(const QStringList &)> changed) override
    {
        m_changed = std::move(changed);
    }
    void reload() override { m_controller.reload(); }
    void rememberPassword(const QString &password) override
    {
        m_controller.rememberPassword(password);
    }
    bool enabled() const override { return m_controller.enabled(); }
    void syncNow() override { m_controller.syncNow(); }
    void typed() override { m_controller.typed(); }
    void weekChanged() override { m_controller.weekChanged(); }

private:
    std::function<void(const QString &)> m_status;
    std::function<void(const QStringList &)> m_changed;
    SyncController m_controller;
};

class Network final : public NetworkModule
{
public:
    bool runSyncSettings(const QString &databasePath, Services &services, QWidget *parent,
                         std::optional<QString> *unkeptPassword) override
    {
        TSyncDialog dialog(databasePath, services, parent);
        if (services.runModal(dialog) != QDialog::Accepted) return false;
        if (unkeptPassword) *unkeptPassword = dialog.unkeptPassword();
        return true;
    }

    std::unique_ptr<SyncRunner> createSyncRunner(const QString &databasePath) override
    {
        return std::make_unique<ControllerRunner>(databasePath);
    }

    bool loadNetworkInformation() override
    {
        if (QNetworkInformation::instance()) return true;
        if (QNetworkInformation::availableBackends().contains(QLatin1String("glib")) &&
            QNetworkInformation::loadBackendByName(u"glib"))
            return true;
        return QNetworkInformation::loadDefaultBackend();
    }

    bool systemReportsConnection() override
    {
        const QNetworkInformation *info = QNetworkInformation::instance();
        return !info || info->reachability() != QNetworkInformation::Reachability::Disconnected;
    }

    bool canConnect(const QUrl &address, int timeoutMs) override
    {
        if (!address.isValid() || address.host().isEmpty()) return false;
        const int port = address.port(address.scheme() == QLatin1String("https") ? 443 : 80);

        // An event loop rather than waitForConnected(): the host lookup then runs
        // asynchronously and the timeout covers it too.
        QEventLoop loop;
        QTcpSocket socket;
        bool connected = false;
        QObject::connect(&socket, &QTcpSocket::connected, &loop, [&] {
            connected = true;
            loop.quit();
        });
        QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
        QElapsedTimer clock;
        clock.start();
        QTimer tick;
        tick.setInterval(50);
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            if (clock.elapsed() >= timeoutMs || QThread::currentThread()->isInterruptionRequested())
                loop.quit();
        });
        tick.start();
        socket.connectToHost(address.host(), quint16(port));
        if (socket.state() != QAbstractSocket::UnconnectedState) loop.exec();
        socket.abort();
        return connected;
    }

    QObject *get(QObject *context, const QUrl &url, qint64 maxBytes, int timeoutMs,
                 std::function<void(const WebAnswer &)> done) override
    {
        // One manager for each asking object, which owns it and so every transfer.
        auto *manager =
            context->findChild<QNetworkAccessManager *>(QString(), Qt::FindDirectChildrenOnly);
        if (!manager) manager = new QNetworkAccessManager(context);
        QNetworkRequest request(url);
        request.setTransferTimeout(timeoutMs);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply *reply = manager->get(request);
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                         [reply, maxBytes](qint64 received, qint64) {
                             if (received > maxBytes) reply->abort();
                         });
        QObject::connect(reply, &QNetworkReply::finished, context, [reply, done = std::move(done)] {
            reply->deleteLater();
            WebAnswer answer;
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            answer.ok = reply->error() == QNetworkReply::NoError && status < 400;
            answer.url = reply->url();
            if (answer.ok) answer.bytes = reply->readAll();
            answer.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
            done(answer);
        });
        return reply;
    }
};

} // namespace

extern "C" Q_DECL_EXPORT NetworkModule *kq_network_module()
{
    static Network module;
    return &module;
}
