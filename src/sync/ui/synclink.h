#pragma once

#include <QDateTime>
#include <QObject>
#include <array>
#include <memory>

class SyncRunner;
class Services;
class TMainFrm;

// The sync in the notebook window: the controller fed with the boxes' typing and the week's
// changes, its status in the notice line, its questions in message boxes, and the week reloaded
// when a run wrote notes it shows. The sync itself is in the network module, loaded when the
// sync is set up or asked for.
class TSyncLink : public QObject
{
    Q_OBJECT
public:
    TSyncLink(TMainFrm &frm, Services &services, const QString &databasePath);
    ~TSyncLink() override;

    void openSettings();
    void syncNow();

private:
    // The sync, made and started on first need; nullptr, told to the user, when the module
    // cannot load.
    SyncRunner *runner();
    void notesChanged(const QStringList &keys);
    void reloadWhenIdle();

    TMainFrm &m_frm;
    Services &m_services;
    QString m_databasePath;
    std::unique_ptr<SyncRunner> m_runner;
    std::array<QDateTime, 6> m_typed;
    bool m_reloadPending = false;
};
