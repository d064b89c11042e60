#pragma once

#include "noteversions.h"
#include "toolfrm.h"

#include <QList>

#include <optional>

class QListWidget;
class TNoteBox;

// The earlier versions of one day's note: a list (time, size in characters, first line) and a
// preview of the chosen one. Versions whose first line is that of the version before them show
// what changed instead, as the first line would not tell them apart. "恢复此版本" closes the window
// with that version chosen; the caller puts it into the box.
class THistoryFrm : public TToolFrm
{
    Q_OBJECT
public:
    THistoryFrm(Services &services, QWidget *owner);

    // Newest first. `canRestore` false: the box cannot take a version (read-only).
    void setVersions(const QString &dayCaption, QList<TNoteVersions::Version> versions,
                     bool canRestore);
    // The version "恢复此版本" was pressed for; nullopt when the window was closed otherwise.
    const std::optional<TNoteVersions::Version> &chosen() const { return m_chosen; }

    // "12月09日 14:05:33  59 字  开会"; with `older` (the version before it) of the same first
    // line: "12月09日 14:05:33  71 字  +12 字 “下午去银行”".
    static QString rowText(const TNoteVersions::Version &version,
                           const TNoteVersions::Version *older = nullptr);

private:
    void lstVersionsChange();
    void btnRestoreClick();

    QListWidget *m_list = nullptr;
    TNoteBox *m_preview = nullptr;
    QLabel *m_empty = nullptr;
    QPushButton *m_restore = nullptr;
    QList<TNoteVersions::Version> m_versions;
    bool m_canRestore = false;
    std::optional<TNoteVersions::Version> m_chosen;
};
