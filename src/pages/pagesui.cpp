/*
 * Takes notes out of the window in three ways: printing a week, exporting a date range to PDF, and
 * exporting the whole notebook to Markdown or HTML files. Each flow reads from the open database
 * handle through PageNotes, shows its dialogs through Services.runModal and reports each outcome
 * through Services.message. printWeek lays pages out with WeekPages inside a print preview.
 * exportPdf hands layout and writing to a worker thread and polls its progress from a local event
 * loop. exportAll renders month by month on the calling thread and asks before replacing files
 * already in the folder.
 */
#include "pagesui.h"

#include "pagenotes.h"
#include "services.h"
#include "weekpages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <memory>

namespace PagesUi
{
namespace
{

QPageLayout a4(QPageLayout::Orientation orientation)
{
    return QPageLayout(QPageSize(QPageSize::A4), orientation, QMarginsF(15, 15, 15, 15),
                       QPageLayout::Millimeter);
}

QString readFailure(const QString &error)
{
    return QStringLiteral("读取记事失败：%1").arg(error);
}

} // namespace

// Pages are worked out before the painter opens the printer, and a new page is started before
// every page after the first; the number of pages painted is returned.
int paintWeek(QPrinter &printer, const QDate &monday,
              const std::array<const QTextDocument *, 6> &notes)
{
    const WeekPages::Layout layout(
        &printer, printer.pageLayout().paintRectPixels(printer.resolution()).size());
    WeekPages::Week week{monday, {}};
    for (int slot = 0; slot < 6; ++slot)
        week.notes[slot] = notes[slot];
    const QList<WeekPages::Page> pages = layout.pages(week);
    QPainter painter(&printer);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0) printer.newPage();
        layout.paint(painter, pages[i]);
    }
    return int(pages.size());
}

