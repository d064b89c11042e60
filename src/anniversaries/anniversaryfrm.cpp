/*
 * Provides the anniversary list window and its dialog for editing one entry. TAnniversaryFrm reads
 * the entries from the database it is given and sorts them by next occurrence within sixty years.
 * It opens TAnniversaryEditFrm to add or change an entry. After each save or delete it rereads the
 * list and calls the changed callback, so the owner can reload its own copy. Export writes an .ics
 * calendar of the entries, optionally with holiday years. The dialog maps combo-box indices
 * straight onto the entry's kind, leap rule and 1-based month and day, so item order must match
 * those values.
 */
#include "anniversaryfrm.h"

#include "anniversaryics.h"
#include "anniversaryschedule.h"
#include "daycaption.h"
#include "holidays.h"
#include "services.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QTreeWidget>

namespace
{

constexpr QSize ClientSize(600, 380);
// Listed in the order of LeapRule's values, because the dialog converts between rule and combo
// index by a plain cast.
const QStringList kRules{QStringLiteral("无闰月之年在平月过"), QStringLiteral("无闰月之年不过"),
                         QStringLiteral("有闰月之年两个月都过")};

// Text for the 还有 column: 0 gives 今天, 1 gives 明天, and any other count such as 12 gives "12 天".
QString untilText(int days)
{
    if (days == 0) return QStringLiteral("今天");
    if (days == 1) return QStringLiteral("明天");
    return QStringLiteral("%1 天").arg(days);
}

} // namespace

// ---------------------------------------------------------------- one entry

TAnniversaryEditFrm::TAnniversaryEditFrm(QWidget *owner, const AnniversaryEntry &entry,
                                         const QString &caption)
    : QDialog(owner), m_id(entry.id)
{
    setObjectName(QStringLiteral("AnniversaryEditFrm"));
    setWindowTitle(caption);
    auto *form = new QFormLayout(this);
    m_name = new QLineEdit(entry.name, this);
    m_name->setObjectName(QStringLiteral("edtName"));
    m_name->setMaxLength(100);
    form->addRow(QStringLiteral("名称："), m_name);

    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("cbKind"));
    // Items are added in the enum's order, so the kind and the combo index convert by static_cast
    // here and in entry().
    for (const AnniversaryKind kind : {AnniversaryKind::Birthday, AnniversaryKind::Memorial,
                                       AnniversaryKind::Anniversary, AnniversaryKind::Other})
        m_kind->addItem(QString::fromStdString(AnniversaryKindText(kind)));
    m_kind->setCurrentIndex(static_cast<int>(entry.kind));
    form->addRow(QStringLiteral("类别："), m_kind);

    m_calendar = new QComboBox(this);
    m_calendar->setObjectName(QStringLiteral("cbCalendar"));
    m_calendar->addItems({QStringLiteral("农历"), QStringLiteral("公历")});
    // Index 0 is lunar and 1 is solar; fillDays, updateLeap and entry() all test for index 0.
    m_calendar->setCurrentIndex(entry.date.lunar ? 0 : 1);
    form->addRow(QStringLiteral("历法："), m_calendar);

    m_month = new QComboBox(this);
    m_month->setObjectName(QStringLiteral("cbMonth"));
    m_day = new QComboBox(this);
    m_day->setObjectName(QStringLiteral("cbDay"));
    auto *date = new QHBoxLayout;
    date->addWidget(m_month);
    date->addWidget(m_day);
    m_leap = new QCheckBox(QStringLiteral("闰月"), this);
    m_leap->setObjectName(QStringLiteral("chkLeap"));
    m_leap->setChecked(entry.date.leap);
    date->addWidget(m_leap);
    form->addRow(QStringLiteral("日期："), date);
    // The lists must be filled before selecting, and the indices are the 1-based month and day
    // minus one; for example, day 3 is index 2.
    fillDays();
    m_month->setCurrentIndex(entry.date.month - 1);
    m_day->setCurrentIndex(entry.date.day - 1);

    m_rule = new QComboBox(this);
    m_rule->setObjectName(QStringLiteral("cbLeapRule"));
    m_rule->addItems(kRules);
    m_rule->setCurrentIndex(static_cast<int>(entry.date.rule));
    m_rule->setToolTip(QStringLiteral("农历某月有闰月时，这一天怎样过"));
    form->addRow(QStringLiteral("闰月："), m_rule);

    m_since = new QSpinBox(this);
    m_since->setObjectName(QStringLiteral("spnSince"));
    // Value 0 shows 不详, meaning the start year is not known.
    m_since->setRange(0, 2100);
    m_since->setSpecialValueText(QStringLiteral("不详"));
    m_since->setValue(entry.date.since);
    m_since->setToolTip(QStringLiteral("农历日期填农历年份；用来算虚岁、第几年"));
    form->addRow(QStringLiteral("起始年份："), m_since);

    m_remind = new QSpinBox(this);
    m_remind->setObjectName(QStringLiteral("spnRemind"));
    // Value 0 shows 不提醒, meaning no reminder is sent ahead.
    m_remind->setRange(0, 60);
    m_remind->setSpecialValueText(QStringLiteral("不提醒"));
    m_remind->setSuffix(QStringLiteral(" 天"));
    m_remind->setValue(entry.remindDays);
    form->addRow(QStringLiteral("提前提醒："), m_remind);

    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("lblProblem"));
    m_problem->setStyleSheet(QStringLiteral("color: #b00000"));
    form->addRow(m_problem);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);

    // Switching calendar refills both lists, then restores the month and day positions. The day is
    // clamped to the last item: solar 31日 (index 30) becomes index 29, the lunar list's thirtieth
    // day.
    connect(m_calendar, &QComboBox::currentIndexChanged, this, [this] {
        const int month = m_month->currentIndex();
        const int day = m_day->currentIndex();
        fillDays();
        m_month->setCurrentIndex(month);
        m_day->setCurrentIndex(std::min(day, m_day->count() - 1));
        updateLeap();
    });
    connect(m_leap, &QCheckBox::toggled, this, &TAnniversaryEditFrm::updateLeap);
    updateLeap();
}

