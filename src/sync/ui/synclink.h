#pragma once

#include <QDateTime>
#include <QObject>
#include <array>

class SyncController;
class Services;
class TMainFrm;

// The sync in the notebook window: the controller fed with the boxes' typing and the week's
// changes, its status in the notice line, its questions in message boxes, and the week reloaded
// when a run wrote notes it shows.
class TSyncLink : public QObject
{
    Q_OBJECT
public:
    TSyncLink(TMainFrm &frm, Services &services, const QString &databasePath);
    SyncController *controller() const { return m_controller; }

    void openSettings();
    void syncNow();

private:
    void notesChanged(const QStringList &keys);
    void reloadWhenIdle();

    TMainFrm &m_frm;
    Services &m_services;
    QString m_databasePath;
    SyncController *m_controller;
    std::array<QDateTime, 6> m_typed;
    bool m_reloadPending = false;
};