void printWeek(Services &services, QWidget *parent, sqlite3 *db, const QDate &monday,
               const std::array<const QTextDocument *, 6> &boxes)
{
    // copies owns the documents made from stored notes. notes points either at an editor's
    // document or at one of these, and both must outlive the preview that paints from them.
    std::array<std::unique_ptr<QTextDocument>, 6> copies;
    std::array<const QTextDocument *, 6> notes{};
    std::optional<PageNotes::Read> stored;
    for (int slot = 0; slot < 6; ++slot) {
        if (boxes[slot]) {
            notes[slot] = boxes[slot];
        } else {
            // The database is read at most once, for Monday to Saturday, and only when some slot
            // has no editor document.
            if (!stored) stored = PageNotes::read(db, monday, monday.addDays(5));
            if (!stored->ok()) {
                services.message(parent, readFailure(stored->error));
                return;
            }
            // A day with no stored note leaves its copy, and so its slot, null.
            for (const PageNotes::Note &note : stored->notes)
                if (note.day == monday.addDays(slot))
                    copies[slot] = WeekPages::noteDocument(note.content, note.plain);
            notes[slot] = copies[slot].get();
        }
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(a4(QPageLayout::Portrait));
    printer.setDocName(WeekPages::weekHeading(monday));
    QPrintPreviewDialog preview(&printer, parent);
    preview.setObjectName(QStringLiteral("PrintWeekPreview"));
    preview.setWindowTitle(QStringLiteral("打印本周"));
    // paintRequested can fire more than once while the preview is open, and each time the same
    // documents are painted afresh.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&](QPrinter *target) { paintWeek(*target, monday, notes); });
    services.runModal(preview);
}

PdfDialog::PdfDialog(const QDate &day, QWidget *parent) : QDialog(parent), m_day(day)
{
    setObjectName(QStringLiteral("PdfDialog"));
    setWindowTitle(QStringLiteral("导出 PDF"));
    week = new QRadioButton(QStringLiteral("本周"), this);
    month =
        new QRadioButton(QStringLiteral("本月（%1年%2月）").arg(day.year()).arg(day.month()), this);
    custom = new QRadioButton(QStringLiteral("自选日期"), this);
    week->setChecked(true);
    from = new QDateEdit(day, this);
    to = new QDateEdit(day, this);
    // The date fields are editable only while the custom-range button is checked.
    for (QDateEdit *edit : {from, to}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setEnabled(false);
        connect(custom, &QRadioButton::toggled, edit, &QWidget::setEnabled);
    }
    notesOnly = new QCheckBox(QStringLiteral("只导出有记事的日子"), this);
    notesOnly->setChecked(true);
    orientation = new QComboBox(this);
    orientation->addItems({QStringLiteral("纵向"), QStringLiteral("横向")});

    auto *range = new QHBoxLayout;
    range->addWidget(custom);
    range->addWidget(from);
    range->addWidget(new QLabel(QStringLiteral("至"), this));
    range->addWidget(to);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("导出…"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("纸张方向："), orientation);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(week);
    layout->addWidget(month);
    layout->addLayout(range);
    layout->addWidget(notesOnly);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

PdfExport::Range PdfDialog::range() const
{
    PdfExport::Range range;
    if (week->isChecked()) {
        // dayOfWeek runs from 1 for Monday to 7 for Sunday. A Wednesday, 2026-12-09, steps back
        // two days to Monday 12-07, and the week ends on Sunday 12-13.
        range.from = m_day.addDays(1 - m_day.dayOfWeek());
        range.to = range.from.addDays(6);
    } else if (month->isChecked()) {
        range.from = QDate(m_day.year(), m_day.month(), 1);
        // The first of the next month less one day: from 2026-12-01 this gives 2026-12-31.
        range.to = range.from.addMonths(1).addDays(-1);
    } else {
        // Dates picked in reverse order still give a forward range.
        range.from = std::min(from->date(), to->date());
        range.to = std::max(from->date(), to->date());
    }
    range.everyDay = !notesOnly->isChecked();
    range.orientation =
        orientation->currentIndex() == 1 ? QPageLayout::Landscape : QPageLayout::Portrait;
    return range;
}

void exportPdf(Services &services, QWidget *parent, sqlite3 *db, const QDate &day)
{
    PdfDialog dialog(day, parent);
    if (services.runModal(dialog) != QDialog::Accepted) return;
    const PdfExport::Range range = dialog.range();
    const QString preset =
        QStringLiteral("记事 %1 至 %2.pdf")
            .arg(range.from.toString(Qt::ISODate), range.to.toString(Qt::ISODate));
    std::optional<QString> path =
        services.saveFileName(parent, preset, QStringLiteral("PDF 文件 (*.pdf)"));
    // A cancelled or blank name stops here, and a name without the extension gets ".pdf" added.
    if (!path || path->trimmed().isEmpty()) return;
    if (!path->endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) *path += u".pdf"_qs;

    // The notes are read on this thread before the worker starts, so the worker never touches the
    // database handle.
    const PageNotes::Read read = PageNotes::read(db, range.from, range.to);
    if (!read.ok()) {
        services.message(parent, readFailure(read.error));
        return;
    }
    // Laid out and written on a worker; the window only shows the progress.
    const int total = PdfExport::weekCount(range);
    // These are atomic because the worker writes done and reads cancel while this thread does the
    // opposite.
    std::atomic<int> done = 0;
    std::atomic<bool> cancel = false;
    PdfExport::Result result;
    QProgressDialog progress(QStringLiteral("正在导出 PDF…"), QStringLiteral("取消"), 0, total,
                             parent);
    progress.setObjectName(QStringLiteral("PdfProgress"));
    progress.setWindowTitle(QStringLiteral("导出 PDF"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    QObject::connect(&progress, &QProgressDialog::canceled, [&] { cancel = true; });
    // The worker captures path, read, range and result by reference. They stay alive because this
    // function waits for the worker before returning.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        result = PdfExport::writeFile(*path, read.notes, range, [&](int weeks, int) {
            done = weeks;
            return !cancel;
        });
    }));
    QEventLoop loop;
    QTimer poll;
    // Every 50 ms the dialog is set to the week count the worker last stored, so only this thread
    // touches the widget.
    QObject::connect(&poll, &QTimer::timeout, &progress, [&] { progress.setValue(done); });
    // Connected before start, so a very short export cannot finish before the loop is listening.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    poll.start(50);
    loop.exec();
    // finished has already quit the loop; waiting makes sure the thread has fully ended before it
    // and the captured locals are destroyed.
    worker->wait();
    progress.close();

    // Cancellation is checked first, then a write error, then an empty result, so a range with no
    // notes says so instead of reporting success.
    if (result.cancelled)
        services.message(parent, QStringLiteral("已取消导出，没有写入文件。"));
    else if (!result.error.isEmpty())
        services.message(parent, QStringLiteral("导出 PDF 失败：%1").arg(result.error));
    else if (result.pages == 0)
        services.message(parent, QStringLiteral("所选日期内没有记事，没有生成 PDF。"));
    else
        services.message(parent, QStringLiteral("已导出 %1 天的记事（%2 页）到\n%3")
                                     .arg(result.days)
                                     .arg(result.pages)
                                     .arg(QDir::toNativeSeparators(*path)));
}