// Builds twelve months for either calendar, 30 days for lunar and 31 for solar. A combination such
// as solar 2月30日 can still be picked; accept() rejects it through IsValidAnniversaryDate.
void TAnniversaryEditFrm::fillDays()
{
    const bool lunar = m_calendar->currentIndex() == 0;
    m_month->clear();
    m_day->clear();
    for (int m = 1; m <= 12; ++m)
        m_month->addItem(lunar ? QString::fromStdString(LunarMonthName(m)) + u'月'
                               : QStringLiteral("%1月").arg(m));
    for (int d = 1; d <= (lunar ? 30 : 31); ++d)
        m_day->addItem(lunar ? QString::fromStdString(LunarDayText(d))
                             : QStringLiteral("%1日").arg(d));
}

// The leap month and the leap rule only apply to lunar dates, so both are disabled for solar ones.
void TAnniversaryEditFrm::updateLeap()
{
    const bool lunar = m_calendar->currentIndex() == 0;
    m_leap->setEnabled(lunar);
    m_rule->setEnabled(lunar);
}

AnniversaryEntry TAnniversaryEditFrm::entry() const
{
    AnniversaryEntry e;
    e.id = m_id;
    e.name = m_name->text().trimmed();
    e.kind = static_cast<AnniversaryKind>(m_kind->currentIndex());
    e.date.lunar = m_calendar->currentIndex() == 0;
    e.date.month = m_month->currentIndex() + 1;
    e.date.day = m_day->currentIndex() + 1;
    // The leap flag is forced off for solar dates. The rule index is kept whatever the calendar.
    e.date.leap = e.date.lunar && m_leap->isChecked();
    e.date.rule = static_cast<LeapRule>(m_rule->currentIndex());
    e.date.since = m_since->value();
    e.remindDays = m_remind->value();
    return e;
}

