#pragma once

#include "davaccount.h"

#include <QDialog>
#include <QUrl>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class Services;

// 同步设置: the server, the account, the collection, and whether to sync. Network calls run on
// a worker thread; the window stays usable meanwhile.
class TSyncDialog : public QDialog
{
    Q_OBJECT
public:
    TSyncDialog(const QString &databasePath, Services &services, QWidget *parent = nullptr);
    ~TSyncDialog() override;

    // After accept(): the password, when the keyring could not keep it (to remember for this
    // start only).
    std::optional<QString> unkeptPassword() const { return m_unkept; }

    void accept() override;

private:
    void test();
    void create();
    void setBusy(bool busy, const QString &text);
    void fill(const DavAccount::Found &found);
    // Runs `work` on a worker thread and `then` here after it.
    void runAside(std::function<void()> work, std::function<void()> then);
    QUrl chosenUrl() const;

    QString m_databasePath;
    Services &m_services;
    QLineEdit *m_url;
    QLineEdit *m_user;
    QLineEdit *m_password;
    QPushButton *m_test;
    QComboBox *m_collection;
    QPushButton *m_create;
    QCheckBox *m_enabled;
    QLabel *m_result;
    QUrl m_home;
    bool m_caldav = false;
    std::optional<QString> m_unkept;
    QThread *m_worker = nullptr;
};
