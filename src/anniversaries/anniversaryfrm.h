#pragma once

#include "anniversarystore.h"
#include "toolfrm.h"

#include <QDate>
#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QTreeWidget;

// One kept day to add or change: name, kind, lunar or Gregorian month and day, leap month and
// its rule, first year, days of reminder ahead.
class TAnniversaryEditFrm : public QDialog
{
    Q_OBJECT
public:
    TAnniversaryEditFrm(QWidget *owner, const AnniversaryEntry &entry, const QString &caption);
    // The entry as edited; the id as given.
    AnniversaryEntry entry() const;
    void accept() override;

private:
    void fillDays();
    void updateLeap();

    qint64 m_id = 0;
    QLineEdit *m_name = nullptr;
    QComboBox *m_kind = nullptr;
    QComboBox *m_calendar = nullptr;
    QComboBox *m_month = nullptr;
    QComboBox *m_day = nullptr;
    QCheckBox *m_leap = nullptr;
    QComboBox *m_rule = nullptr;
    QSpinBox *m_since = nullptr;
    QSpinBox *m_remind = nullptr;
    QLabel *m_problem = nullptr;
};

// "纪念日": the kept days with the next date each falls on and the days until it; 添加 (the
// chosen calendar day's lunar date proposed), 修改, 删除 and 导出日历文件….
class TAnniversaryFrm : public TToolFrm
{
    Q_OBJECT
public:
    // `chosenDay`: the day chosen in the calendar; `changed` runs after each change written.
    TAnniversaryFrm(Services &services, QWidget *owner, sqlite3 *db, const QDate &chosenDay,
                    std::function<void()> changed);

    void refresh();
    void btnAddClick();
    void btnEditClick();
    void btnRemoveClick();
    void btnExportClick();
    QList<AnniversaryEntry> entries() const { return m_entries; }
    // What 添加 proposes for the chosen day.
    static AnniversaryEntry proposalFor(const QDate &day);

protected:
    void FormShow() override;

private:
    void showStatus(const QString &text, bool error);
    const AnniversaryEntry *current() const;
    // The dialog on `start`; a new entry (id 0) is added, another updated.
    void edit(const AnniversaryEntry &start, const QString &caption);

    sqlite3 *m_db;
    QDate m_chosenDay;
    std::function<void()> m_changed;
    QTreeWidget *m_list = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_edit = nullptr;
    QPushButton *m_remove = nullptr;
    QList<AnniversaryEntry> m_entries;
};