// Keeps the dialog open with a red message and focus on the field at fault while the trimmed name
// is empty or the date is invalid. Only then does it close as accepted.
void TAnniversaryEditFrm::accept()
{
    const AnniversaryEntry e = entry();
    if (e.name.isEmpty()) {
        m_problem->setText(QStringLiteral("请填写名称。"));
        m_name->setFocus();
        return;
    }
    if (!IsValidAnniversaryDate(e.date)) {
        m_problem->setText(QStringLiteral("公历%1月没有%2日。").arg(e.date.month).arg(e.date.day));
        m_day->setFocus();
        return;
    }
    QDialog::accept();
}

// ---------------------------------------------------------------- the list

TAnniversaryFrm::TAnniversaryFrm(Services &services, QWidget *owner, sqlite3 *db,
                                 const QDate &chosenDay, std::function<void()> changed)
    : TToolFrm(services, owner, ClientSize, QStringLiteral("纪念日")), m_db(db),
      m_chosenDay(chosenDay), m_changed(std::move(changed))
{
    setObjectName(QStringLiteral("AnniversaryFrm"));
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lstAnniversaries"));
    m_list->setGeometry(12, 44, 576, 264);
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("名称"), QStringLiteral("类别"), QStringLiteral("日期"),
                             QStringLiteral("下一次"), QStringLiteral("还有")});
    // The columns fill the list's width without a horizontal scroll bar.
    for (const auto &[column, width] : {std::pair{0, 140}, {1, 56}, {2, 104}, {3, 180}, {4, 70}})
        m_list->header()->resizeSection(column, width);
    // Edit and delete need a selected row whose id is still among m_entries.
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this] {
        m_edit->setEnabled(current() != nullptr);
        m_remove->setEnabled(current() != nullptr);
    });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &TAnniversaryFrm::btnEditClick);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setGeometry(12, 312, 576, 20);

    QPushButton *add = makeButton("btnAdd", QStringLiteral("添加"), QRect(12, 340, 80, 26));
    // Adding needs an open database; without one the list stays empty as well.
    add->setEnabled(m_db != nullptr);
    connect(add, &QPushButton::clicked, this, &TAnniversaryFrm::btnAddClick);
    m_edit = makeButton("btnEdit", QStringLiteral("修改"), QRect(100, 340, 80, 26));
    connect(m_edit, &QPushButton::clicked, this, &TAnniversaryFrm::btnEditClick);
    m_remove = makeButton("btnRemove", QStringLiteral("删除"), QRect(188, 340, 80, 26));
    connect(m_remove, &QPushButton::clicked, this, &TAnniversaryFrm::btnRemoveClick);
    connect(makeButton("btnExport", QStringLiteral("导出日历文件…"), QRect(364, 340, 128, 26)),
            &QPushButton::clicked, this, &TAnniversaryFrm::btnExportClick);
    connect(makeButton("btnCancel", QStringLiteral("关闭"), QRect(500, 340, 88, 26)),
            &QPushButton::clicked, this, &QDialog::reject);
}

void TAnniversaryFrm::FormShow()
{
    refresh();
}

void TAnniversaryFrm::showStatus(const QString &text, bool error)
{
    m_status->setText(text);
    m_status->setStyleSheet(error ? QStringLiteral("color: #b00000") : QString());
}

// Looks the entry up by the id stored in column 0's UserRole. Returns nullptr when no row is
// selected or the id is not in m_entries. The pointer points into m_entries and is invalid once
// refresh replaces it.
const AnniversaryEntry *TAnniversaryFrm::current() const
{
    const QTreeWidgetItem *item = m_list->currentItem();
    if (!item) return nullptr;
    const qint64 id = item->data(0, Qt::UserRole).toLongLong();
    for (const AnniversaryEntry &e : m_entries)
        if (e.id == id) return &e;
    return nullptr;
}

