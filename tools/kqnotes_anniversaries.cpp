// kqnotes' commands for the kept days:
//   anniversaries [YEAR]                   the year's days: YYYY-MM-DD, name, date kept, kind
//   anniversaries add NAME (--lunar [闰]M-D | --date YYYY-MM-DD) [--kind 生日|忌日|纪念日|其他]
//                 [--since YEAR] [--leap-rule ordinary|skip|both] [--remind DAYS]
//   ics [--years N] [--holidays YEAR...] [--no-alarms]   a calendar file on stdout
//   remind                                 desktop notifications of the days due
// `add` and `remind` write the kept days' own tables (the entry, the reminders sent); the
// notes are never written. Exit status as kqnotes': 0 done, 1 nothing found or due, 2 usage,
// database or notification error.

#include "kqnotes_anniversaries.h"

#include "anniversaryics.h"
#include "anniversaryschedule.h"
#include "desktopnotice.h"
#include "holidays.h"
#include "kqnotescli.h"
#include "notesdatabase.h"
#include "notestore.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>

namespace
{

using KqNotesCli::fail;

// Done is 0 and Nothing is 1, for a list with no day or a run with no reminder due; every failure
// returns through fail instead of Failed.
enum Exit { Done = 0, Nothing = 1, Failed = 2 };

const char *const kUsage =
    "用法: kqnotes [--data 目录] anniversaries [年] | anniversaries add 名称 "
    "(--lunar [闰]月-日 | --date YYYY-MM-DD) [--kind 生日|忌日|纪念日|其他] [--since 年] "
    "[--leap-rule ordinary|skip|both] [--remind 天数] | ics [--years N] [--holidays 年...] "
    "[--no-alarms] | remind";

// Each malformed command line ends here, with the one usage line on stderr.
int usage()
{
    return fail(QString::fromUtf8(kUsage));
}

void print(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
}

// Wraps NotesDatabase so that each command opens the notes in the same way. A path that is not a
// file is reported as "not found" before any open is tried.
class Database
{
public:
    // Opens the notes database; `write` for the commands that write the kept days' tables,
    // and then brought up to the step with those tables as the notebook does at its start.
    std::optional<QString> open(const QString &path, bool write)
    {
        if (!QFileInfo(path).isFile())
            return QStringLiteral("找不到笔记数据库 %1").arg(QDir::toNativeSeparators(path));
        if (const NotesError error = m_db.open(path, write ? NotesDatabase::Mode::ReadWrite
                                                           : NotesDatabase::Mode::ReadOnly))
            return QStringLiteral("无法打开笔记数据库 %1：%2")
                .arg(QDir::toNativeSeparators(path),
                     StoreErrorReason(error, QFileInfo(path).absolutePath()));
        return std::nullopt;
    }
    sqlite3 *handle() const { return m_db.handle(); }
    // The kept days; empty for a database from before them.
    std::optional<QList<AnniversaryEntry>> entries(QString *error) const
    {
        // A database without the kept days' tables gives an empty list rather than an error. list
        // then returns Nothing, and ics writes a calendar with no kept days in it.
        if (!AnniversaryStore::hasTables(handle())) return QList<AnniversaryEntry>();
        return AnniversaryStore::list(handle(), error);
    }

private:
    NotesDatabase m_db;
};

// Accepts only a whole number from 1 through 9999. For example, "0", "10000" and "2025x" give
// nullopt, and each caller reports that as an invalid year.
std::optional<int> yearOf(const QString &text)
{
    bool ok = false;
    const int y = text.toInt(&ok);
    return ok && y >= 1 && y <= 9999 ? std::optional<int>(y) : std::nullopt;
}

// Builds four tab-separated fields: the occurrence's ISO date, the name, the date as kept (from
// OccurrenceDateLabel) and the kind's text. Both list and add print this form.
QString lineOf(const AnniversaryDay &day)
{
    return day.date.toString(Qt::ISODate) + u'\t' + day.entry.name + u'\t' +
           OccurrenceDateLabel(day) + u'\t' +
           QString::fromStdString(AnniversaryKindText(day.entry.kind));
}

int list(const QString &database, const QStringList &args)
{
    if (args.size() > 1) return usage();
    std::optional<int> year = QDate::currentDate().year();
    // The assignment inside the condition replaces the current year only when an argument is
    // given. A bad year such as "0" therefore fails instead of falling back to this year.
    if (!args.isEmpty() && !(year = yearOf(args.first())))
        return fail(QStringLiteral("年份无效: %1").arg(args.first()));
    Database db;
    if (const auto problem = db.open(database, false)) return fail(*problem);
    QString error;
    const auto entries = db.entries(&error);
    if (!entries) return fail(QStringLiteral("读取失败: ") + error);
    // Covers the whole calendar year, both ends inclusive. For example, "anniversaries 2025" lists
    // the occurrences from 2025-01-01 through 2025-12-31.
    const QList<AnniversaryDay> days =
        AnniversariesBetween(*entries, QDate(*year, 1, 1), QDate(*year, 12, 31));
    for (const AnniversaryDay &day : days)
        print(lineOf(day));
    return days.isEmpty() ? Nothing : Done;
}

// "4-11", "闰4-11"
std::optional<AnniversaryDate> lunarDate(const QString &text)
{
    // The pattern allows an optional 闰, then a month and a day of one or two digits each. Ranges
    // are left to IsValidAnniversaryDate, so "13-1" matches here and is refused there.
    static const QRegularExpression form(QStringLiteral("^(闰)?(\\d{1,2})-(\\d{1,2})$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch()) return std::nullopt;
    AnniversaryDate date;
    date.lunar = true;
    date.leap = m.hasCaptured(1);
    date.month = m.captured(2).toInt();
    date.day = m.captured(3).toInt();
    return IsValidAnniversaryDate(date) ? std::optional(date) : std::nullopt;
}

int add(const QString &database, QStringList args)
{
    // The name must come first and must not look like an option. "add --lunar 4-11" is a usage
    // error, not an entry named --lunar.
    if (args.isEmpty() || args.first().startsWith(QLatin1String("--"))) return usage();
    AnniversaryEntry entry;
    entry.name = args.takeFirst().trimmed();
    if (entry.name.isEmpty()) return usage();
    bool dated = false;
    std::optional<int> since;
    // Options come as option-value pairs, and an option with no value is a usage error. --lunar
    // and --date are taken only while no date is set, so a second date option of either kind falls
    // to the final else.
    while (!args.isEmpty()) {
        const QString option = args.takeFirst();
        if (args.isEmpty()) return usage();
        const QString value = args.takeFirst();
        if (option == QLatin1String("--lunar") && !dated) {
            const auto date = lunarDate(value);
            if (!date) return fail(QStringLiteral("农历日期无效: %1 (应为 [闰]月-日)").arg(value));
            entry.date = *date;
            dated = true;
        } else if (option == QLatin1String("--date") && !dated) {
            const QDate date = QDate::fromString(value, QStringLiteral("yyyy-MM-dd"));
            // The length check holds the text to exactly the ten characters of YYYY-MM-DD.
            if (!date.isValid() || value.size() != 10)
                return fail(QStringLiteral("日期无效: %1 (应为 YYYY-MM-DD)").arg(value));
            entry.date.month = date.month();
            entry.date.day = date.day();
            // The solar date's year becomes since. A --since given in any position overrides it,
            // because it is applied after the loop ends.
            entry.date.since = date.year();
            dated = true;
        } else if (option == QLatin1String("--kind")) {
            const auto kind = AnniversaryKindFromText(value.toStdString());
            if (!kind) return fail(QStringLiteral("类别无效: %1").arg(value));
            entry.kind = *kind;
        } else if (option == QLatin1String("--since")) {
            if (!(since = yearOf(value))) return fail(QStringLiteral("年份无效: %1").arg(value));
        } else if (option == QLatin1String("--leap-rule")) {
            static const QStringList rules{QStringLiteral("ordinary"), QStringLiteral("skip"),
                                           QStringLiteral("both")};
            if (!rules.contains(value)) return fail(QStringLiteral("闰月规则无效: %1").arg(value));
            // The position in rules is cast straight to LeapRule. The list must therefore stay in
            // the order of that enum's values: ordinary 0, skip 1, both 2.
            entry.date.rule = static_cast<LeapRule>(rules.indexOf(value));
        } else if (option == QLatin1String("--remind")) {
            bool ok = false;
            entry.remindDays = value.toInt(&ok);
            // The lead time must be 0 to 365 days. For example, "--remind 400", "--remind -1" and
            // "--remind x" all fail.
            if (!ok || entry.remindDays < 0 || entry.remindDays > 365)
                return fail(QStringLiteral("提前天数无效: %1").arg(value));
        } else {
            return usage();
        }
    }
    // A date is the only required option. Kind, leap rule and remind days keep AnniversaryEntry's
    // defaults unless they are given.
    if (!dated) return usage();
    if (since) entry.date.since = *since;

    Database db;
    // The database is opened for writing only after every argument has been checked. A bad command
    // line therefore never opens it.
    if (const auto problem = db.open(database, true)) return fail(*problem);
    QString error;
    const auto id = AnniversaryStore::add(db.handle(), entry, &error);
    if (!id) return fail(QStringLiteral("保存失败: ") + error);
    // From here on the entry carries the id that the store gave it.
    entry.id = *id;
    // The next day it falls on, as `anniversaries` lists it.
    const QDate today = QDate::currentDate();
    // Looks sixty years ahead from today. If no occurrence falls in that span, nothing is printed,
    // yet the entry stays saved and the status is still Done.
    const QList<AnniversaryDay> next = AnniversariesBetween({entry}, today, today.addYears(60));
    if (!next.isEmpty()) print(lineOf(next.first()));
    return Done;
}

int ics(const QString &database, QStringList args)
{
    AnniversaryCalendarOptions options;
    // The calendar starts today. Years and alarms keep AnniversaryCalendarOptions' defaults unless
    // they are given.
    options.from = QDate::currentDate();
    while (!args.isEmpty()) {
        const QString option = args.takeFirst();
        if (option == QLatin1String("--no-alarms")) {
            options.alarms = false;
        } else if (option == QLatin1String("--years") && !args.isEmpty()) {
            bool ok = false;
            options.years = args.takeFirst().toInt(&ok);
            if (!ok || options.years < 1 || options.years > 100) return usage();
        } else if (option == QLatin1String("--holidays")) {
            // Takes every following argument up to the next one that starts with "--". For
            // example, "--holidays 2025 2026 --no-alarms" adds 2025 and 2026. A repeated
            // --holidays appends more years, and one with no year at all is a usage error.
            while (!args.isEmpty() && !args.first().startsWith(QLatin1String("--"))) {
                const auto year = yearOf(args.first());
                if (!year) return fail(QStringLiteral("年份无效: %1").arg(args.first()));
                options.holidayYears.append(*year);
                args.removeFirst();
            }
            if (options.holidayYears.isEmpty()) return usage();
        } else {
            return usage();
        }
    }
    Database db;
    if (const auto problem = db.open(database, false)) return fail(*problem);
    QString error;
    const auto entries = db.entries(&error);
    if (!entries) return fail(QStringLiteral("读取失败: ") + error);
    // The whole file is built in memory and written in one call. The flush's result then decides
    // between Done and the failure line.
    const QByteArray file = AnniversaryCalendar(*entries, options, ActiveHolidays());
    std::fwrite(file.constData(), 1, static_cast<size_t>(file.size()), stdout);
    return std::fflush(stdout) == 0 ? Done : fail(QStringLiteral("无法写出日历文件"));
}

int remind(const QString &database, const QStringList &args)
{
    if (!args.isEmpty()) return usage();
    Database db;
    // Opened for writing because SendDueReminders records the reminders it has sent.
    if (const auto problem = db.open(database, true)) return fail(*problem);
    const ReminderOutcome outcome = SendDueReminders(
        db.handle(), QDate::currentDate(),
        [](const DueReminder &due, QString *error) {
            // Each due reminder becomes one desktop notification. The result and error text are
            // handed back to SendDueReminders.
            return ShowDesktopNotice(due.summary, due.body, error);
        },
        false);
    // If the reminders could not be read or recorded, nothing has been printed yet.
    if (!outcome.ok) return fail(QStringLiteral("无法读取或记下提醒: ") + outcome.error);
    // The reminders that were shown are printed even when others were not. A non-empty notShown
    // then gives status 2 with outcome.error; otherwise, no reminder sent means Nothing.
    for (const QString &sent : outcome.sent)
        print(sent);
    if (!outcome.notShown.isEmpty()) return fail(outcome.error);
    return outcome.sent.isEmpty() ? Nothing : Done;
}

} // namespace

// Returns nullopt when the command is not one of these, so the caller goes on to its other
// commands. "anniversaries add" passes the remaining arguments to add; any other arguments to
// anniversaries go to list, which accepts at most a year.
std::optional<int> RunAnniversaryCommand(const QString &command, const QStringList &args,
                                         const QString &database)
{
    if (command == QLatin1String("anniversaries")) {
        if (!args.isEmpty() && args.first() == QLatin1String("add"))
            return add(database, args.mid(1));
        return list(database, args);
    }
    if (command == QLatin1String("ics")) return ics(database, args);
    if (command == QLatin1String("remind")) return remind(database, args);
    return std::nullopt;
}
