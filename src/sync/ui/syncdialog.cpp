#include "syncdialog.h"

#include "services.h"
#include "syncengine.h"
#include "syncsettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <memory>

TSyncDialog::TSyncDialog(const QString &databasePath, Services &services, QWidget *parent)
    : QDialog(parent), m_databasePath(databasePath), m_services(services)
{
    setObjectName(QStringLiteral("SyncDialog"));
    setWindowTitle(QStringLiteral("同步设置"));
    m_url = new QLineEdit(this);
    m_url->setObjectName(QStringLiteral("edtUrl"));
    m_url->setPlaceholderText(QStringLiteral("https://服务器/remote.php/dav/"));
    m_user = new QLineEdit(this);
    m_user->setObjectName(QStringLiteral("edtUser"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("edtPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    m_test = new QPushButton(QStringLiteral("测试连接"), this);
    m_test->setObjectName(QStringLiteral("btnTest"));
    m_collection = new QComboBox(this);
    m_collection->setObjectName(QStringLiteral("cmbCollection"));
    m_collection->setMinimumWidth(280);
    m_create = new QPushButton(QStringLiteral("新建…"), this);
    m_create->setObjectName(QStringLiteral("btnCreate"));
    m_create->setEnabled(false);
    m_enabled = new QCheckBox(QStringLiteral("启用同步"), this);
    m_enabled->setObjectName(QStringLiteral("chkEnabled"));
    m_result = new QLabel(this);
    m_result->setObjectName(QStringLiteral("lblResult"));
    m_result->setWordWrap(true);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("服务器地址："), m_url);
    form->addRow(QStringLiteral("用户名："), m_user);
    form->addRow(QStringLiteral("密码："), m_password);
    auto *testRow = new QHBoxLayout;
    testRow->addWidget(m_test);
    testRow->addWidget(m_result, 1);
    form->addRow(QString(), testRow);
    auto *collectionRow = new QHBoxLayout;
    collectionRow->addWidget(m_collection, 1);
    collectionRow->addWidget(m_create);
    form->addRow(QStringLiteral("日历或文件夹："), collectionRow);
    form->addRow(QString(), m_enabled);
    auto *note = new QLabel(QStringLiteral("每天的记事作为一条日志存入服务器上的 CalDAV 日历"
                                           "（或 WebDAV 文件夹），手机和其他电脑可以一起使用。"
                                           "密码保存在系统的钥匙环中。"),
                            this);
    note->setWordWrap(true);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TSyncDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TSyncDialog::reject);
    connect(m_test, &QPushButton::clicked, this, &TSyncDialog::test);
    connect(m_create, &QPushButton::clicked, this, &TSyncDialog::create);

    const SyncSettings settings = SyncSettings::load(databasePath);
    m_url->setText(settings.url.toString());
    m_user->setText(settings.user);
    m_enabled->setChecked(settings.enabled || settings.url.isEmpty());
    if (!settings.url.isEmpty()) {
        m_collection->addItem(settings.url.toString(), settings.url);
        const SyncPassword::Answer answer = SyncPassword::read(settings.url, settings.user);
        if (answer.password)
            m_password->setText(*answer.password);
        else if (answer.noKeyring)
            m_result->setText(answer.error);
    }
}

TSyncDialog::~TSyncDialog()
{
    if (m_worker) m_worker->wait();
}

void TSyncDialog::runAside(std::function<void()> work, std::function<void()> then)
{
    m_worker = QThread::create(std::move(work));
    connect(m_worker, &QThread::finished, this, [this, then = std::move(then)] {
        m_worker->deleteLater();
        m_worker = nullptr;
        then();
    });
    m_worker->start();
}

void TSyncDialog::setBusy(bool busy, const QString &text)
{
    m_test->setEnabled(!busy);
    m_create->setEnabled(!busy && m_home.isValid());
    m_result->setText(text);
}

void TSyncDialog::test()
{
    const QUrl url = QUrl::fromUserInput(m_url->text().trimmed());
    if (!url.isValid() || url.host().isEmpty()) {
        m_result->setText(QStringLiteral("服务器地址无效"));
        return;
    }
    setBusy(true, QStringLiteral("正在连接…"));
    auto found = std::make_shared<DavAccount::Found>();
    const QString user = m_user->text(), password = m_password->text();
    runAside([=] { *found = DavAccount::discover(url, user, password); },
             [this, found] { fill(*found); });
}

void TSyncDialog::fill(const DavAccount::Found &found)
{
    if (!found.ok) {
        m_home = QUrl();
        setBusy(false, found.error);
        return;
    }
    m_home = found.home;
    m_caldav = found.caldav;
    const QUrl current = chosenUrl();
    m_collection->clear();
    for (const DavAccount::Collection &c : found.collections)
        m_collection->addItem(c.name, c.url);
    const int again = m_collection->findData(current);
    if (again >= 0) m_collection->setCurrentIndex(again);
    setBusy(false, found.collections.isEmpty()
                       ? QStringLiteral("连接成功，还没有可存日志的日历：请新建一个")
                       : QStringLiteral("连接成功，找到 %1 个").arg(found.collections.size()));
}

void TSyncDialog::create()
{
    QInputDialog ask(this);
    ask.setWindowTitle(QStringLiteral("新建"));
    ask.setLabelText(m_caldav ? QStringLiteral("新日历的名字：")
                              : QStringLiteral("新文件夹的名字："));
    ask.setTextValue(m_caldav ? QStringLiteral("周记事") : QStringLiteral("kqnotebook"));
    ask.setOkButtonText(QStringLiteral("确定"));
    ask.setCancelButtonText(QStringLiteral("取消"));
    if (m_services.runModal(ask) != QDialog::Accepted || ask.textValue().trimmed().isEmpty())
        return;
    const QString name = ask.textValue().trimmed();
    setBusy(true, QStringLiteral("正在新建…"));
    auto made = std::make_shared<QUrl>();
    auto error = std::make_shared<QString>();
    const QUrl home = m_home;
    const bool caldav = m_caldav;
    const QString user = m_user->text(), password = m_password->text();
    runAside([=] { *made = DavAccount::create(home, name, caldav, user, password, error.get()); },
             [this, made, error, name] {
                 if (made->isValid()) {
                     m_collection->addItem(name, *made);
                     m_collection->setCurrentIndex(m_collection->count() - 1);
                 }
                 setBusy(false, made->isValid() ? QStringLiteral("已新建 ") + name : *error);
             });
}

QUrl TSyncDialog::chosenUrl() const
{
    const QUrl chosen = m_collection->currentData().toUrl();
    return chosen.isValid() ? chosen : QUrl::fromUserInput(m_url->text().trimmed());
}

void TSyncDialog::accept()
{
    if (m_worker) return;
    SyncSettings settings = SyncSettings::load(m_databasePath);
    settings.url = chosenUrl();
    settings.user = m_user->text().trimmed();
    settings.enabled = m_enabled->isChecked();
    if (settings.enabled && (!settings.url.isValid() || settings.url.host().isEmpty())) {
        m_result->setText(QStringLiteral("请先填写服务器地址，测试连接后选择日历或文件夹"));
        return;
    }
    settings.allowPlainHttp = false;
    if (settings.url.scheme() == u"http" && !SyncEngine::isLoopback(settings.url)) {
        const int answer = m_services.ask(
            this, QStringLiteral("PlainHttpQuestion"),
            QStringLiteral("这个地址不加密（http），密码和记事会以明文在网络上传送。仍要使用吗？"),
            {{QStringLiteral("仍要使用"), QMessageBox::AcceptRole},
             {QStringLiteral("取消"), QMessageBox::RejectRole}},
            1, 1);
        if (answer != 0) return;
        settings.allowPlainHttp = true;
    }
    if (!settings.save(m_databasePath)) {
        m_result->setText(QStringLiteral("同步设置没能保存到 ") +
                          SyncSettings::fileOf(m_databasePath));
        return;
    }
    if (!m_password->text().isEmpty()) {
        const QString error = SyncPassword::write(settings.url, settings.user, m_password->text());
        if (!error.isEmpty()) {
            m_unkept = m_password->text();
            m_services.message(this, error + QStringLiteral("。密码只在本次运行期间记住，"
                                                            "下次启动时会再问。"));
        }
    }
    QDialog::accept();
}