void TAnniversaryFrm::refresh()
{
    // Remembers the selected id before m_entries is replaced, so the same entry can be selected
    // again; 0 when nothing is selected.
    const qint64 keep = current() ? current()->id : 0;
    QString error;
    // With no database, or a failed read, the list is emptied and the status line says why.
    const auto entries = m_db ? AnniversaryStore::list(m_db, &error) : std::nullopt;
    m_entries = entries.value_or(QList<AnniversaryEntry>());
    if (!entries)
        showStatus(QStringLiteral("无法读取纪念日：") +
                       (m_db ? error : QStringLiteral("数据库未打开")),
                   true);
    // Soonest first; entries that no longer fall within the calendar's years last.
    const QDate today = m_services.now().date();
    struct Row {
        const AnniversaryEntry *entry;
        std::optional<AnniversaryDay> next;
    };
    QList<Row> rows;
    for (const AnniversaryEntry &e : m_entries) {
        // Asks for this entry's occurrences from today to sixty years on and keeps only the first.
        // An empty result means it has none in that span.
        const QList<AnniversaryDay> days = AnniversariesBetween({e}, today, today.addYears(60));
        rows.append(Row{&e, days.isEmpty() ? std::nullopt : std::optional(days.first())});
    }
    // Entries with a next date come before those without, earlier dates first. stable_sort keeps
    // the stored order for equal dates and among the undated ones.
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        if (!a.next || !b.next) return a.next.has_value() > b.next.has_value();
        return a.next->date < b.next->date;
    });
    m_list->clear();
    for (const Row &row : rows) {
        const AnniversaryEntry &e = *row.entry;
        QStringList columns{e.name, QString::fromStdString(AnniversaryKindText(e.kind)),
                            AnniversaryDateLabel(e.date)};
        // The next-occurrence column reads as the ISO date, the weekday caption, then the count
        // text when it is not empty. An occurrence 12 days away shows 12 天 in the last column.
        if (row.next) {
            const QString count =
                QString::fromStdString(AnniversaryCountText(e.date, e.kind, row.next->occurrence));
            const QDate next = row.next->date;
            columns << next.toString(Qt::ISODate) + u' ' +
                           QString::fromStdString(
                               DayCaptionOf(daycount::DayOfJulianDay(next.toJulianDay())).weekday) +
                           (count.isEmpty() ? QString() : u' ' + count)
                    << untilText(static_cast<int>(today.daysTo(row.next->date)));
        } else {
            columns << QStringLiteral("（超出日历范围）") << QString();
        }
        auto *item = new QTreeWidgetItem(m_list, columns);
        // The id is stored with the row so current() can find the entry again after sorting.
        item->setData(0, Qt::UserRole, e.id);
        if (e.id == keep) m_list->setCurrentItem(item);
    }
    // When the remembered entry is gone, or nothing was selected, the first row is selected.
    if (!m_list->currentItem() && m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    m_edit->setEnabled(current() != nullptr);
    m_remove->setEnabled(current() != nullptr);
    // The empty-list hint appears only after a successful read, so it never overwrites a read
    // error.
    if (entries && m_entries.isEmpty())
        showStatus(QStringLiteral("还没有纪念日。点“添加”记下第一个。"), false);
}

// Prefills a new entry as lunar, using the chosen day's lunar month, day and leap flag, with its
// lunar year as the start year. When LunarDateOf gives nothing, the first day of the first lunar
// month is used, with the entry's defaults for the rest.
AnniversaryEntry TAnniversaryFrm::proposalFor(const QDate &day)
{
    AnniversaryEntry e;
    e.date.lunar = true;
    e.date.month = 1;
    e.date.day = 1;
    if (const auto lunar = LunarDateOf(daycount::DayOfJulianDay(day.toJulianDay()))) {
        e.date.month = lunar->month;
        e.date.day = lunar->day;
        e.date.leap = lunar->leap;
        e.date.since = lunar->year;
    }
    return e;
}