ExportAllDialog::ExportAllDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ExportAllDialog"));
    setWindowTitle(QStringLiteral("导出全部记事"));
    markdown = new QRadioButton(QStringLiteral("Markdown（每年一个 .md 文件）"), this);
    html = new QRadioButton(QStringLiteral("HTML（每年一个网页，另有目录页 index.html）"), this);
    markdown->setChecked(true);
    folderEdit = new QLineEdit(this);
    folderEdit->setMinimumWidth(320);
    auto *browse = new QPushButton(QStringLiteral("浏览…"), this);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getExistingDirectory(
            this, QStringLiteral("选择导出的文件夹"), folderEdit->text());
        if (!chosen.isEmpty()) folderEdit->setText(QDir::toNativeSeparators(chosen));
    });
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("导出"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    // Export stays disabled until the folder field holds something besides spaces.
    ok->setEnabled(false);
    connect(folderEdit, &QLineEdit::textChanged, ok,
            [ok](const QString &text) { ok->setEnabled(!text.trimmed().isEmpty()); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(new QLabel(QStringLiteral("导出到："), this));
    folderRow->addWidget(folderEdit, 1);
    folderRow->addWidget(browse);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("把笔记本中每一天的记事导出为："), this));
    layout->addWidget(markdown);
    layout->addWidget(html);
    layout->addLayout(folderRow);
    layout->addWidget(buttons);
}

NotesExport::Format ExportAllDialog::format() const
{
    return html->isChecked() ? NotesExport::Format::Html : NotesExport::Format::Markdown;
}

QString ExportAllDialog::folder() const
{
    return QDir::fromNativeSeparators(folderEdit->text().trimmed());
}

void exportAll(Services &services, QWidget *parent, sqlite3 *db)
{
    ExportAllDialog dialog(parent);
    // Returns on cancel, or when the folder trims to nothing.
    if (services.runModal(dialog) != QDialog::Accepted || dialog.folder().isEmpty()) return;
    QString error;
    const auto span = PageNotes::span(db, &error);
    if (!span) {
        // span gives nullopt both for an empty notebook and for an error. Only an error leaves
        // text in error, and that picks the message.
        services.message(parent, error.isEmpty() ? QStringLiteral("笔记本中还没有记事。")
                                                 : readFailure(error));
        return;
    }
    // A month at a time on this thread: each step is short, and the dialog's events run
    // between them.
    QProgressDialog progress(QStringLiteral("正在导出记事…"), QStringLiteral("取消"), 0, 0, parent);
    progress.setObjectName(QStringLiteral("ExportProgress"));
    progress.setWindowTitle(QStringLiteral("导出全部记事"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    const NotesExport::Format format = dialog.format();
    const NotesExport::Rendered rendered =
        NotesExport::render(db, format, span->first, span->second, [&](int done, int total) {
            progress.setMaximum(total);
            progress.setValue(done);
            return !progress.wasCanceled();
        });
    progress.close();
    // A cancelled or failed render writes nothing; files are considered only after both checks
    // pass.
    if (rendered.cancelled) {
        services.message(parent, QStringLiteral("已取消导出，没有写入文件。"));
        return;
    }
    if (!rendered.error.isEmpty()) {
        services.message(parent, readFailure(rendered.error));
        return;
    }
    if (rendered.years.isEmpty()) {
        services.message(parent, QStringLiteral("笔记本中还没有记事。"));
        return;
    }
    const QString folder = dialog.folder();
    // Only the names this export would write are checked, so unrelated files in the folder never
    // raise the question.
    const QStringList present =
        NotesExport::existing(folder, NotesExport::fileNames(format, rendered));
    // Any answer other than the first, replace, button leaves the folder untouched.
    if (!present.isEmpty() &&
        services.ask(parent, QStringLiteral("ExportReplace"),
                     QStringLiteral("文件夹 %1 中已有 %2，要替换吗？")
                         .arg(QDir::toNativeSeparators(folder), present.join(QStringLiteral("、"))),
                     {{QStringLiteral("替换"), QMessageBox::AcceptRole},
                      {QStringLiteral("取消"), QMessageBox::RejectRole}},
                     1, 1) != 0)
        return;
    if (const QString failed = NotesExport::save(folder, format, rendered); !failed.isEmpty()) {
        services.message(parent, QStringLiteral("导出失败：%1").arg(failed));
        return;
    }
    // fileNames is called again for the count, which for HTML includes the index page.
    services.message(parent, QStringLiteral("已导出 %1 天的记事（%2 个文件）到\n%3")
                                 .arg(rendered.days())
                                 .arg(NotesExport::fileNames(format, rendered).size())
                                 .arg(QDir::toNativeSeparators(folder)));
}

} // namespace PagesUi