void TAnniversaryFrm::btnAddClick()
{
    if (m_db) edit(proposalFor(m_chosenDay), QStringLiteral("添加纪念日"));
}

void TAnniversaryFrm::btnEditClick()
{
    if (const AnniversaryEntry *e = current()) edit(*e, QStringLiteral("修改纪念日"));
}

void TAnniversaryFrm::edit(const AnniversaryEntry &start, const QString &caption)
{
    TAnniversaryEditFrm dialog(this, start, caption);
    // A cancelled dialog saves nothing.
    if (m_services.runModal(dialog) != QDialog::Accepted) return;
    const AnniversaryEntry e = dialog.entry();
    QString error;
    // An entry with id 0 is added; any other id is updated in place.
    const bool saved = e.id == 0 ? AnniversaryStore::add(m_db, e, &error).has_value()
                                 : AnniversaryStore::update(m_db, e, &error);
    if (!saved) {
        showStatus(QStringLiteral("保存失败：") + error, true);
        return;
    }
    showStatus(QStringLiteral("已保存“%1”。").arg(e.name), false);
    // The list is reread and the owner told, so both show the saved entry.
    refresh();
    if (m_changed) m_changed();
}

void TAnniversaryFrm::btnRemoveClick()
{
    const AnniversaryEntry *e = current();
    if (!e) return;
    // Copied out, because e points into m_entries, which refresh replaces.
    const QString name = e->name;
    const qint64 id = e->id;
    // Only answer 0, the 删除 button, goes on to delete.
    if (m_services.ask(this, QStringLiteral("askRemove"),
                       QStringLiteral("删除纪念日“%1”？").arg(name),
                       {{QStringLiteral("删除"), QMessageBox::DestructiveRole},
                        {QStringLiteral("取消"), QMessageBox::RejectRole}},
                       1, 1) != 0)
        return;
    QString error;
    if (!AnniversaryStore::remove(m_db, id, &error)) {
        showStatus(QStringLiteral("删除失败：") + error, true);
        return;
    }
    showStatus(QStringLiteral("已删除“%1”。").arg(name), false);
    refresh();
    if (m_changed) m_changed();
}

void TAnniversaryFrm::btnExportClick()
{
    const QDate today = m_services.now().date();
    QList<int> holidayYears;
    // Only holiday years from the current year on are offered. With none, no question is asked and
    // only the entries are exported.
    for (const int year : ActiveHolidays().Years())
        if (year >= today.year()) holidayYears.append(year);
    AnniversaryCalendarOptions options;
    options.from = today;
    if (!holidayYears.isEmpty()) {
        QStringList years;
        for (const int year : holidayYears)
            years << QString::number(year);
        const int answer = m_services.ask(
            this, QStringLiteral("askHolidays"),
            QStringLiteral("导出今后 20 年的纪念日。\n同时导出 %1 年的放假与调休（休/班）吗？")
                .arg(years.join(QStringLiteral("、"))),
            {{QStringLiteral("一并导出"), QMessageBox::YesRole},
             {QStringLiteral("只导出纪念日"), QMessageBox::NoRole},
             {QStringLiteral("取消"), QMessageBox::RejectRole}},
            0, 2);
        // Answer 2 is 取消 and answer 0 is 一并导出. Answer 1 exports without holidays, leaving
        // holidayYears at its default.
        if (answer == 2) return;
        if (answer == 0) options.holidayYears = holidayYears;
    }
    const std::optional<QString> path = m_services.saveFileName(this, QStringLiteral("纪念日.ics"),
                                                                QStringLiteral("日历文件 (*.ics)"));
    if (!path) return;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any existing file as it was.
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(AnniversaryCalendar(m_entries, options, ActiveHolidays())) < 0 ||
        !file.commit()) {
        showStatus(QStringLiteral("无法写入日历文件：") + file.errorString(), true);
        return;
    }
    // The status line shows the full path that was written.
    showStatus(QStringLiteral("已导出到 %1").arg(*path), false);
}
